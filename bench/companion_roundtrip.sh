#!/usr/bin/env bash
# Round trip of one companion command: `simctl call "Verify communication"`
# against a running kestrosim until "KESTRO present" comes back.
#
#   bench/companion_roundtrip.sh [BUILD_DIR] [RUNS]   (default: build, 50)
#
# kestrosim runs offscreen with "/TVBLPT /ZELKOR" on a virtual parallel unit,
# so it polls the command channel every 100 ms; the round trip is bounded by
# that poll. Each call is timed from start to exit of simctl. The peer, timed
# in the same loop, is `simctl recv --timeout 1`: starting simctl, opening the
# channel and one millisecond of waiting, i.e. what a call costs besides the
# program's answer. Medians are reported, and their ratio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/program_home.sh"
ks_bench_home roundtrip "${1:-build}" kestrosim simctl
runs="${2:-50}"
export KESTROSIM_VIRTUAL_HW=lpt:0x378=B512
"$bin/kestrosim" /TVBLPT /ZELKOR 2>"$work/log.txt" &
pid=$!
ks_bench_pid "$pid"
for _ in $(seq 600); do
  grep -q "cmd to   ZELKOR: SIM_Found" "$work/log.txt" && break
  sleep 0.05
done
"$bin/simctl" recv --timeout 1000 >/dev/null || true  # the start-up's SIM_Found

now() { date +%s%N; }
calls=()
peers=()
for _ in $(seq "$runs"); do
  t0=$(now)
  "$bin/simctl" call "Verify communication" --expect "KESTRO present" --timeout 5000 >/dev/null
  t1=$(now)
  "$bin/simctl" recv --timeout 1 >/dev/null 2>&1 || true
  t2=$(now)
  calls+=($(((t1 - t0) / 1000)))
  peers+=($(((t2 - t1) / 1000)))
done
"$bin/simctl" call CloseProgram --expect "Closing SIM programm ..." >/dev/null
wait "$pid" || true

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
mc=$(median "${calls[@]}")
mp=$(median "${peers[@]}")
minc=$(printf '%s\n' "${calls[@]}" | sort -n | head -1)
maxc=$(printf '%s\n' "${calls[@]}" | sort -n | tail -1)
echo "runs: $runs"
echo "simctl call \"Verify communication\": median $((mc / 1000)).$(printf '%03d' $((mc % 1000))) ms (min $((minc / 1000)) ms, max $((maxc / 1000)) ms)"
echo "peer simctl recv --timeout 1:        median $((mp / 1000)).$(printf '%03d' $((mp % 1000))) ms"
awk -v c="$mc" -v p="$mp" 'BEGIN {printf "ratio call/peer: %.1f; call minus peer: %.1f ms (the poll period is 100 ms)\n", c / p, (c - p) / 1000}'
