#!/usr/bin/env bash
# Builds the program and saves the pictures of the simulator set-up into
# docs/screenshots/ (or the folder given):
#   main-window-simulators.png  the main window with a 16-bit logical
#                               simulator over two units and an 8-bit one
#   logical-configuration.png   "Configuration of logical simulators" while a
#                               unit is being placed
#   advanced-options.png        "Advanced options"
#   select-eprom.png            "Select EPROM"
#   first-start.png             the main window as the first start opens it
#                               (no saved window size) with that grouping
#   *-de.png, *-fr.png          the dialogs in German and French
# Runs offscreen in a program folder of its own with three virtual units and
# a saved grouping; the dialogs come from tst_sim_dialog_pictures, which
# grabs them when KS_PICTURES_DIR names a folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
build="$root/${KS_BUILD_DIR:-build}"
mkdir -p "$out"
cmake --build "$build" -j "${KS_JOBS:-2}" --target kestrosim tst_sim_dialog_pictures
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cp "$build/bin/sim.mfr" "$build/bin/siml_en.msg" "$build/bin/kestro.tpf" "$build/bin/"*.png "$home/"
cp "$root/examples/sample.hex" "$home/"
mkdir -m 700 "$home/runtime"

# Two 512 KiB units on LPT1 and a 256 KiB unit on LPT2, grouped as
# "1xWord, 1x Byte": logical simulator 1 a word over units 1 (high) and 2
# (low) with the sample file, active after the start; logical simulator 2 a
# byte over unit 3.
{
  printf '[Files]\r\nFile1=%s\r\nFile format1=1\r\n' "$home/sample.hex"
  for n in 0 1 2 3; do
    present=N size=524288 port=Demo config=0
    case $n in
      0) present=Y port=LPT1 config=2 ;;
      1) present=Y port=LPT1 ;;
      2) present=Y port=LPT2 size=262144 ;;
    esac
    printf '[RorORI options%d]\r\nPresent=%s\r\nType=B\r\nSize=%s\r\nConfig=%s\r\nPort=%s\r\n' \
      "$n" "$present" "$size" "$config" "$port"
  done
  printf '[LogSIM options1]\r\nPresent=Y\r\nBWD=Word\r\nSize=9\r\nE_OE=L\r\nE_CE=L\r\n'
  printf 'Pos1=1\r\nPos2=2\r\nPos3=0\r\nPos4=0\r\nSeqD1=Y\r\nSeqR1=Y\r\nSeqD2=Y\r\nSeqR2=N\r\n'
  printf 'Delay=100\r\nFile=%s\r\nSimSize=524288\r\nBuffStart=0\r\nDevStart=0\r\nDevEnd=524287\r\n' \
    "$home/sample.hex"
  printf '[LogSIM options2]\r\nPresent=Y\r\nBWD=Byte\r\nSize=8\r\nE_OE=L\r\nE_CE=H\r\n'
  printf 'Pos1=3\r\nPos2=0\r\nPos3=0\r\nPos4=0\r\nSeqD1=Y\r\nSeqR1=Y\r\nSeqD2=N\r\nSeqR2=N\r\n'
  printf 'Delay=500\r\nFile=\r\nSimSize=262144\r\nBuffStart=0\r\nDevStart=0\r\nDevEnd=262143\r\n'
} >"$home/grouping.INI"

shoot() {  # shoot PICTURE [WINDOW-SIZE-SECTION]
  { printf '%s' "${2:-}"; cat "$home/grouping.INI"; } >"$home/kestrosim.INI"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home/runtime" KESTROSIM_HOME="$home" \
    KESTROSIM_UNATTENDED=1 KESTROSIM_VIRTUAL_HW="lpt:0x378=B512,B512;lpt:0x278=B256" \
    KESTROSIM_SCREENSHOT="$out/$1" timeout 120 "$build/bin/kestrosim" >/dev/null
  echo "saved $out/$1"
}
shoot main-window-simulators.png "$(printf '[Window size]\r\nLeft=20\r\nTop=20\r\nWidth=900\r\nHeight=720\r\n')"
shoot first-start.png

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home/runtime" KS_PICTURES_DIR="$out" \
  timeout 60 "$build/bin/tst_sim_dialog_pictures" >/dev/null
echo "saved $out/logical-configuration.png $out/advanced-options.png $out/select-eprom.png (and -de, -fr)"
