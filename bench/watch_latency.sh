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
# log every 2 ms for the next "Download complete ". The download sequence's
# fixed waits are part of it: reset before and after with the default delay
# of 100 ms each and 800 ms showing "DOWNLOAD O.K.", 1000 ms in all; the
# script prints the latency and the latency minus those waits, whose target
# is below 0.5 s. The program's own log line per cycle ("Watch: downloaded
# in ... s", from reload to the end of the download) is printed too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) bin="$build/bin" ;; *) bin="$root/$build/bin" ;; esac
runs="${2:-10}"
[ -x "$bin/kestrosim" ] || { echo "build kestrosim first: cmake --build $build --target kestrosim" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ks-watch.XXXXXX")"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
for f in sim.mfr siml_en.msg kestro.tpf kestro.png kestroic.png; do
  [ -e "$bin/$f" ] && cp "$bin/$f" "$work/home/"
done
printf '[Files]\r\nWatchMode=1\r\n' >"$work/home/kestrosim.INI"

# A 64 KiB image in Intel HEX whose bytes depend on `seed`.
cat >"$work/write_image.py" <<'PY'
import sys, time
path, seed = sys.argv[1], int(sys.argv[2])
lines = []
for a in range(0, 65536, 16):
    data = bytes(((a + i) * 7 + seed * 31) & 0xFF for i in range(16))
    rec = bytes([16, a >> 8, a & 0xFF, 0]) + data
    lines.append(":" + rec.hex().upper() + "%02X\r\n" % ((-sum(rec)) & 0xFF))
lines.append(":00000001FF\r\n")
with open(path, "w", newline="") as f:
    f.write("".join(lines))
print(time.monotonic_ns())
PY
cat >"$work/wait_log.py" <<'PY'
import sys, time
log, text, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    with open(log, errors="replace") as f:
        if f.read().count(text) >= count:
            print(time.monotonic_ns())
            sys.exit(0)
    time.sleep(0.002)
sys.exit(1)
PY

python3 "$work/write_image.py" "$work/image.hex" 0 >/dev/null
export QT_QPA_PLATFORM=offscreen KESTROSIM_LOG=stderr KESTROSIM_HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home" KESTROSIM_SERIAL_PORTS= \
  KESTROSIM_UNATTENDED=1 KESTROSIM_REGISTRY="watch$$" KESTROSIM_VIRTUAL_HW=lpt:0x378=B512
"$bin/kestrosim" /TVBLPT /SIZE27512 "/FILE$work/image.hex" 2>"$work/log.txt" &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f /dev/shm/ks"$(id -u)"_watch$$.* /dev/shm/sem.ks"$(id -u)"_watch$$.*
  rm -rf "$work"
}
trap cleanup EXIT
python3 "$work/wait_log.py" "$work/log.txt" "Watching $work/image.hex" 1 >/dev/null ||
  { echo "kestrosim did not start watching:" >&2; cat "$work/log.txt" >&2; exit 1; }

lat=()
for n in $(seq "$runs"); do
  t0=$(python3 "$work/write_image.py" "$work/image.hex" "$n")
  t1=$(python3 "$work/wait_log.py" "$work/log.txt" "Download complete " "$n") ||
    { echo "no download after write $n:" >&2; cat "$work/log.txt" >&2; exit 1; }
  lat+=($(((t1 - t0) / 1000000)))
  sleep 0.3 # let the cycle's log line follow before the next write
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
m=$(median "${lat[@]}")
echo "runs: $runs, image 64 KiB (27512) on lpt:0x378=B512, unpaced"
echo "close-after-write to \"Download complete \": median $m ms (min $(printf '%s\n' "${lat[@]}" | sort -n | head -1) ms, max $(printf '%s\n' "${lat[@]}" | sort -n | tail -1) ms)"
echo "minus the fixed waits (100 + 100 + 800 ms): median $((m - 1000)) ms (target < 500 ms)"
echo "the program's cycle lines:"
grep -o 'Watch: downloaded in [0-9.]* s' "$work/log.txt" | sed 's/^/  /'
