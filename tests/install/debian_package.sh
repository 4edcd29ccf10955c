#!/usr/bin/env bash
# Builds the Debian package from the build tree (scripts/package.sh) and
# inspects it with dpkg-deb, without installing it: its files, and declared
# dependencies that cover every library the programs load and the fonts.
#   debian_package.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$here/../../scripts/package.sh" "$build" "$tmp/out" >"$tmp/package.log" 2>&1 || {
  cat "$tmp/package.log"
  exit 1
}
deb="$(ls "$tmp"/out/kestrosim_*.deb)"
[ "$(basename "$deb")" = "kestrosim_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb" ] \
  || fail "unexpected package name $(basename "$deb")"

# --- contents
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/bin/kestrosim /usr/bin/simconv /usr/bin/simctl /usr/bin/torvan-emu /usr/bin/stamp-trailer \
         /usr/share/kestrosim/sim.mfr /usr/share/kestrosim/siml_en.msg /usr/share/kestrosim/kestro.tpf \
         /usr/share/kestrosim/kestro.png /usr/share/kestrosim/kestroic.png /usr/share/kestrosim/kestrosp.png \
         /usr/share/applications/kestrosim.desktop /usr/share/icons/hicolor/scalable/apps/kestrosim.svg \
         /usr/share/man/man1/simconv.1.gz /usr/share/man/man1/torvan-emu.1.gz \
         /usr/share/man/man1/stamp-trailer.1.gz /usr/share/man/man1/simctl.1.gz \
         /usr/share/man/man1/kestrosim.1.gz; do
  grep -qx "$f" "$tmp/contents" || fail "$f not in the package"
done
if grep -E '^/usr/bin/(test_|tst_|bench_)|/include/|\.a$' "$tmp/contents"; then
  fail "tests, benchmarks or build files in the package"
fi

# --- control data (the Qt libraries and the C++ runtime come from dpkg-shlibdeps)
[ "$(dpkg-deb -f "$deb" Package)" = kestrosim ] || fail "package name"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
declared() { tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | grep -qx "$1"; }
for p in libqt6core6 libqt6gui6 libqt6widgets6 fonts-dejavu-core libc6 libstdc++6; do
  declared "$p" || fail "$p not declared"
done

# Every library a program in the package loads directly comes from a declared
# package (looked up in this machine's package database).
dpkg-deb -x "$deb" "$tmp/x"
for exe in "$tmp"/x/usr/bin/*; do
  for lib in $(objdump -p "$exe" | awk '$1 == "NEEDED" {print $2}'); do
    owner="$(dpkg -S "*-linux-gnu/$lib" 2>/dev/null | head -n 1 | cut -d: -f1 | cut -d, -f1)"
    if [ -z "$owner" ]; then
      fail "$(basename "$exe"): no package holds $lib"
    elif ! declared "$owner"; then
      fail "$(basename "$exe") needs $lib from $owner, which is not declared"
    fi
  done
  if readelf -S "$exe" | grep -q '\.symtab'; then fail "$(basename "$exe") is not stripped"; fi
done

[ "$failures" -eq 0 ] || exit 1
echo "Debian package: ok ($(basename "$deb"), $(stat -c %s "$deb") bytes)"
