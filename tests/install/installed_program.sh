#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR, prefix /usr) and checks
# what a user gets there: the programs, the data files, the desktop entry and
# icon, the manual pages, every tool's --help, and the installed kestrosim
# finding its data files relative to itself (no KESTROSIM_HOME) to download
# the sample into a virtual unit offscreen with a clean output.
#   installed_program.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root="$tmp/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$tmp/install.log"
usr="$root/usr"

# --- layout
for f in bin/kestrosim bin/simconv bin/simctl bin/torvan-emu bin/stamp-trailer; do
  [ -x "$usr/$f" ] || fail "$f is not an installed program"
done
for f in share/kestrosim/sim.mfr share/kestrosim/siml_en.msg share/kestrosim/kestro.tpf \
         share/kestrosim/kestroic.png share/applications/kestrosim.desktop \
         share/kestrosim/simwl_de.msg share/kestrosim/simws_de.msg \
         share/kestrosim/simwl_fr.msg share/kestrosim/simws_fr.msg \
         share/icons/hicolor/scalable/apps/kestrosim.svg \
         share/man/man1/simconv.1.gz share/man/man1/torvan-emu.1.gz \
         share/man/man1/stamp-trailer.1.gz share/man/man1/simctl.1.gz \
         share/man/man1/kestrosim.1.gz \
         share/doc/kestrosim/examples/sample.hex; do
  [ -s "$usr/$f" ] || fail "$f missing"
done
extra="$(find "$usr/bin" -mindepth 1 ! -name kestrosim ! -name simconv ! -name simctl ! -name torvan-emu ! -name stamp-trailer)"
[ -z "$extra" ] || fail "more than the programs in bin/: $extra"
for f in sim.mfr siml_en.msg simwl_de.msg simws_de.msg; do
  [ "$("$usr/bin/stamp-trailer" --check "$usr/share/kestrosim/$f")" = 0 ] || fail "$f fails its check"
done
# The French files are Unicode text (FF FE, UTF-16LE) with their own sum.
for f in simwl_fr.msg simws_fr.msg; do
  [ "$(head -c 2 "$usr/share/kestrosim/$f" | od -An -tx1 | tr -d ' ')" = fffe ] \
    || fail "$f is not in the Unicode form"
done

# --- desktop entry and icon
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/kestrosim.desktop" || fail "desktop entry invalid"
else
  fail "desktop-file-validate missing (scripts/deps.sh installs desktop-file-utils)"
fi
grep -qx 'Exec=kestrosim' "$usr/share/applications/kestrosim.desktop" || fail "desktop entry does not start kestrosim"
grep -qx 'Icon=kestrosim' "$usr/share/applications/kestrosim.desktop" || fail "desktop entry names another icon"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$usr/share/icons/hicolor/scalable/apps/kestrosim.svg" \
  || fail "icon is not an SVG document"

# --- manual pages render without a warning, and name every option of --help
for tool in kestrosim simconv simctl torvan-emu stamp-trailer; do
  page="$usr/share/man/man1/$tool.1.gz"
  gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>"$tmp/groff.err" || fail "$tool.1 does not render"
  [ -s "$tmp/groff.err" ] && fail "$tool.1: $(cat "$tmp/groff.err")"
  "$usr/bin/$tool" --help >"$tmp/help.txt" 2>"$tmp/help.err" || fail "$tool --help exits $?"
  [ -s "$tmp/help.err" ] && fail "$tool --help wrote to stderr"
  head -n 1 "$tmp/help.txt" | grep -q "^usage: $tool " || fail "$tool --help prints no usage"
  text="$(gzip -dc "$page" | groff -man -Tascii -P-cbou 2>/dev/null)"
  for opt in $(grep -o -- '--[a-z][a-z-]*' "$tmp/help.txt" | sort -u); do
    grep -q -- "$opt" <<<"$text" || fail "$tool.1 does not describe $opt"
  done
done

# --- the installed program on a virtual unit, offscreen, without KESTROSIM_HOME
mkdir -m 700 "$tmp/runtime" "$tmp/home"
set +e
env -u KESTROSIM_HOME -u KESTROSIM_SERIAL_PORTS -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/runtime" \
  QT_QPA_PLATFORM=offscreen KESTROSIM_LOG=stderr KESTROSIM_UNATTENDED=1 KESTROSIM_QUICK_START=1 \
  KESTROSIM_VIRTUAL_HW="lpt:0x378=B512" KESTROSIM_VIRTUAL_DUMP="$tmp/unit" \
  timeout 120 "$usr/bin/kestrosim" /TVBLPT "/FILE$usr/share/doc/kestrosim/examples/sample.hex" /DOWNLOAD \
  >"$tmp/out.txt" 2>"$tmp/err.txt"
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "installed kestrosim exited $rc"
grep -q "^File loading successful!" "$tmp/err.txt" || fail "the sample was not loaded"
grep -q "^Download complete" "$tmp/err.txt" || fail "no download"
grep -q "model=B eprom-type=" "$tmp/unit.txt" 2>/dev/null || fail "the virtual unit saw no download"
# Qt's own notices (platform plugin, QStandardPaths, categories) are not the program's.
if grep -nE '^(This plugin does not support|QStandardPaths|qt\.[a-z]|Q[A-Z][A-Za-z]+(::| ))' \
     "$tmp/err.txt" "$tmp/out.txt"; then
  fail "the output holds Qt's notices"
fi
# The unit holds the sample: compare with the installed converter's image.
"$usr/bin/simconv" "$usr/share/doc/kestrosim/examples/sample.hex" --to binary "$tmp/sample.bin" \
  || fail "simconv cannot convert the sample"
dump="$(ls "$tmp"/unit-*.bin 2>/dev/null | head -n 1)"
if [ -z "$dump" ]; then
  fail "no memory dump of the virtual unit"
elif ! cmp -s -n "$(stat -c %s "$tmp/sample.bin")" "$tmp/sample.bin" "$dump"; then
  fail "the unit's memory differs from the sample"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- kestrosim output"; cat "$tmp/err.txt" "$tmp/out.txt"
  exit 1
fi
echo "installed program: ok"
