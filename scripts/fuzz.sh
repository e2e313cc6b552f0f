#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang and runs each for the
# given number of seconds (default 60), starting from its seeds. Fails when a
# target finds a crash, a leak or undefined behaviour; the input that did it
# is left in build/fuzz/findings/.
#
#   bash scripts/fuzz.sh          # 60 s per target
#   bash scripts/fuzz.sh 10       # as CI runs it
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${JOBS:-$(nproc)}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERN_FUZZ=ON -DTERN_BUILD_TESTS=OFF >/dev/null
mapfile -t targets < <(cd fuzz && ls -- *Fuzzer.cpp | sed 's/\.cpp$//')
cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"

findings=build/fuzz/findings
mkdir -p "$findings"
failed=()
for target in "${targets[@]}"; do
  # The corpus grows in the build tree; the seeds in the repository stay as
  # they are.
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build/fuzz/$target.log
  if build/fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$corpus" "fuzz/seeds/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    echo "fuzz: $target FAILED; its log:" >&2
    tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: findings in ${failed[*]} (inputs in $findings)" >&2; exit 1; }
