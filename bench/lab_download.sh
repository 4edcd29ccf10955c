#!/usr/bin/env bash
# A download over RFC 2217 against the same download on the local line.
#
#   bench/lab_download.sh [BUILD_DIR] [RUNS]   (default: build, 5)
#
# torvan-emu listens on 115200 baud 8E1 and holds every byte for its frame
# time (--pace). kestrosim downloads a 64 KiB window (/DEVSTART0
# /DEVENDFFFF) of a 64 KiB image with /TVBCOM /FILE /DOWNLOAD, timed from
# start to exit: once on the pseudo-terminal itself, once through ser2net
# exporting that pseudo-terminal in telnet RFC 2217 mode on loopback, with
# its character delay off (the unit answers each packet with one byte, which
# ser2net would otherwise hold back waiting for more). Runs
# alternate between the two; the medians and their ratio are printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/program_home.sh"
ks_bench_home lab "${1:-build}" kestrosim torvan-emu
runs="${2:-5}"
command -v /usr/sbin/ser2net >/dev/null || { echo "ser2net is not installed" >&2; exit 1; }
export KESTROSIM_QUICK_START=1
head -c 65536 /dev/urandom >"$work/image.bin"

mkfifo "$work/lifeline"
"$bin/torvan-emu" --pace --line 115200E --link "$work/tty" <"$work/lifeline" >"$work/unit.txt" &
ks_bench_pid $!
exec 3>"$work/lifeline"
for _ in $(seq 100); do [ -e "$work/tty" ] && break; sleep 0.05; done

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
/usr/sbin/ser2net -n -u -P "$work/ser2net.pid" -Y "connection: &unit" \
  -Y "  accepter: telnet(rfc2217),tcp,127.0.0.1,$port" \
  -Y "  connector: serialdev,$(readlink -f "$work/tty"),115200e81,local" \
  -Y "  options:" -Y "    chardelay: false" \
  >"$work/ser2net.log" 2>&1 3>&- &
ks_bench_pid $!
sleep 0.5

once() {  # $1: the device behind COM1; prints the seconds the download took
  local start end
  start="$(date +%s.%N)"
  KESTROSIM_SERIAL_PORTS="COM1=$1" "$bin/kestrosim" /TVBCOM "/FILE$work/image.bin" \
    /DEVSTART0 /DEVENDFFFF /DOWNLOAD 2>"$work/log.txt" 3>&- ||
    { echo "download over $1 failed:" >&2; tail -5 "$work/log.txt" >&2; exit 1; }
  end="$(date +%s.%N)"
  echo "$end - $start" | bc -l
}

local_times=() network_times=()
for _ in $(seq "$runs"); do
  local_times+=("$(once "$work/tty")")
  network_times+=("$(once "rfc2217://127.0.0.1:$port")")
done
l="$(ks_median "${local_times[@]}")"
n="$(ks_median "${network_times[@]}")"
printf 'local pseudo-terminal: median %.3f s of %s\n' "$l" "${local_times[*]}"
printf 'RFC 2217 over ser2net: median %.3f s of %s\n' "$n" "${network_times[*]}"
printf 'ratio (network / local): %.3f\n' "$(echo "$n / $l" | bc -l)"
