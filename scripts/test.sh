#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test fails;
# the last line says what passed. JOBS limits the parallelism of builds and
# tests (default: all cores).
# (The first build carries no debug information: it halves the compile time.)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash scripts/install-deps.sh

summary=()
run() {
  local name=$1 dir=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DTERN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$dir/ctest.log"
  # ctest's "100% tests passed, 0 tests failed out of N"
  local count
  count=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$dir/ctest.log")
  summary+=("$name: ${count:-?} tests")
}

run normal build/test -DCMAKE_BUILD_TYPE=Release
run sanitizer build/sanitize -DTERN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "test.sh: both builds passed (${summary[0]}, ${summary[1]})"
