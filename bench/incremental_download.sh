#!/usr/bin/env bash
# Incremental download against a full one, on a unit paced at the line rate.
#
#   bench/incremental_download.sh [BUILD_DIR] [RUNS]   (default: build, 3)
#
# torvan-emu listens on 115200 baud 8E1 only and holds every byte for its
# frame time (--pace), so a 512 KiB window (27040, 8192 blocks of 64 bytes)
# costs about 54 s on the wire. kestrosim runs offscreen with
# "Incremental download=1", "/TVBCOM /ZELKOR", and simctl loads a 512 KiB
# binary image and asks for downloads. Timed from start to exit of
# `simctl call Download` (until "Download_end" comes back):
#   full      the first download (every block; timed once, it is long)
#   none      nothing changed: EPROM type, configuration, segments, no block
#             (the floor: the sequence's fixed waits and the reset commands)
#   one byte  one byte changed since the download before: one block
# Each of `none` and `one byte` is run RUNS times; the medians are reported.
# The download sequence waits 1655 ms whatever it sends: the serial line is
# set up three times (reset before, the transfer, reset after) with 200 ms
# each, the reset delays are 100 ms each, the unit ends with 55 ms and
# "DOWNLOAD O.K." stays 800 ms; the script prints what is left beside them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/program_home.sh"
ks_bench_home incremental "${1:-build}" kestrosim simctl torvan-emu
runs="${2:-3}"
printf '[Other options]\r\nIncremental download=1\r\n' >"$work/home/kestrosim.INI"
head -c 524288 /dev/urandom >"$work/image.bin"

"$bin/torvan-emu" --pace --line 115200E --link "$work/tty" </dev/null >"$work/unit.txt" &
unit=$!
export KESTROSIM_SERIAL_PORTS="COM1=$work/tty"
for _ in $(seq 100); do [ -e "$work/tty" ] && break; sleep 0.05; done
"$bin/kestrosim" /TVBCOM /ZELKOR 2>"$work/log.txt" &
ks_bench_pid $!
ks_bench_pid "$unit"
for _ in $(seq 1200); do
  grep -q "cmd to   ZELKOR: SIM_Found" "$work/log.txt" && break
  sleep 0.05
done
grep -q "cmd to   ZELKOR: SIM_Found" "$work/log.txt" || { cat "$work/log.txt" >&2; exit 1; }
"$bin/simctl" recv --timeout 1000 >/dev/null || true  # the start-up's SIM_Found

now() { date +%s%N; }
load() {
  "$bin/simctl" call "LoadFile$work/image.bin" --expect LF_end --timeout 60000 >/dev/null
}
# Milliseconds of one download; its closing log line goes to the report.
download() {
  local t0 t1
  t0=$(now)
  "$bin/simctl" call Download --expect Download_end --timeout 180000 >/dev/null
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}
closing() { sleep 0.2; tr -d '\r' <"$work/log.txt" | grep -a -o 'Download c.*' | tail -1; }
poke() {  # the byte at offset $1 changes
  local b
  b=$(od -An -tu1 -j "$1" -N1 "$work/image.bin")
  printf "\\x$(printf '%02x' $(((b ^ 0xA5) & 255)))" |
    dd of="$work/image.bin" bs=1 seek="$1" conv=notrunc status=none
}

load
full=$(download)
echo "full      ${full} ms   $(closing)"
nones=()
ones=()
for i in $(seq "$runs"); do
  load
  nones+=("$(download)")
  echo "none      ${nones[-1]} ms   $(closing)"
  poke $((i * 40000 + 17))
  load
  ones+=("$(download)")
  echo "one byte  ${ones[-1]} ms   $(closing)"
done
n=$(ks_median "${nones[@]}")
o=$(ks_median "${ones[@]}")
echo "medians: none ${n} ms, one byte ${o} ms; full ${full} ms"
echo "one byte minus the sequence's fixed waits (1655 ms): $((o - 1655)) ms"
awk -v f="$full" -v o="$o" -v n="$n" 'BEGIN {
  printf "one byte: %.1f%% of the full download'"'"'s time; above the floor: %d ms (full: %d ms)\n",
    100 * o / f, o - n, f - n }'
