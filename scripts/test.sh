#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test fails.
# (The first build carries no debug information: it halves the compile time.)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/install-deps.sh

run() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTERN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run build/test -DCMAKE_BUILD_TYPE=Release
run build/sanitize -DTERN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
