#!/usr/bin/env bash
# Builds the Debian package kestrosim_<version>_<arch>.deb with CPack.
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR (default build-package) is configured as a Release build without
# tests and benchmarks unless it is configured already; the package goes to
# OUT_DIR (default: the repository's root). Install it with
#   apt install ./kestrosim_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
abs() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build="$(abs "${1:-$root/build-package}")"
out="$(abs "${2:-$root}")"
"$root/scripts/deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTROSIM_TESTS=OFF -DKESTROSIM_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "${KS_JOBS:-2}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
for deb in "$work"/kestrosim_*.deb; do
  mv -f "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
