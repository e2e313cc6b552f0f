"""Measures the console tool against the test console peer on loopback.

Run through bench/tool_bench.sh, which builds the binaries first; it can also
be run alone with the paths given:

    python3 bench/tool_bench.py --dhcprc B/apps/util/dhcprc/dhcprc \
        --peer B/tests/peer/rconsole_peer --baseline B/rr_client \
        [--client-bench B/bench/CRConsoleClientBench] [--work DIR]

Measured:
  1. command sequences per second: N one-line sequences (default 20,000) fed
     on standard input to the tool, on an enciphered and on a clear console;
     the same sequences through the baseline client (bench/rr_client.c) on the
     clear console;
  2. one large response ("bulk N": typical records, "huge N": one single
     record) printed to /dev/null: MB/s (10^6 bytes) and the peak resident
     memory of the tool (/usr/bin/time -v, "Maximum resident set size"), at a
     large and a small size so that memory shows not to grow with the response;
  3. the receive-path benchmark (Google Benchmark), when its binary is given:
     its rates, and the tool's 100 MB rate as a share of the matching one.

Each figure is taken --runs times (default 3); the table shows the median and
every run. Every measured run is checked: exit code 0 and, in one separate
untimed run per case, the whole output (every response, or the response's
size and end). Python 3 standard library only.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(_HERE), "tests", "peer"))
from peer import Peer  # noqa: E402

TIME = "/usr/bin/time"
USER, PASSWORD = "admin", "secret"
MEMORY_GOAL_KB = 16 * 1024
RATE_SHARE_GOAL = 0.7
MB = 1000 * 1000


class BenchError(Exception):
    pass


def measured_run(command, stdin_path, work):
    """Runs `command` under /usr/bin/time -v with standard input from
    `stdin_path` (or none) and standard output to /dev/null. Returns
    (wall seconds, peak RSS in kB)."""
    report = os.path.join(work, "time.txt")
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        done = subprocess.run([TIME, "-v", "-o", report] + command, stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
        wall = time.perf_counter() - start
    finally:
        if stdin_path:
            stdin.close()
    with open(report, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if done.returncode != 0:
        raise BenchError("%s exited with %d: %s %s" % (
            command[0], done.returncode, done.stderr.decode(errors="replace").strip(),
            text.splitlines()[0] if text else ""))
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    if not rss:
        raise BenchError("no peak memory in the report of %s:\n%s" % (TIME, text))
    return wall, int(rss.group(1))


def checked_output(command, stdin_path):
    """One untimed run; its standard output as bytes (exit code 0 required)."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        done = subprocess.run(command, stdin=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=600)
    finally:
        if stdin_path:
            stdin.close()
    if done.returncode != 0:
        raise BenchError("%s exited with %d: %s" % (
            command[0], done.returncode, done.stderr.decode(errors="replace").strip()))
    return done.stdout


def tool_command(dhcprc, peer, clear, *extra):
    command = [dhcprc, "127.0.0.1:%d" % peer.udp_port]
    if not clear:
        command += ["-u", USER, "-p", PASSWORD]
    return command + list(extra)


def write_sequences(path, count):
    """`count` one-line sequences separated by empty lines; the last one ends
    the input without an empty line after it, so exactly `count` are sent."""
    with open(path, "w") as f:
        for i in range(count):
            f.write("show lease %06d\n" % i)
            if i + 1 < count:
                f.write("\n")


def check_sequence_output(output, count, who):
    echoed = re.findall(rb"^message=show lease (\d{6})$", output, re.M)
    expected = [b"%06d" % i for i in range(count)]
    if echoed != expected:
        raise BenchError("%s: %d of %d responses came back in order" % (
            who, sum(1 for a, b in zip(echoed, expected) if a == b), count))
    if not output.startswith(b"Welcome to the test console peer.\n\n"):
        raise BenchError("%s: no login header in the output" % who)


def runs(args, measure):
    return [measure() for _ in range(args.runs)]


class Results:
    def __init__(self):
        self.rows = []  # (figure, median, runs, unit, goal text, verdict)

    def add(self, figure, values, unit, goal="", verdict=""):
        self.rows.append((figure, statistics.median(values), values, unit, goal, verdict))
        return statistics.median(values)


def fmt(value):
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    return "%.2f" % value


def bench_sequences(args, results, work):
    path = os.path.join(work, "sequences.txt")
    write_sequences(path, args.sequences)
    n = args.sequences
    rates = {}
    for clear in (False, True):
        mode = "clear" if clear else "enciphered"
        with Peer(["--time-limit", "1800"] + (["--clear"] if clear else []), exe=args.peer) as p:
            command = tool_command(args.dhcprc, p, clear)
            check_sequence_output(checked_output(command, path), n, "dhcprc " + mode)
            timed = runs(args, lambda: measured_run(command, path, work))
            rates[mode] = results.add("dhcprc sequences/s, %s" % mode,
                                      [n / wall for wall, _ in timed], "seq/s")
            results.add("dhcprc peak RSS, %d sequences, %s" % (n, mode),
                        [rss / 1024 for _, rss in timed], "MiB", "< 16",
                        "ok" if max(r for _, r in timed) < MEMORY_GOAL_KB else "MISSED")
            if clear:
                base = [args.baseline, "127.0.0.1", str(p.udp_port)]
                check_sequence_output(checked_output(base, path), n, "rr_client")
                timed = runs(args, lambda: measured_run(base, path, work))
                rates["baseline"] = results.add("baseline rr_client sequences/s, clear",
                                                [n / wall for wall, _ in timed], "seq/s")
    for mode in ("enciphered", "clear"):
        share = rates[mode] / rates["baseline"]
        results.add("dhcprc/baseline sequences/s, %s" % mode, [share], "x", ">= 1.00",
                    "ok" if share >= 1.0 else ("MISSED (%.0f%% short)" % (100 * (1 - share))))
    return rates


