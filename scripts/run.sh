#!/usr/bin/env bash
# Installs what is needed, builds the program and shows its main job: a
# virtual simulator unit is started, and kestrosim loads the sample image from
# examples/ and downloads it into the unit.
#
#   scripts/run.sh            a TORVAN-B(L) on a serial line (torvan-emu on a pseudo-terminal)
#   scripts/run.sh --lpt      a TORVAN-B(L) on a virtual parallel port (KESTROSIM_VIRTUAL_HW)
#   scripts/run.sh --real [SWITCHES...]
#                             no virtual unit: the program with your switches, on the
#                             machine's own ports (see README, "A real unit")
#
# With a display the window stays open ("/NOCLOSE"); without one the program
# runs offscreen, prints its log and exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Only what this run needs (the data files come with kestrosim); the test
# command builds the tests, benchmarks and the rest in the same tree.
KS_TARGETS="kestrosim torvan-emu" "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
bin="$root/build/bin"

mode="${1:-serial}"
[ $# -gt 0 ] && shift
switches=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  export KESTROSIM_LOG=stderr KESTROSIM_UNATTENDED=1
else
  switches+=(/NOCLOSE)
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/ks-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
image="/FILE$root/examples/sample.hex"

case "$mode" in
  --real)
    exec "$bin/kestrosim" "$@"
    ;;
  --lpt)
    export KESTROSIM_VIRTUAL_HW="lpt:0x378=B512"
    export KESTROSIM_VIRTUAL_DUMP="$root/build/virtual-unit"
    "$bin/kestrosim" /TVBLPT "$image" /DOWNLOAD "${switches[@]}" || true
    echo "unit: $(cat "$KESTROSIM_VIRTUAL_DUMP.txt" 2>/dev/null)"
    ;;
  *)
    "$bin/torvan-emu" --dump "$root/build/serial-unit.bin" </dev/null >"$root/build/torvan-emu.out" &
    emu=$!
    trap 'kill "$emu" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -s "$root/build/torvan-emu.out" ] && break; sleep 0.1; done
    pty="$(head -n 1 "$root/build/torvan-emu.out")"
    echo "virtual unit on $pty"
    KESTROSIM_SERIAL_PORTS="COM1=$pty" "$bin/kestrosim" /TVBCOM "$image" /DOWNLOAD "${switches[@]}" || true
    kill -TERM "$emu" 2>/dev/null || true
    wait "$emu" || true
    echo "unit: $(tail -n 1 "$root/build/torvan-emu.out")"
    ;;
esac
