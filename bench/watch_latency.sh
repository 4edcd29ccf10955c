#!/usr/bin/env bash
# Watch mode latency: from the close of a file written over the watched image
# to "Download complete " in the log, for a 64 KiB image (27512) on an
# unpaced virtual parallel unit.
#
#   bench/watch_latency.sh [BUILD_DIR] [RUNS]   (default: build, 10)
#
# kestrosim runs offscreen with watch mode on (WatchMode=1 in its
# configuration), "/TVBLPT /SIZE27512 /FILE image.hex". Each run writes a new
# Intel HEX image in place, takes the time right after close(), and polls the
# log every millisecond for the next "Download complete ". The download sequence's
# fixed waits are part of it: reset before and after with the default delay
# of 100 ms each and 800 ms showing "DOWNLOAD O.K.", 1000 ms in all; the
# script prints the latency, the latency minus those waits (target: below
# 0.5 s) and the part before "Starting Download " (the quiet period of watch
# mode and the reload). The program's own log line per cycle ("Watch: downloaded
# in ... s", from reload to the end of the download) is printed too.
#
# The sequence also waits on the parallel line itself: each of its three
# attention checks (before the reset command before, before opening the unit,
# before the reset command after) samples the line for three to four 54 ms
# periods of the tick counter (at least 163 ms, by its phase) and strobes for
# 60 + 50 ms; the unit ends with 55 ms. With those the fixed waits are at
# least 1000 + 3 * 273 + 55 = 1874 ms, and the script prints what is left.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/program_home.sh"
ks_bench_home watch "${1:-build}" kestrosim
runs="${2:-10}"
printf '[Files]\r\nWatchMode=1\r\n' >"$work/home/kestrosim.INI"

# Writes a 64 KiB image in Intel HEX whose bytes depend on the run, and
# times from right after close() to the log lines; one process for all runs
# so that no interpreter start-up falls into the measurement.
cat >"$work/runs.py" <<'PY'
import statistics, sys, time
path, log, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def write(seed):
    lines = []
    for a in range(0, 65536, 16):
        data = bytes(((a + i) * 7 + seed * 31) & 0xFF for i in range(16))
        rec = bytes([16, a >> 8, a & 0xFF, 0]) + data
        lines.append(":" + rec.hex().upper() + "%02X\r\n" % ((-sum(rec)) & 0xFF))
    lines.append(":00000001FF\r\n")
    text = "".join(lines)
    with open(path, "w", newline="") as f:
        f.write(text)
    return time.monotonic()

def count(text):
    with open(log, errors="replace") as f:
        return f.read().count(text)

def wait(text, n, deadline=60):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if count(text) >= n:
            return time.monotonic()
        time.sleep(0.001)
    sys.exit("no %r after %d s" % (text, deadline))

if runs == 0:
    write(0)
    sys.exit(0)
wait("Watching " + path, 1)
starts, totals = [], []
for n in range(1, runs + 1):
    base_start, base_done = count("Starting Download "), count("Download complete ")
    t0 = write(n)
    ts = wait("Starting Download ", base_start + 1)
    t1 = wait("Download complete ", base_done + 1)
    starts.append((ts - t0) * 1000)
    totals.append((t1 - t0) * 1000)
    time.sleep(0.3)  # the cycle's own log line follows
m, ms = statistics.median(totals), statistics.median(starts)
print("runs: %d, image 64 KiB (27512) on lpt:0x378=B512, unpaced" % runs)
print('close-after-write to "Download complete ": median %.0f ms (min %.0f, max %.0f)'
      % (m, min(totals), max(totals)))
print("minus the reset delays and DOWNLOAD O.K. (100 + 100 + 800 ms): median %.0f ms" % (m - 1000))
print("minus all fixed waits of the sequence (at least 1874 ms): median at most %.0f ms"
      " (target < 500 ms)" % (m - 1874))
print('of that, close-after-write to "Starting Download " (quiet period, reload): median %.0f ms'
      % ms)
PY

python3 "$work/runs.py" "$work/image.hex" "$work/log.txt" 0
export KESTROSIM_VIRTUAL_HW=lpt:0x378=B512
"$bin/kestrosim" /TVBLPT /SIZE27512 "/FILE$work/image.hex" 2>"$work/log.txt" &
ks_bench_pid $!
python3 "$work/runs.py" "$work/image.hex" "$work/log.txt" "$runs" ||
  { echo "kestrosim log:" >&2; cat "$work/log.txt" >&2; exit 1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "the program's cycle lines:"
grep -o 'Watch: downloaded in [0-9.]* s' "$work/log.txt" | sed 's/^/  /'
