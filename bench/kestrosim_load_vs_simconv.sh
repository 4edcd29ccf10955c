#!/usr/bin/env bash
# How long the program takes to load a large Intel HEX file, against simconv
# converting the same file to binary through the same loader.
#
#   bench/kestrosim_load_vs_simconv.sh [BUILD_DIR] [MIB]   (default: build, 15)
#
# A random image of MIB MiB is written as Intel HEX (16 bytes per record).
# kestrosim runs offscreen on a virtual parallel unit with "/FILE<image>"; its
# load is timed from the log line "Loading file: ..." to "File loading
# successful!" (the log goes to standard error with KESTROSIM_LOG=stderr), and
# the whole run from its start to that line is shown as well. simconv is timed
# from start to exit. The two alternate run by run (KS_BENCH_RUNS, default 7)
# so that a busy machine slows both alike; medians are compared.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/program_home.sh"
ks_bench_home load "${1:-build}" kestrosim simconv
mib="${2:-15}"
head -c "$((mib * 1048576))" /dev/urandom > "$work/image.bin"
"$bin/simconv" --from binary "$work/image.bin" --to intelhex "$work/image.hex"
ls -l "$work/image.hex"

export KESTROSIM_VIRTUAL_HW="lpt:0x378=B512"

python3 - "$bin" "$work" "${KS_BENCH_RUNS:-7}" <<'PY'
import statistics, subprocess, sys, time

bin_dir, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
image = f"{work}/image.hex"

def kestrosim_load():
    start = time.monotonic()
    p = subprocess.Popen([f"{bin_dir}/kestrosim", "/TVBLPT", "/FILE" + image],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    begun = None
    try:
        for raw in p.stderr:
            now = time.monotonic()
            line = raw.decode("latin-1")
            if line.startswith("Loading file:"):
                begun = now
            elif line.startswith("File loading "):
                if "successful" not in line or begun is None:
                    sys.exit(f"kestrosim: {line.strip()}")
                return now - begun, now - start
        sys.exit("kestrosim ended without loading the file")
    finally:
        p.kill()
        p.wait()

def simconv():
    start = time.monotonic()
    r = subprocess.run([f"{bin_dir}/simconv", image, "--to", "binary", f"{work}/out.bin"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    took = time.monotonic() - start
    if r.returncode != 0:
        sys.exit("simconv: " + r.stderr.decode("latin-1").strip())
    return took

kestrosim_load()  # warm-up: page cache, fonts, data files
simconv()
load, whole, conv = [], [], []
for _ in range(runs):
    a, b = kestrosim_load()
    load.append(a)
    whole.append(b)
    conv.append(simconv())
med = statistics.median
print(f"runs: {runs} each, alternating; medians:")
print(f"  kestrosim load (log 'Loading file:' to 'File loading successful!'): {med(load):.3f} s")
print(f"  kestrosim whole run (start to 'File loading successful!'):          {med(whole):.3f} s")
print(f"  simconv conversion to binary (start to exit):                       {med(conv):.3f} s")
print(f"ratio kestrosim load / simconv: {med(load) / med(conv):.2f}")
PY
