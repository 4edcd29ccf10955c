#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
# Warnings are errors here (KESTROSIM_WERROR). KS_TARGETS="a b" builds only
# those targets (and what they need) instead of everything.
set -euo pipefail
dir="$1"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KS_JOBS:-2}"
cmake -S "$root" -B "$root/$dir" -G Ninja -DKESTROSIM_WERROR=ON "$@" >/dev/null
targets=()
[ -n "${KS_TARGETS:-}" ] && read -r -a targets <<<"$KS_TARGETS" && targets=(--target "${targets[@]}")
cmake --build "$root/$dir" -j "$jobs" "${targets[@]}"
