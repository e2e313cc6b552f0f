"""Measures the console tool against the test console peer on loopback.

Run through bench/tool_bench.sh, which builds the binaries first; it can also
be run alone with the paths given:

    python3 bench/tool_bench.py --dhcprc B/apps/util/dhcprc/dhcprc \
        --peer B/tests/peer/rconsole_peer --baseline B/rr_client \
        [--client-bench B/bench/CRConsoleClientBench] [--work DIR]

Measured:
  1. command sequences per second: N one-line sequences (default 20,000) fed
     on standard input to the tool, on an enciphered and on a clear console,
     and the same sequences through the baseline client (bench/rr_client.c)
     on the clear console, the three taken in turns; with the CPU time per
     sequence and the fixed part of a run (a run with one sequence);
  2. instructions per sequence under callgrind, and the tool's costliest
     functions: what the client itself does per command, free of the load;
  3. one large response ("bulk N": typical records, "huge N": one single
     record) printed to /dev/null (--output: to a file or a pipe): MB/s
     (10^6 bytes) and the peak resident memory of the tool (/usr/bin/time -v,
     "Maximum resident set size"), at a large and a small size so that memory
     shows not to grow with the response;
  4. the receive-path benchmark (Google Benchmark), when its binary is given:
     its rates, and the tool's large-response rate as a share of each.

Each figure is taken --runs times (default 5); the table shows the median,
the minimum and the maximum. Every measured run must exit with 0, and one
untimed run per case checks the whole output (every response in order, or
the response's size and end). Python 3 standard library only.
"""

import argparse
import collections
import json
import os
import re
import shutil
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


Run = collections.namedtuple("Run", "wall rss_kb cpu")


def measured_run(command, stdin_path, work, output="null"):
    """Runs `command` under /usr/bin/time -v with standard input from
    `stdin_path` (or none) and standard output to `output`: "null"
    (/dev/null), "file" (a regular file in `work`, emptied first) or "pipe"
    (read and dropped here as it comes). Returns a Run: wall seconds, peak
    RSS in kB, user + system CPU seconds."""
    report = os.path.join(work, "time.txt")
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    sink = (open(os.path.join(work, "output.txt"), "wb") if output == "file"
            else subprocess.PIPE if output == "pipe" else subprocess.DEVNULL)
    try:
        start = time.perf_counter()
        done = subprocess.Popen([TIME, "-v", "-o", report] + command, stdin=stdin,
                                stdout=sink, stderr=subprocess.PIPE)
        if output == "pipe":
            # A reader that never lags: what the tool writes is taken in
            # large reads and dropped, so the pipe is never what it waits on.
            while os.read(done.stdout.fileno(), 1 << 20):
                pass
            done.stdout.close()
        _, error = done.communicate(timeout=600)
        wall = time.perf_counter() - start
    finally:
        if stdin_path:
            stdin.close()
        if output == "file":
            sink.close()
    with open(report, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if done.returncode != 0:
        raise BenchError("%s exited with %d: %s %s" % (
            command[0], done.returncode, error.decode(errors="replace").strip(),
            text.splitlines()[0] if text else ""))

    def field(name):
        found = re.search(re.escape(name) + r": ([\d.]+)", text)
        if not found:
            raise BenchError("no '%s' in the report of %s:\n%s" % (name, TIME, text))
        return float(found.group(1))

    return Run(wall, int(field("Maximum resident set size (kbytes)")),
               field("User time (seconds)") + field("System time (seconds)"))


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


class Results:
    def __init__(self):
        self.rows = []  # (figure, runs, unit, goal text, verdict)

    def add(self, figure, values, unit, goal="", verdict=""):
        """Adds a row; answers the median of `values`."""
        self.rows.append((figure, values, unit, goal, verdict))
        return statistics.median(values)


def fmt(value, unit=""):
    if unit == "x":  # a share near its goal must not round onto it
        return "%.3f" % value
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    return "%.2f" % value


def memory_verdict(timed):
    return "ok" if max(r.rss_kb for r in timed) < MEMORY_GOAL_KB else "MISSED"


def sequence_files(work, name, n):
    """A file of n sequences and one of a single sequence, whose run gives
    the fixed part (start, login) to take out."""
    many = os.path.join(work, name)
    one = os.path.join(work, "one_sequence.txt")
    write_sequences(many, n)
    write_sequences(one, 1)
    return many, one


def sequence_clients(args, enciphered, clear):
    """The tool on both consoles and the baseline on the clear one."""
    return [
        ("dhcprc, enciphered", tool_command(args.dhcprc, enciphered, False)),
        ("dhcprc, clear", tool_command(args.dhcprc, clear, True)),
        ("baseline rr_client, clear", [args.baseline, "127.0.0.1", str(clear.udp_port)]),
    ]


def bench_sequences(args, results, work):
    """The tool on both consoles and the baseline on the clear one, taken in
    turns so that a change of load on the machine hits all three alike."""
    n = args.sequences
    many, one = sequence_files(work, "sequences.txt", n)
    with Peer(["--time-limit", "1800"], exe=args.peer) as enciphered, \
            Peer(["--time-limit", "1800", "--clear"], exe=args.peer) as clear:
        clients = sequence_clients(args, enciphered, clear)
        for name, command in clients:
            check_sequence_output(checked_output(command, many), n, name)
        timed = {name: [] for name, _ in clients}
        fixed = {name: [] for name, _ in clients}
        for _ in range(args.runs):
            for name, command in clients:
                timed[name].append(measured_run(command, many, work))
                fixed[name].append(measured_run(command, one, work))

    rates = {}
    for name, _ in clients:
        rates[name] = results.add("sequences/s, %s" % name, [n / r.wall for r in timed[name]],
                                  "seq/s")
    for name, _ in clients:
        results.add("CPU per sequence, %s" % name,
                    [1e6 * r.cpu / n for r in timed[name]], "us")
    for name, _ in clients:
        start = statistics.median(r.wall for r in fixed[name])
        results.add("run with 1 sequence (start, login, 1 exchange), %s" % name,
                    [1000 * r.wall for r in fixed[name]], "ms")
        results.add("sequences/s without that fixed part, %s" % name,
                    [(n - 1) / max(r.wall - start, 1e-9) for r in timed[name]], "seq/s")
    for name in ("dhcprc, enciphered", "dhcprc, clear"):
        results.add("peak RSS, %d sequences, %s" % (n, name),
                    [r.rss_kb / 1024 for r in timed[name]], "MiB", "< 16",
                    memory_verdict(timed[name]))
    baseline = "baseline rr_client, clear"
    for name in ("dhcprc, enciphered", "dhcprc, clear"):
        for which, pick in (("medians", statistics.median), ("best runs", max)):
            share = pick(n / r.wall for r in timed[name]) / pick(n / r.wall for r in timed[baseline])
            results.add("sequences/s %s / baseline, %s" % (name, which), [share], "x", ">= 1.00",
                        "ok" if share >= 1.0 else "MISSED (%.0f%% short)" % (100 * (1 - share)))
    return rates


def callgrind_total(command, stdin_path, out):
    with open(stdin_path, "rb") as stdin:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
                              + command, stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=600)
    if done.returncode != 0:
        raise BenchError("callgrind of %s exited with %d: %s" % (
            command[0], done.returncode, done.stderr.decode(errors="replace")[-500:]))
    with open(out, encoding="utf-8", errors="replace") as f:
        found = re.search(r"^totals: (\d+)", f.read(), re.M)
    if not found:
        raise BenchError("no totals in " + out)
    return int(found.group(1))


