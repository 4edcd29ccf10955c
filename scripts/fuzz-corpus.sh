#!/usr/bin/env bash
# Minimises the kept fuzz corpora (fuzz/corpus/<target>/) again. See --help.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'EOF'
Usage: scripts/fuzz-corpus.sh [--from DIR]... [TARGET...]

Rebuilds the kept corpus of each TARGET (default: every target in fuzz/) with
libFuzzer's -merge=1 over the kept corpus, the target's seeds and any --from
folders (for example a CI run's build-fuzz/corpus/fuzz_<target>), so that it
holds only the inputs that add coverage to the code as it is now. Run it after
the code of a target changed; scripts/fuzz-campaign.sh does the same after
each long run. Needs build-fuzz (built with clang as scripts/test.sh does).
Exit codes: 0 done, 2 usage error, 4 a target is not built, 5 a merge failed.
EOF
}

from=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --from) [ -d "${2:-}" ] || { echo "fuzz-corpus: no folder ${2:-}" >&2; exit 2; }
            from+=("$(cd "$2" && pwd)"); shift 2 ;;
    -*) echo "fuzz-corpus: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
cd "$root"
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

status=0
for t in "${targets[@]}"; do
  bin="build-fuzz/bin/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz-corpus: fuzz_$t is not built" >&2; exit 4; }
  kept="fuzz/corpus/$t"
  inputs=()
  [ -d "$kept" ] && inputs+=("$kept")
  [ -d "fuzz/seeds/$t" ] && inputs+=("fuzz/seeds/$t")
  inputs+=("${from[@]}")
  tmp="$(mktemp -d)"
  if "$bin" -merge=1 -rss_limit_mb=2048 -timeout=10 "$tmp" "${inputs[@]}" >"$tmp.log" 2>&1; then
    rm -rf "$kept" && mkdir -p "$(dirname "$kept")" && mv "$tmp" "$kept"
    echo "$t: $(find "$kept" -type f | wc -l) inputs, $(du -sk --apparent-size "$kept" | cut -f1) KiB"
  else
    echo "fuzz-corpus: merging $t failed; see $tmp.log" >&2
    rm -rf "$tmp"
    status=5
    continue
  fi
  rm -f "$tmp.log"
done
exit "$status"
