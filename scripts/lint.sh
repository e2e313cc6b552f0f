#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every C++ source of
# the product, the tests and the benchmarks, in parallel.
#
#   bash scripts/lint.sh            # report the findings; exit 1 if there are any
#   bash scripts/lint.sh --fix      # also apply the naming rule's renames, which
#                                   # reach every file that uses the name; the other
#                                   # checks' automatic fixes break code here, so
#                                   # those findings are mended by hand
#   bash scripts/lint.sh [--fix] FILE_REGEX...   # only the matching sources
#
# It configures a build tree of its own (build/lint) for compile_commands.json;
# precompiled headers are off there, since clang cannot read GCC's. JOBS limits
# the parallelism (default: all cores). About a minute and a half on 8 cores.
# Run it after changing C++ code, before a review.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/lint

fix=()
if [ "${1:-}" = --fix ]; then
  fix=(-fix -checks=-*,readability-identifier-naming)
  shift
fi
repo=$(pwd)
filters=("$@")
[ ${#filters[@]} -eq 0 ] && filters=("^$repo/(foundry|apps|tests|bench)/")

run_clang_tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$run_clang_tidy" ]; then
  echo "lint.sh: clang-tidy is missing: bash scripts/install-deps.sh" >&2
  exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DTERN_BUILD_BENCHMARKS=ON >/dev/null
# The one generated header the sources need.
cmake --build "$build" --target dhcprc_build_sha >/dev/null

log="$build/clang-tidy.log"
"$run_clang_tidy" -p "$build" -j "$jobs" -quiet "${fix[@]}" "${filters[@]}" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
# A header's finding is reported once per source that includes it.
findings=$(grep -E '^/.*: (warning|error): ' "$log" | sort -u || true)
if [ -z "$findings" ]; then
  echo "lint.sh: no findings"
  exit 0
fi
sed "s|^$repo/||" <<<"$findings"
echo
echo "lint.sh: $(wc -l <<<"$findings") findings by check (full output: $log):"
grep -oE '\[[a-z]+-[a-zA-Z0-9.-]+(,[a-zA-Z0-9.-]+)*\]$' <<<"$findings" | sort | uniq -c | sort -rn
[ ${#fix[@]} -gt 0 ] && echo "lint.sh: renames applied; rebuild, review the diff, and mend the rest by hand"
exit 1
