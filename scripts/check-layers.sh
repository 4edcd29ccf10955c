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
  [app]="common texts buffer sim settings files hw ipc shell emu platform program app"
)

# The layer of a path below src/. The ui folder of a subsystem is a layer of
# its own, "<subsystem>/ui": it may include what its subsystem may include,
# and the ui folders of those subsystems (common/ui holds the widgets that
# several subsystems' windows share).
layer_of() {
  local p="$1"
  case "$p" in
    app/*) echo app ;;
    */ui/*) echo "${p%%/*}/ui" ;;
    *) echo "${p%%/*}" ;;
  esac
}

# What a layer may include: its table entry, or for "<subsystem>/ui" (and
# app, which puts the windows together) its subsystem's entry with each of
# those subsystems' ui folders beside it.
reach_of() {
  local layer="$1"
  case "$layer" in
    */ui | app)
      local sub="${layer%/ui}" out="" l
      [ -n "${allowed[$sub]+x}" ] || return 1
      for l in ${allowed[$sub]}; do out+="$l $l/ui "; done
      echo "$out"
      ;;
    *)
      [ -n "${allowed[$layer]+x}" ] || return 1
      echo "${allowed[$layer]}"
      ;;
  esac
}

bad=0
while IFS= read -r -d '' file; do
  rel="${file#"$root/src/"}"
  from="$(layer_of "$rel")"
  if ! reach="$(reach_of "$from")"; then
    echo "check-layers: $rel: folder '$from' is not in the layer table" >&2
    bad=1
    continue
  fi
  while IFS= read -r line; do
    inc="${line#*\"}"
    inc="${inc%%\"*}"
    [[ "$inc" == */* ]] || continue
    to="$(layer_of "$inc")"
    [ -n "${allowed[${to%/ui}]+x}" ] || continue  # not one of ours (a generated or system header)
    case " $reach " in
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
