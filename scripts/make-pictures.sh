#!/usr/bin/env bash
# Regenerates the program's pictures named in sim.mfr (logo, icon, splash)
# with ImageMagick and stamps each with its trailer check value. The stamped
# files live in data/ and are copied beside the program as they are.
#   scripts/make-pictures.sh [BUILD_DIR]   (default build; needs stamp-trailer built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${1:-build}"
stamp="$build/bin/stamp-trailer"
[ -x "$stamp" ] || cmake --build "$build" --target stamp-trailer
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
font="DejaVu-Sans-Bold"

convert -size 79x35 xc:'#1d3f6e' -fill '#f2b632' -draw 'polygon 6,28 18,7 30,28' \
  -fill white -font "$font" -pointsize 10 -annotate +33+22 'KESTRO' \
  -strip "$tmp/kestro.png"
convert -size 32x32 xc:'#1d3f6e' -fill '#f2b632' -draw 'polygon 4,27 16,4 28,27' \
  -fill white -font "$font" -pointsize 11 -annotate +10+25 'K' -strip "$tmp/kestroic.png"
convert -size 420x240 gradient:'#1d3f6e-#0b1a30' \
  -fill '#f2b632' -draw 'polygon 30,150 75,60 120,150' \
  -fill white -font "$font" -pointsize 34 -annotate +140+110 'KESTRO' \
  -font "DejaVu-Sans" -pointsize 15 -annotate +142+138 'EPROM simulator control' \
  -strip "$tmp/kestrosp.png"

for f in kestro.png kestroic.png kestrosp.png; do
  "$stamp" "$tmp/$f" "$root/data/$f"
  "$stamp" --check "$root/data/$f" >/dev/null
done
echo "pictures written to data/"
