#!/usr/bin/env bash
# Inputs per second of processor time of the fuzz targets, each run for
# 200,000 inputs from a copy of its kept corpus with its dictionary, on one
# core; the median of REPEAT runs (interleaved, so that a slow moment of the
# machine does not fall on one target only).
#
#   bench/fuzz_rates.sh [BUILD_DIR] [REPEAT] [TARGET...]
#       (default: build-fuzz, 5, the data file loader targets)
#
# Build the targets first: CC=clang CXX=clang++ scripts/build.sh build-fuzz \
#   -DKESTROSIM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
repeat="${2:-5}"
shift $(($# > 2 ? 2 : $#))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(binary_load intel_hex_load motorola_load mos_load
  tektronix_load ascii_space_load format_table_load)
runs=200000
work="$(mktemp -d "${TMPDIR:-/tmp}/ks-fuzz-rates.XXXXXX")"
trap 'rm -rf "$work"' EXIT

for t in "${targets[@]}"; do
  [ -x "$build/bin/fuzz_$t" ] || { echo "no fuzz target $build/bin/fuzz_$t" >&2; exit 1; }
done
for ((r = 1; r <= repeat; r++)); do
  for t in "${targets[@]}"; do
    rm -rf "$work/corpus"
    mkdir -p "$work/corpus"
    [ -d "$root/fuzz/corpus/$t" ] && cp "$root/fuzz/corpus/$t"/* "$work/corpus/" 2>/dev/null || true
    dict=()
    [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
    /usr/bin/time -f "%U %S" -o "$work/time" "$build/bin/fuzz_$t" -runs=$runs -seed=$r \
      "${dict[@]}" "$work/corpus" >"$work/log" 2>&1 ||
      { tail -20 "$work/log" >&2; exit 1; }
    read -r user sys <"$work/time"
    awk -v t="$t" -v u="$user" -v s="$sys" -v n=$runs 'BEGIN { printf "%s %d\n", t, n / (u + s) }' \
      >>"$work/rates"
  done
done
echo "inputs per CPU second, ${runs} inputs per run, median of ${repeat} (load $(cut -d' ' -f1 /proc/loadavg))"
for t in "${targets[@]}"; do
  grep "^$t " "$work/rates" | awk '{print $2}' | sort -n |
    awk -v t="$t" '{a[NR] = $1} END { printf "%-22s %7d   (lowest %d, highest %d)\n", t, a[int((NR + 1) / 2)], a[1], a[NR] }'
done
