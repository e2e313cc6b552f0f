#!/usr/bin/env bash
# Benchmark of the console tool (not part of CI or the test suite).
#
# Builds a Release tree of its own (build/bench by default) with the tool, the
# test console peer and, when its source is there, the receive-path benchmark;
# compiles the baseline client bench/rr_client.c into it; then measures on
# loopback (bench/tool_bench.py does the measuring and prints the table):
#   - command sequences per second, 20,000 sequences on standard input, for
#     the tool (enciphered and clear console) and for the baseline client;
#   - instructions per sequence under callgrind (when valgrind is there), which
#     the load of the machine does not blur, with the tool's costliest functions;
#   - MB/s and peak memory (/usr/bin/time -v) for one 100 MB and one 10 MB
#     response printed to /dev/null (--output file or pipe: to a file or a pipe);
#   - the receive-path benchmark's rates, and the tool's share of them.
# Round-trip figures move with the load of the machine: the load average is
# printed first, and every figure shows its median, minimum and maximum.
#
#   bash bench/tool_bench.sh [--build-dir DIR] [--no-build] [tool_bench.py options]
#   e.g. bash bench/tool_bench.sh --runs 5 --sequences 50000
#        bash bench/tool_bench.sh --no-build --only responses
# JOBS limits the build's parallelism (default: all cores).
# Exit code 0 when every run worked (a missed goal shows in the table), 1 otherwise.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench"
do_build=1
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$(realpath -m "$2")"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,/^[^#]/p' "$0" | sed '$d; s/^# \{0,1\}//'
               exec python3 "$repo/bench/tool_bench.py" --help ;;
    *) pass+=("$1"); shift ;;
  esac
done

if [ ! -x /usr/bin/time ]; then
  echo "tool_bench: /usr/bin/time is missing: apt-get install time" >&2
  exit 1
fi

client_bench=""
if [ $do_build -eq 1 ]; then
  benchmarks=OFF
  targets=(dhcprc rconsole_peer)
  if [ -f "$repo/bench/CRConsoleClientBench.cpp" ]; then
    benchmarks=ON
    targets+=(CRConsoleClientBench)
  fi
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTERN_BUILD_TESTS=ON -DTERN_BUILD_BENCHMARKS=$benchmarks >/dev/null
  cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]}"
  cc -O2 -std=c11 -D_POSIX_C_SOURCE=200809L -Wall -Wextra -Werror \
     -o "$build/rr_client" "$repo/bench/rr_client.c"
fi
[ -x "$build/bench/CRConsoleClientBench" ] && client_bench="$build/bench/CRConsoleClientBench"

for f in "$build/apps/util/dhcprc/dhcprc" "$build/tests/peer/rconsole_peer" "$build/rr_client"; do
  [ -x "$f" ] || { echo "tool_bench: $f is not built" >&2; exit 1; }
done

echo "machine: $(nproc) cores, kernel $(uname -r), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown), load average $(cut -d' ' -f1-3 /proc/loadavg)"
exec python3 "$repo/bench/tool_bench.py" \
  --dhcprc "$build/apps/util/dhcprc/dhcprc" \
  --peer "$build/tests/peer/rconsole_peer" \
  --baseline "$build/rr_client" \
  ${client_bench:+--client-bench "$client_bench"} \
  "${pass[@]+"${pass[@]}"}"
