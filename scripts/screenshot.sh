#!/usr/bin/env bash
# Builds the program and saves pictures of its windows after the deferred
# start into docs/screenshots/ (or the folder given): main-window.png, the
# main window with each menu opened (menu-file.png, menu-device.png,
# menu-buffer.png, menu-options.png, menu-help.png), about-box.png,
# pinout-window.png and help-window.png; and the program in German
# (language-de.png, language-de-menu.png) and in French (language-fr.png).
# Runs offscreen in a program folder of its own (so no configuration of yours
# is used or changed), with a virtual unit on a parallel port that gets the
# sample image; the program grabs its own windows and closes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
build="$root/${KS_BUILD_DIR:-build}"
mkdir -p "$out"
cmake --build "$build" -j "${KS_JOBS:-2}" --target kestrosim
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cp "$build/bin/sim.mfr" "$build/bin/siml_en.msg" "$build/bin/kestro.tpf" "$build/bin/"*.png "$home/"
cp -r "$build/bin/help" "$home/"
cp "$build/bin/"simw?_??.msg "$home/"
ini_extra=""  # more configuration for the next run
mkdir -m 700 "$home/runtime"
run() {  # run WIDTH HEIGHT MAIN-PICTURE [SET-FOLDER]
  printf '[Window size]\r\nLeft=20\r\nTop=20\r\nWidth=%s\r\nHeight=%s\r\n%s' "$1" "$2" "$ini_extra" \
    >"$home/kestrosim.INI"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home/runtime" KESTROSIM_HOME="$home" \
    KESTROSIM_UNATTENDED=1 KESTROSIM_VIRTUAL_HW="lpt:0x378=B512" KESTROSIM_SCREENSHOT="$3" \
    KESTROSIM_SCREENSHOT_SET="${4:-}" \
    timeout 60 "$build/bin/kestrosim" nosplash /TVBLPT "/FILE$root/examples/sample.hex" /DOWNLOAD /NOCLOSE
}
# A window tall enough to show the whole welcome block above the download.
run 760 800 "$out/main-window.png"
# The menus, the about box, the pin-out and the help window, on a window that
# leaves the menus room on the screen.
run 760 560 "$home/scratch.png" "$out"
# The configured languages: German in the ANSI files, French in the Unicode
# files.
for code in de fr; do
  ini_extra="$(printf '[Language options]\r\nLanguage_file_l=simwl_%s.msg\r\nLanguage_file_s=simws_%s.msg\r\n' "$code" "$code")"
  mkdir -p "$home/set-$code"
  run 760 560 "$out/language-$code.png" "$home/set-$code"
done
cp "$home/set-de/menu-device.png" "$out/language-de-menu.png"
echo "saved in $out"
