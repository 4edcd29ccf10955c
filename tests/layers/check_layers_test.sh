#!/usr/bin/env bash
# The layer check over small trees: a subsystem's window code that includes
# another subsystem's window header below it is refused, as is a core file
# that includes a window header; the same files with the shared widget in
# common/ui pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

tree() {  # tree NAME FILE=INCLUDE ...: a src/ tree whose files include one header each
  local root="$tmp/$1"
  shift
  local spec file inc
  for spec in "$@"; do
    file="${spec%%=*}"
    inc="${spec#*=}"
    mkdir -p "$(dirname "$root/src/$file")" "$(dirname "$root/src/$inc")"
    printf '#pragma once\n' >"$root/src/$inc"
    printf '#include "%s"\n' "$inc" >"$root/src/$file"
  done
  echo "$root"
}

expect() {  # expect pass|fail ROOT [TEXT]
  local want="$1" root="$2" text="${3:-}" out rc=0
  out="$("$check" "$root" 2>&1)" || rc=$?
  if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
    echo "FAIL: $root refused: $out" >&2
    exit 1
  fi
  if [ "$want" = fail ]; then
    if [ "$rc" -eq 0 ]; then
      echo "FAIL: $root passed" >&2
      exit 1
    fi
    if [[ "$out" != *"$text"* ]]; then
      echo "FAIL: $root: expected '$text' in: $out" >&2
      exit 1
    fi
  fi
}

expect fail "$(tree across sim/ui/panel.cpp=shell/ui/range_bar.hpp)" \
  'src/sim/ui/panel.cpp includes "shell/ui/range_bar.hpp": sim/ui may not reach shell/ui'
expect fail "$(tree up buffer/ui/form.cpp=sim/ui/sim_panels.hpp)" "buffer/ui may not reach sim/ui"
expect fail "$(tree core sim/panel.cpp=sim/ui/sim_panels.hpp)" "sim may not reach sim/ui"
expect pass "$(tree shared sim/ui/panel.cpp=common/ui/range_bar.hpp \
  buffer/ui/form.cpp=common/ui/reset_speed_button.hpp shell/ui/window.cpp=sim/ui/sim_panels.hpp \
  app/main.cpp=shell/ui/main_window.hpp)"
echo "check-layers fixtures: ok"
