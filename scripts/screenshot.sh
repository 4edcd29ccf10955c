#!/usr/bin/env bash
# Builds the program and saves a picture of its main window after the
# deferred start: docs/screenshots/main-window.png (or the path given).
# Runs offscreen; the program grabs its own window and closes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots/main-window.png}"
build="$root/${KS_BUILD_DIR:-build}"
mkdir -p "$(dirname "$out")"
cmake --build "$build" -j "${KS_JOBS:-2}" --target kestrosim
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/ks-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen KESTROSIM_SCREENSHOT="$out" timeout 60 "$build/bin/kestrosim" nosplash
echo "saved $out"