def bench_profile(args, results, work):
    """Instructions per sequence under callgrind: the client's own work per
    command, which the machine's load does not blur. The fixed part (start,
    login) is taken out with a run of one sequence. Note: callgrind counts a
    `rep stos`/`rep movs` (glibc's memset/memcpy of large blocks) once per
    repetition, so a 16 KiB memset weighs about 16,000 here."""
    if not shutil.which("valgrind"):
        print("profile: valgrind is missing, skipped", flush=True)
        return
    n = args.profile_sequences
    many, one = sequence_files(work, "profile_sequences.txt", n)
    with Peer(["--time-limit", "1800"], exe=args.peer) as enciphered, \
            Peer(["--time-limit", "1800", "--clear"], exe=args.peer) as clear:
        clients = sequence_clients(args, enciphered, clear)
        for i, (name, command) in enumerate(clients):
            out = os.path.join(work, "callgrind.%d.out" % i)
            total = callgrind_total(command, many, out)
            fixed = callgrind_total(command, one, os.path.join(work, "callgrind.%d.one" % i))
            results.add("instructions per sequence (callgrind, %d), %s" % (n, name),
                        [(total - fixed) / (n - 1)], "Ir")
            if name.startswith("dhcprc"):
                annotated = subprocess.run(["callgrind_annotate", out], stdout=subprocess.PIPE,
                                           stderr=subprocess.DEVNULL, timeout=120)
                lines = annotated.stdout.decode(errors="replace").splitlines()
                start = next((k for k, l in enumerate(lines) if "file:function" in l), None)
                if start is not None:
                    print("callgrind, %s, %d sequences: the costliest functions (self)" % (
                        name, n))
                    for l in lines[start + 2:start + 14]:
                        print("  " + re.sub(r" \[/.*\]$", "", l)[:150])


