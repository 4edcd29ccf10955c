#!/usr/bin/env bash
# Long fuzzing runs of chosen targets, with what they find merged back into
# the kept corpora (fuzz/corpus/<target>/). See --help.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'EOF'
Usage: scripts/fuzz-campaign.sh TARGET... --hours H [--jobs N] [--runs N] [--no-build]

Runs each libFuzzer TARGET (a name from fuzz/, e.g. intel_hex_load, or "all")
for H hours (fractions allowed), one target after the other, starting from
its kept corpus, seeds and dictionary. With --jobs N above 1 a target runs in
fork mode on N processes; --jobs 1 (the default) keeps it on one core.
--runs N also ends a target after N executions (one process only).

Afterwards the kept corpus of each target is minimised again with -merge=1
over the old corpus and everything the run found, and a line per target
gives its executions, coverage (cov: edges, ft: features) and findings
(crash, leak, timeout and out-of-memory inputs, kept in
build-fuzz/campaign/<target>/findings/).

Builds build-fuzz with clang first unless --no-build is given.
Exit codes: 0 no findings, 1 findings, 2 usage error, 3 build failed,
4 a target is missing.
EOF
}

targets=()
hours=""
jobs=1
runs=0
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --hours) hours="${2:-}"; shift 2 ;;
    --jobs) jobs="${2:-}"; shift 2 ;;
    --runs) runs="${2:-}"; shift 2 ;;
    --no-build) build=0; shift ;;
    -*) echo "fuzz-campaign: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ] || ! [[ "$hours" =~ ^[0-9]+([.][0-9]+)?$ ]] ||
    ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || ! [[ "$runs" =~ ^[0-9]+$ ]]; then
  echo "fuzz-campaign: give at least one target and --hours H (and a positive --jobs)" >&2
  exit 2
fi
if [ "${targets[*]}" = "all" ]; then
  targets=()
  for f in "$root"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
seconds="$(awk -v h="$hours" 'BEGIN { s = int(h * 3600); print (s < 1 ? 1 : s) }')"

cd "$root"
if [ "$build" -eq 1 ]; then
  list=""
  for t in "${targets[@]}"; do list+="fuzz_$t "; done
  KS_TARGETS="$list" CC=clang CXX=clang++ scripts/build.sh build-fuzz \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROSIM_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null ||
    { echo "fuzz-campaign: building the targets failed" >&2; exit 3; }
fi
for t in "${targets[@]}"; do
  [ -x "build-fuzz/bin/fuzz_$t" ] || { echo "fuzz-campaign: no target fuzz_$t" >&2; exit 4; }
done

report=()
total_findings=0
for t in "${targets[@]}"; do
  bin="$root/build-fuzz/bin/fuzz_$t"
  work="$root/build-fuzz/campaign/$t"
  kept="$root/fuzz/corpus/$t"
  mkdir -p "$work/corpus" "$work/findings" "$kept"
  inputs=("$work/corpus" "$kept")
  [ -d "fuzz/seeds/$t" ] && inputs+=("$root/fuzz/seeds/$t")
  opts=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
        -artifact_prefix="$work/findings/")
  [ -f "fuzz/dict/$t.dict" ] && opts+=(-dict="$root/fuzz/dict/$t.dict")
  if [ "$jobs" -gt 1 ]; then
    opts+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  log="$work/run.log"
  echo "== $t: ${seconds} s, $jobs process(es)"
  # Findings stop a one-process run; it starts again from its corpus until
  # the time is used up, so one finding does not end the campaign.
  start=$(date +%s)
  execs=0
  : >"$log"
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    [ "$left" -gt 0 ] || break
    opts[0]="-max_total_time=$left"
    limit=()
    [ "$jobs" -eq 1 ] && [ "$runs" -gt 0 ] && limit=(-runs=$((runs - execs)))
    (cd "$work" && "$bin" "${opts[@]}" "${limit[@]}" "${inputs[@]}") >>"$log.part" 2>&1
    rc=$?
    cat "$log.part" >>"$log"
    if [ "$jobs" -gt 1 ]; then
      n="$(grep -oE '^#[0-9]+: cov' "$log.part" | tail -n 1 | tr -dc 0-9)"
    else
      n="$(awk '/stat::number_of_executed_units/ { print $2 }' "$log.part" | tail -n 1)"
    fi
    execs=$((execs + ${n:-0}))
    rm -f "$log.part"
    [ "$rc" -eq 0 ] && break
    [ "$runs" -gt 0 ] && [ "$execs" -ge "$runs" ] && break
  done
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)"
  # Back into the kept corpus: the inputs that add coverage, nothing more
  # (a failed merge keeps the old corpus and says so).
  "$root/scripts/fuzz-corpus.sh" --from "$work/corpus" "$t" >/dev/null
  findings="$(find "$work/findings" -type f | wc -l)"
  total_findings=$((total_findings + findings))
  line="$t: executions $execs, ${cov:-cov: ?}, kept corpus $(find "$kept" -type f | wc -l) inputs"
  line+=" ($(du -sk --apparent-size "$kept" | cut -f1) KiB), findings $findings"
  echo "$line"
  report+=("$line")
done

echo
echo "== campaign report (${hours} h per target, $jobs process(es))"
printf '%s\n' "${report[@]}"
[ "$total_findings" -eq 0 ]
