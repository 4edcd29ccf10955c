#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, in named stages:
#   format     the sources are as clang-format writes them
#   layers     includes point only the ways scripts/check-layers.sh allows
#   build      the normal build: core, platform, Qt, whole-program and install tests
#   sanitizer  everything again (Qt and the whole program too) under AddressSanitizer + UBSan
#   fuzz       every libFuzzer target for a short time, from its kept corpus and with its
#              dictionary (KS_FUZZ_SECONDS per target; by default 320 s shared by all)
# Every stage runs even when an earlier one failed; the last line counts the
# tests of all stages: "N passed, N failed". KS_STAGES="build fuzz" runs only those.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh" || { echo "deps: installing the packages failed"; exit 1; }

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/ks-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
jobs="${KS_JOBS:-2}"
stages="${KS_STAGES:-format layers build sanitizer fuzz}"
passed=0
failed=0
failed_stages=()

wanted() { [[ " $stages " == *" $1 "* ]]; }
start_stage() { echo; echo "== stage $1: $2"; }
stage_failed() { failed_stages+=("$1"); echo "== stage $1: FAILED"; }

# Runs ctest in a build tree and adds its counts; a tree that did not build
# counts as one failure.
run_ctest() {
  local stage="$1" dir="$2" timeout="$3" log
  log="$(mktemp)"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout "$timeout" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line total bad
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  rm -f "$log"
  if [ -z "$line" ]; then
    failed=$((failed + 1)); stage_failed "$stage"; return
  fi
  bad="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
  total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if [ "$rc" -ne 0 ] || [ "$bad" -ne 0 ]; then stage_failed "$stage"; fi
}

# A check that is one test of its own.
run_check() {
  local stage="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); stage_failed "$stage"; fi
}

if wanted format; then
  start_stage format "clang-format --dry-run -Werror over the sources"
  format_sources() {
    git ls-files -z -- '*.cpp' '*.hpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror
  }
  run_check format format_sources
fi

if wanted layers; then
  start_stage layers "include directions"
  run_check layers scripts/check-layers.sh
fi

if wanted build; then
  start_stage build "normal build and its tests"
  if scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    run_ctest build build 300
  else
    failed=$((failed + 1)); stage_failed build
  fi
fi

if wanted sanitizer; then
  start_stage sanitizer "ASan + UBSan build of everything and its tests"
  if scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTROSIM_SANITIZE=ON -DKESTROSIM_BENCH=OFF; then
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
      LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS=print_stacktrace=1 \
      run_ctest sanitizer build-asan 900
  else
    failed=$((failed + 1)); stage_failed sanitizer
  fi
fi

if wanted fuzz; then
  # The stage takes as long as 16 targets of 20 s did, however many targets
  # there are (10 s each at least); KS_FUZZ_SECONDS sets the time per target.
  fuzz_targets=(fuzz/*.cpp)
  seconds="${KS_FUZZ_SECONDS:-$(( 320 / ${#fuzz_targets[@]} > 10 ? 320 / ${#fuzz_targets[@]} : 10 ))}"
  start_stage fuzz "libFuzzer targets, ${seconds} s each"
  if CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROSIM_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++; then
    fuzz_failed=0
    for f in build-fuzz/bin/fuzz_*; do
      [ -x "$f" ] || continue
      name="$(basename "$f")"
      target="${name#fuzz_}"
      corpus="build-fuzz/corpus/$name"
      mkdir -p "$corpus"
      # New inputs go to the first folder; the kept corpus and the seeds are
      # read only.
      inputs=()
      [ -d "fuzz/corpus/$target" ] && inputs+=("fuzz/corpus/$target")
      [ -d "fuzz/seeds/$target" ] && inputs+=("fuzz/seeds/$target")
      dict=()
      [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
      if "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${dict[@]}" \
          "$corpus" "${inputs[@]}" >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz $name: ok"
        passed=$((passed + 1))
      else
        echo "fuzz $name: FAILED"; tail -n 40 "build-fuzz/$name.log"
        failed=$((failed + 1)); fuzz_failed=1
      fi
    done
    [ "$fuzz_failed" -eq 0 ] || stage_failed fuzz
  else
    failed=$((failed + 1)); stage_failed fuzz
  fi
fi

echo
[ ${#failed_stages[@]} -eq 0 ] || echo "failed stages: ${failed_stages[*]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#failed_stages[@]} -eq 0 ]