def bench_responses(args, results, work):
    """Returns {(kind, mode, mb): bytes per second} of the tool."""
    rates = {}
    for clear in (False, True):
        mode = "clear" if clear else "enciphered"
        with Peer(["--time-limit", "1800"] + (["--clear"] if clear else []), exe=args.peer) as p:
            for kind in ("bulk", "huge"):
                for mb in (args.big_mb, args.small_mb):
                    if clear and mb != args.big_mb:
                        continue  # the clear console only shows the cipher's share
                    size = mb * MB
                    command = tool_command(args.dhcprc, p, clear, "--noheader",
                                           "-e", "%s %d" % (kind, size))
                    output = checked_output(command, None)
                    tail = (b"message=end of listing\n\n" if kind == "bulk"
                            else b"=abcdefghijklmnop\n\n")
                    if len(output) < size or not output.endswith(tail):
                        raise BenchError("dhcprc %s %d MB %s: %d bytes printed, ending %r" % (
                            kind, mb, mode, len(output), output[-40:]))
                    got = len(output)
                    del output
                    timed = runs(args, lambda: measured_run(command, None, work))
                    label = "%s %d MB, %s" % (kind, mb, mode)
                    rates[(kind, mode, mb)] = results.add(
                        "dhcprc MB/s, " + label, [got / wall / MB for wall, _ in timed], "MB/s")
                    results.add("dhcprc peak RSS, " + label,
                                [rss / 1024 for _, rss in timed], "MiB", "< 16",
                                "ok" if max(r for _, r in timed) < MEMORY_GOAL_KB else "MISSED")
    return rates


def bench_client(args, results, work, tool_rates):
    """Runs the receive-path benchmark and compares the tool's large-response
    rates with its rates for the same kind of response and connection."""
    path = os.path.join(work, "client_bench.json")
    done = subprocess.run([args.client_bench, "--benchmark_format=json",
                           "--benchmark_out=" + path, "--benchmark_out_format=json"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=1800)
    if done.returncode != 0:
        raise BenchError("%s exited with %d: %s" % (
            args.client_bench, done.returncode, done.stderr.decode(errors="replace")))
    with open(path) as f:
        data = json.load(f)
    found = {}
    for b in data.get("benchmarks", []):
        rate = b.get("bytes_per_second")
        if rate is None or b.get("run_type") == "aggregate":
            continue
        name = b["name"]
        results.add("receive-path bench MB/s, " + name, [rate / MB], "MB/s")
        lower = name.lower()
        kind = "huge" if "huge" in lower else "bulk" if "typical" in lower or "bulk" in lower \
            else None
        mode = "clear" if "clear" in lower else "enciphered"
        size = max((int(s) for s in re.findall(r"(\d+)", name)), default=0)
        if kind and ((kind, mode) not in found or size > found[(kind, mode)][1]):
            found[(kind, mode)] = (rate, size, name)
    for (kind, mode), (rate, _, name) in sorted(found.items()):
        tool = tool_rates.get((kind, mode, args.big_mb))
        if tool is None:
            continue
        share = tool * MB / rate
        results.add("dhcprc %s %d MB %s / %s" % (kind, args.big_mb, mode, name), [share], "x",
                    ">= 0.70", "ok" if share >= RATE_SHARE_GOAL else "MISSED")


def print_table(results):
    width = max(len(r[0]) for r in results.rows)
    print()
    print("%-*s %10s %-5s  %-8s %-22s %s" % (width, "figure", "median", "unit", "goal",
                                               "verdict", "runs"))
    print("-" * (width + 70))
    for figure, median, values, unit, goal, verdict in results.rows:
        print("%-*s %10s %-5s  %-8s %-22s %s" % (width, figure, fmt(median), unit, goal, verdict,
                                                   " ".join(fmt(v) for v in values)
                                                   if len(values) > 1 else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dhcprc", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--client-bench")
    parser.add_argument("--sequences", type=int, default=20000)
    parser.add_argument("--big-mb", type=int, default=100)
    parser.add_argument("--small-mb", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", help="scratch folder (default: a new temporary one)")
    parser.add_argument("--only", choices=("sequences", "responses", "client"), action="append",
                        help="run only these parts (repeatable)")
    args = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit("tool_bench: %s is missing; install Debian's 'time' package" % TIME)
    parts = args.only or ["sequences", "responses", "client"]
    work = args.work or tempfile.mkdtemp(prefix="tool_bench_")
    os.makedirs(work, exist_ok=True)

    results = Results()
    failures = []
    tool_rates = {}
    try:
        if "sequences" in parts:
            print("sequences: %d on standard input, %d runs each ..." % (args.sequences, args.runs),
                  flush=True)
            bench_sequences(args, results, work)
        if "responses" in parts:
            print("responses: %d MB and %d MB, %d runs each ..." % (
                args.big_mb, args.small_mb, args.runs), flush=True)
            tool_rates = bench_responses(args, results, work)
        if "client" in parts:
            if args.client_bench and os.access(args.client_bench, os.X_OK):
                print("receive-path benchmark %s ..." % args.client_bench, flush=True)
                bench_client(args, results, work, tool_rates)
            else:
                print("receive-path benchmark: not built, skipped", flush=True)
    except BenchError as e:
        failures.append(str(e))
    if results.rows:
        print_table(results)
    for failure in failures:
        print("tool_bench: FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
