#!/usr/bin/env bash
# Side-by-side timing of simconv, srec_cat and (for Intel HEX) GNU objcopy on
# a random image of 0xFFFFF0 bytes (16 MiB less 16 bytes: the largest buffer,
# so that simconv converts it whole): Intel HEX (16 bytes per record) -> binary,
# binary -> Intel HEX, and the same for Motorola S28. Each command runs
# KS_BENCH_RUNS times (default 7) in one hyperfine session; the ratios are of
# the medians. Also prints simconv's peak memory for each conversion.
#
#   bench/simconv_vs_srec_cat.sh [BUILD_DIR]     (default: build; an absolute path is taken as is)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) simconv="$build/bin/simconv" ;; *) simconv="$root/$build/bin/simconv" ;; esac
[ -x "$simconv" ] || { echo "build simconv first: cmake --build $build --target simconv" >&2; exit 1; }
command -v srec_cat >/dev/null && command -v objcopy >/dev/null && command -v hyperfine >/dev/null ||
  { echo "needs srec_cat (srecord), objcopy (binutils) and hyperfine" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ks-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 16777200 /dev/urandom > in.bin
srec_cat in.bin -binary -o in.hex -intel -obs=16
srec_cat in.bin -binary -o in.s28 -motorola -address-length=3 -obs=16 -disable=data-count
ls -l in.bin in.hex in.s28

run() {  # name, simconv command, srec_cat command[, objcopy command]
  echo "== $1"
  local peers=(-n srec_cat "$3")
  [ $# -ge 4 ] && peers+=(-n objcopy "$4")
  hyperfine -N --warmup 1 --runs "${KS_BENCH_RUNS:-7}" --export-json "$1.json" \
    -n simconv "$2" "${peers[@]}"
  python3 - "$1.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for peer in ("srec_cat", "objcopy"):
    if peer in r:
        print(f"ratio simconv/{peer} (medians): {r['simconv'] / r[peer]:.3f}")
PY
  if [ -x /usr/bin/time ]; then
    # shellcheck disable=SC2086
    /usr/bin/time -f "simconv peak RSS: %M KiB" $2 2>&1 | grep "peak RSS" || true
  fi
}

run hex2bin "$simconv in.hex --to binary out1.bin" "srec_cat in.hex -intel -o out2.bin -binary" \
  "objcopy -I ihex -O binary in.hex out5.bin"
run bin2hex "$simconv --from binary in.bin --to intelhex out1.hex" "srec_cat in.bin -binary -o out2.hex -intel -obs=16" \
  "objcopy -I binary -O ihex in.bin out5.hex"
run s28tobin "$simconv in.s28 --to binary out3.bin" "srec_cat in.s28 -motorola -o out4.bin -binary"
run bin2s28 "$simconv --from binary in.bin --to motorola out3.s28" "srec_cat in.bin -binary -o out4.s28 -motorola -address-length=3 -obs=16"
