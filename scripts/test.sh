#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test fails;
# the last line says what passed. JOBS limits the parallelism of builds and
# tests (default: all cores).
# Each build shows its progress in a few lines and keeps the whole output of
# cmake, the build and ctest in test.log in its build directory; on a failure
# the failing build step's output or the failing tests' output is printed.
# (The first build carries no debug information: it halves the compile time.)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash scripts/install-deps.sh
source scripts/lib/progress.sh

# Prints the output of the tests that did not pass, and ctest's summary, from
# ctest's output (run with --output-on-failure, which prints a failed test's
# output right after its result line and before the next test's "Start" line).
failed_tests_output() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { show = !/( Passed|\*\*\*Skipped) +[0-9.]+ sec$/ }
    /^ +Start +[0-9]+: / { show = 0 }
    /^[0-9]+% tests passed/ { show = 1 }
    show'
}

# A progress line every quarter: a few lines in CI's log, often enough that
# the sanitizer build (minutes) does not look hung.
summary=()
run() {
  local name=$1 dir=$2; shift 2
  local log=$dir/test.log status=0
  mkdir -p "$dir"
  : >"$log"
  echo "$name: building in $dir (full log: $log)"
  cmake -S . -B "$dir" -G Ninja -DTERN_WERROR=ON "$@" >>"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    cat "$log"
    echo "test.sh: $name: cmake failed (exit code $status); full log: $log" >&2
    exit $status
  fi
  # Ninja prints a failed step's command and output, which pass the filter.
  cmake --build "$dir" -j "$jobs" 2>&1 | tee -a "$log" |
    show_progress --label "  $name: building" --every 25 || status=$?
  if [ $status -ne 0 ]; then
    echo "test.sh: $name: the build failed (exit code $status); full log: $log" >&2
    exit $status
  fi

  local count from
  count=$(ctest --test-dir "$dir" -N | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p') || true
  echo "$name: running ${count:-the} tests, $jobs at a time"
  from=$(($(wc -l <"$log") + 1))
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee -a "$log" |
    show_progress --label "  $name: testing" --unit tests --every 25 --drop-others ||
    status=$?
  if [ $status -ne 0 ]; then
    # Without a failed test's line (ctest itself failed), its whole output.
    local shown
    shown=$(tail -n "+$from" "$log" | failed_tests_output) || true
    if [ -n "$shown" ]; then echo "$shown"; else tail -n "+$from" "$log"; fi
    echo "test.sh: $name: tests failed (exit code $status); full log: $log" >&2
    exit $status
  fi
  # ctest's "100% tests passed, 0 tests failed out of N"
  count=$(tail -n "+$from" "$log" | sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p')
  echo "$name: ${count:-?} tests passed"
  summary+=("$name: ${count:-?} tests")
}

run normal build/test -DCMAKE_BUILD_TYPE=Release
run sanitizer build/sanitize -DTERN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "test.sh: both builds passed (${summary[0]}, ${summary[1]})"