def bench_responses(args, results, work):
    """Returns {(kind, mode, mb): MB/s} of the tool (medians). Besides the
    plain rate, the rate without the fixed part of a run (start, port query,
    login, header: a run with a one-line response) shows what the tool's
    receive path does on its own."""
    rates = {}
    for clear in (False, True):
        mode = "clear" if clear else "enciphered"
        with Peer(["--time-limit", "1800"] + (["--clear"] if clear else []), exe=args.peer) as p:
            small = tool_command(args.dhcprc, p, clear, "--noheader", "-e", "status")
            fixed = statistics.median(
                measured_run(small, None, work).wall for _ in range(args.runs))
            results.add("dhcprc run with a one-line response, %s" % mode, [1000 * fixed], "ms")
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
                    timed = [measured_run(command, None, work, args.output)
                             for _ in range(args.runs)]
                    label = "%s %d MB, %s" % (kind, mb, mode)
                    rates[(kind, mode, mb)] = results.add(
                        "dhcprc MB/s, " + label, [got / r.wall / MB for r in timed], "MB/s")
                    results.add("dhcprc MB/s without the fixed part, " + label,
                                [got / max(r.wall - fixed, 1e-9) / MB for r in timed], "MB/s")
                    results.add("dhcprc peak RSS, " + label,
                                [r.rss_kb / 1024 for r in timed], "MiB", "< 16",
                                memory_verdict(timed))
    return rates


def bench_client(args, results, work, tool_rates):
    """Runs the receive-path benchmark and compares the tool's large-response
    rates with its rates for the same kind of response and connection."""
    path = os.path.join(work, "client_bench.json")
    done = subprocess.run([args.client_bench, "--benchmark_color=false",
                           "--benchmark_repetitions=%d" % args.client_bench_repetitions,
                           "--benchmark_out=" + path, "--benchmark_out_format=json"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=3600)
    # Its own summary, without the colours its reporter writes even to a pipe.
    print(re.sub(r"\x1b\[[0-9;]*m", "", done.stdout.decode(errors="replace")), end="",
          flush=True)
    if done.returncode != 0:
        raise BenchError("%s exited with %d" % (args.client_bench, done.returncode))
    with open(path) as f:
        data = json.load(f)
    rates = collections.OrderedDict()  # name -> the rate of every repetition
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or "bytes_per_second" not in b:
            continue
        name = b.get("run_name", b["name"]).split("/min_time")[0]
        rates.setdefault(name, []).append(b["bytes_per_second"])

    # The tool against every size of the same kind of response and
    # connection: a rate that falls with the size shows as a share far above 1.
    shares = []
    for name, values in rates.items():
        rate = results.add("receive-path bench MB/s, " + name, [v / MB for v in values], "MB/s")
        lower = name.lower()
        kind = "huge" if "huge" in lower else "bulk" if "typical" in lower else None
        mode = "clear" if "clear" in lower else "enciphered"
        tool = tool_rates.get((kind, mode, args.big_mb))
        if tool is not None:
            shares.append(("dhcprc %s %d MB %s / %s (medians)" % (kind, args.big_mb, mode, name),
                           tool / rate))
    for figure, share in shares:
        results.add(figure, [share], "x", ">= 0.70",
                    "ok" if share >= RATE_SHARE_GOAL else "MISSED")


def print_table(results):
    width = max(len(r[0]) for r in results.rows)
    line = "%-*s %9s %9s %9s %-5s  %-8s %s"
    print()
    print(line % (width, "figure", "median", "min", "max", "unit", "goal", "verdict"))
    print("-" * (width + 66))
    for figure, values, unit, goal, verdict in results.rows:
        many = len(values) > 1
        print(line % (width, figure, fmt(statistics.median(values), unit),
                      fmt(min(values), unit) if many else "",
                      fmt(max(values), unit) if many else "",
                      unit, goal, verdict))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dhcprc", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--client-bench")
    parser.add_argument("--sequences", type=int, default=20000)
    parser.add_argument("--big-mb", type=int, default=100)
    parser.add_argument("--small-mb", type=int, default=10)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", help="scratch folder (default: a new temporary one)")
    parser.add_argument("--profile-sequences", type=int, default=2000)
    parser.add_argument("--client-bench-repetitions", type=int, default=3)
    parser.add_argument("--output", choices=("null", "file", "pipe"), default="null",
                        help="where the large responses are written (default /dev/null)")
    parser.add_argument("--only", choices=("sequences", "profile", "responses", "client"),
                        action="append", help="run only these parts (repeatable)")
    args = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit("tool_bench: %s is missing; install Debian's 'time' package" % TIME)
    parts = args.only or ["sequences", "profile", "responses", "client"]
    work = args.work or tempfile.mkdtemp(prefix="tool_bench_")
    os.makedirs(work, exist_ok=True)
    try:
        return run_parts(args, parts, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def run_parts(args, parts, work):
    results = Results()
    failures = []
    tool_rates = {}
    try:
        if "sequences" in parts:
            print("sequences: %d on standard input, %d runs each ..." % (args.sequences, args.runs),
                  flush=True)
            bench_sequences(args, results, work)
        if "profile" in parts:
            print("profile: %d sequences under callgrind ..." % args.profile_sequences, flush=True)
            bench_profile(args, results, work)
        if "responses" in parts:
            print("responses: %d MB and %d MB, %d runs each, output to %s ..." % (
                args.big_mb, args.small_mb, args.runs,
                {"null": "/dev/null", "file": "a file", "pipe": "a pipe"}[args.output]),
                flush=True)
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
