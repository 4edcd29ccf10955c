#!/usr/bin/env bash
# Builds the program and saves a picture of its main window after the
# deferred start: docs/screenshots/main-window.png (or the path given).
# Runs offscreen in a program folder of its own (so no configuration of yours
# is used or changed), with a virtual unit on a parallel port that gets the
# sample image; the program grabs its own window and closes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots/main-window.png}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
build="$root/${KS_BUILD_DIR:-build}"
mkdir -p "$(dirname "$out")"
cmake --build "$build" -j "${KS_JOBS:-2}" --target kestrosim
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cp "$build/bin/sim.mfr" "$build/bin/siml_en.msg" "$build/bin/kestro.tpf" "$build/bin/"*.png "$home/"
# A window tall enough to show the whole welcome block above the download.
printf '[Window size]\r\nLeft=20\r\nTop=20\r\nWidth=760\r\nHeight=800\r\n' >"$home/kestrosim.INI"
mkdir -m 700 "$home/runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home/runtime" KESTROSIM_HOME="$home" \
  KESTROSIM_UNATTENDED=1 KESTROSIM_VIRTUAL_HW="lpt:0x378=B512" KESTROSIM_SCREENSHOT="$out" \
  timeout 60 "$build/bin/kestrosim" nosplash /TVBLPT "/FILE$root/examples/sample.hex" /DOWNLOAD /NOCLOSE
echo "saved $out"
