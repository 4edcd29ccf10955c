#!/usr/bin/env bash
# Fails when a source file includes a header from a layer it may not reach.
# The table below is the one place that says which way includes may point:
# each layer names the layers whose headers it may include (itself included).
#   scripts/check-layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

declare -A allowed=(
  [common]="common"
  [texts]="common texts"
  [buffer]="common texts buffer"
  [sim]="common texts buffer sim"
  [settings]="common texts buffer sim settings"
  [files]="common texts buffer sim settings files"
  [hw]="common texts buffer sim settings hw"
  [ipc]="common texts hw ipc"
  [emu]="common hw emu"
  [shell]="common texts buffer sim settings files hw ipc shell"
  [platform]="common texts buffer sim settings files hw ipc shell platform"
  [program]="common texts buffer sim settings files hw ipc shell emu platform program"
  [ui]="common texts buffer sim settings files hw ipc shell platform program ui"
  [app]="common texts buffer sim settings files hw ipc shell emu platform program ui app"
)

# The layer of a path below src/: ui folders form one layer above the core.
layer_of() {
  local p="$1"
  case "$p" in
    app/*) echo app ;;
    */ui/*) echo ui ;;
    *) echo "${p%%/*}" ;;
  esac
}

bad=0
while IFS= read -r -d '' file; do
  rel="${file#"$root/src/"}"
  from="$(layer_of "$rel")"
  if [ -z "${allowed[$from]+x}" ]; then
    echo "check-layers: $rel: folder '$from' is not in the layer table" >&2
    bad=1
    continue
  fi
  while IFS= read -r line; do
    inc="${line#*\"}"
    inc="${inc%%\"*}"
    [[ "$inc" == */* ]] || continue
    to="$(layer_of "$inc")"
    [ -n "${allowed[$to]+x}" ] || continue  # not one of ours (a generated or system header)
    case " ${allowed[$from]} " in
      *" $to "*) ;;
      *)
        echo "check-layers: src/$rel includes \"$inc\": $from may not reach $to" >&2
        bad=1
        ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.hpp.in' \) -print0)

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes point the wrong way (table in scripts/check-layers.sh)" >&2
  exit 1
fi
echo "check-layers: ok"
