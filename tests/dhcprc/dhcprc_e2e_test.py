"""End-to-end tests: the real dhcprc binary as a process against the test
console peer on loopback, checking standard output bytes, standard error text
and exit codes.

Run by CTest with DHCPRC_EXE and TERN_PEER_EXE set; standard library only.
"""

import contextlib
import errno
import fcntl
import os
import pty
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
from peer import Peer  # noqa: E402

DHCPRC = os.environ.get("DHCPRC_EXE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "apps", "util", "dhcprc",
    "dhcprc")
HEADER = b"Welcome to the test console peer.\n\n"
LOGIN = ["-u", "admin", "-p", "secret"]
RUN_LIMIT = 20
# Runs a command as PID 1 of a PID namespace of its own (its docstring says how).
AS_PID1 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "as_pid1.py")


def ack(message):
    return b"code=ack\nmessage=" + message + b"\n\n"


def run(args, stdin=b"", exe=DHCPRC, timeout=RUN_LIMIT):
    """Runs the tool; returns (exit code, stdout bytes, stderr text)."""
    done = subprocess.run([exe] + [str(a) for a in args], input=stdin, capture_output=True,
                          timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def read_stdout_until(process, marker, limit=10):
    """Reads the process's standard output pipe until it holds `marker`."""
    data = b""
    deadline = time.monotonic() + limit
    while marker not in data and time.monotonic() < deadline:
        if select.select([process.stdout], [], [], 0.5)[0]:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            data += chunk
    return data


class ClearConsole:
    """A clear console of the test's own on loopback, for the cases that must
    see which commands arrived and when: it answers one port query with its
    TCP port and ",clear", sends the header, records each command and answers
    it with an ack once `release` is set."""

    def __init__(self, udp_port=0):
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self.udp.bind(("127.0.0.1", udp_port))
            self.tcp.bind(("127.0.0.1", 0))
            self.tcp.listen(1)
        except OSError:
            self.close()
            raise
        self.udp_port = self.udp.getsockname()[1]
        self.query = None
        self.commands = []
        self.received = threading.Event()
        self.release = threading.Event()
        self.release.set()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        try:
            self.udp.settimeout(RUN_LIMIT)
            self.query, sender = self.udp.recvfrom(100)
            self.udp.sendto(b"%d,clear" % self.tcp.getsockname()[1], sender)
            self.tcp.settimeout(RUN_LIMIT)
            connection = self.tcp.accept()[0]
            with connection:
                connection.sendall(HEADER)
                pending = b""
                while True:
                    chunk = connection.recv(4096)
                    if not chunk:
                        return
                    pending += chunk
                    while b"\n\n" in pending:
                        command, pending = pending.split(b"\n\n", 1)
                        self.commands.append(command)
                        self.received.set()
                        self.release.wait(RUN_LIMIT)
                        connection.sendall(ack(command.replace(b"\n", b"\\n")))
        except OSError:
            return

    def close(self):
        self.release.set()
        self.udp.close()
        self.tcp.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


@contextlib.contextmanager
def logged_in_and_waiting(args, first_input):
    """The tool as a process that has logged in, sent `first_input` (a
    command, or a password and a command) from standard input, printed the
    acknowledgement of "first" and now waits for more input; ended and
    reaped on the way out. Yields the process."""
    process = subprocess.Popen([DHCPRC] + [str(a) for a in args], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        process.stdin.write(first_input)
        process.stdin.flush()
        if ack(b"first") not in read_stdout_until(process, ack(b"first")):
            raise AssertionError("no answer to the first command")
        yield process
        process.stdin.close()
        if process.wait(RUN_LIMIT) != 0:
            raise AssertionError("the run ended with exit code %d" % process.returncode)
    finally:
        process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            stream.close()


@contextlib.contextmanager
def reaped(process):
    """Yields the process; on the way out kills it if it still runs, waits for
    it and reads and closes its pipes."""
    try:
        yield process
    finally:
        process.kill()
        process.communicate()


def closing_descriptors(*fds):
    """A preexec_fn that starts the tool with the given descriptors closed."""
    def close():
        for fd in fds:
            os.close(fd)
    return close


class ToolUnderOtherNames(unittest.TestCase):
    """The executable's name picks the server profile."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="dhcprc_names_")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def named(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.lexists(path):
            os.symlink(os.path.abspath(DHCPRC), path)
        return path

    def help_text(self, app_name):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "expected_usage.txt"), "rb") as f:
            usage = f.read()
        name = app_name.encode()
        return (b"Command line utility for the " + name + b" server, version 3.2 build sha ",
                b"\nCopyright (c) the dhcprc authors.\n\n"
                b"Use this program to communicate with a " + name + b" server.\n\n"
                b"Command line arguments:\n" + usage + b"\n"
                b"This program can be run interactively or in batch mode using stdin/stdout.\n\n"
                b"Press [ENTER] on a new line to send the command sequence when running in "
                b"interactive mode.\n\n"
                b"Refer to the server's documentation for a list of commands recognized by " +
                name + b".\n\n")

    def test_help_under_every_profile_name(self):
        for name, app_name in [("dhcprc", "Corvid DHCP"), ("tftprc", "Corvid TFTP"),
                               ("todrc", "Corvid TOD"), ("syslogrc", "Corvid Syslog"),
                               ("snmprc", "Corvid SNMP"), ("DHCPRC.EXE", "Corvid DHCP"),
                               ("client", "")]:
            with self.subTest(name=name):
                # Help wins over everything else that parses, before any network use.
                code, out, err = run(["--help", "-e", "x", "--server", "192.0.2.1"],
                                     exe=self.named(name))
                self.assertEqual((code, err), (0, ""))
                head, tail = self.help_text(app_name)
                self.assertTrue(out.startswith(head), out)
                sha_line, rest = out[len(head):].split(b"\n", 1)
                self.assertRegex(sha_line.decode(), r"^([0-9a-f]{7,}|unknown)$")
                self.assertEqual(b"\n" + rest, tail)

    def test_build_makes_the_profile_links(self):
        build_dir = os.path.dirname(os.path.abspath(DHCPRC))
        for name in ["tftprc", "todrc", "syslogrc", "snmprc"]:
            with self.subTest(name=name):
                link = os.path.join(build_dir, name)
                self.assertTrue(os.path.islink(link))
                self.assertEqual(os.readlink(link), "dhcprc")

    def test_unrecognised_name_uses_the_port_option_over_ipv6(self):
        with Peer(["--bind", "::1"]) as peer:
            code, out, err = run(["::1", "--port", peer.udp_port, "-e", "v6"] + LOGIN,
                                 exe=self.named("client"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + ack(b"v6"))

    def test_profile_port_replaces_the_port_option(self):
        # Under the DHCP name the query goes to port 67 whatever --port says;
        # nothing answers there, so the silent-server failure names the service.
        with Peer([]) as peer:
            code, out, err = run(["127.0.0.1", "--port", peer.udp_port, "-t", "1", "-e", "x"] +
                                 LOGIN, exe=self.named("dhcprc"))
        self.assertEqual(code, 1)
        self.assertEqual(err, "Cannot connect. (The Corvid DHCP service is not running on the "
                              "remote server.)\n")


class Failures(unittest.TestCase):
    """Every failure: its text on standard error and exit code 1."""

    def test_parse_errors_and_bad_numbers_fail_before_any_network_use(self):
        cases = [
            (["-e"], "Error parsing command line arguments. "
                     "(Missing argument for parameter '-e'.)\n"),
            (["--timeout", "abc", "-e", "x"], "Cannot deserialize number 'abc' from text.\n"),
            (["--timeout", "5000000000", "-e", "x"],
             "Cannot deserialize number from text. (Value '5000000000' overflows 32 bits.)\n"),
            (["-t", "-1", "-e", "x"],
             "Cannot deserialize number from text. (Invalid format '-1' appears signed.)\n"),
        ]
        # The server named is a socket of the test's own: a port query would
        # arrive there. (A clock would say the same only on an idle machine.)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as server:
            server.bind(("127.0.0.1", 0))
            named = "127.0.0.1:%d" % server.getsockname()[1]
            for args, expected in cases:
                with self.subTest(args=args):
                    code, out, err = run([named] + args)
                    self.assertEqual(code, 1)
                    self.assertEqual(out, b"")
                    self.assertEqual(err, expected)
                    self.assertEqual(select.select([server], [], [], 0.2)[0], [])

    def test_missing_command_file(self):
        # The file is opened even when "execute" makes it unnecessary.
        code, out, err = run(["-f", "/nonexistent/commands.txt", "-e", "x"])
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "Cannot open input file '/nonexistent/commands.txt'. "
                              "(No such file or directory).\n")

    def test_silent_server(self):
        with Peer(["--silent"]) as peer:
            start = time.monotonic()
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-t", "1", "-e", "x"] + LOGIN)
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "Cannot connect. (The Corvid DHCP service is not running on the "
                              "remote server.)\n")
        self.assertLess(time.monotonic() - start, 10)

    def test_longest_timeout_still_waits(self):
        # 4294967295 seconds does not fit the client's signed count: it must
        # become a long wait, not an expired one.
        with Peer(["--silent"]) as peer:
            process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-t",
                                        "4294967295", "-e", "x"] + LOGIN,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                with self.assertRaises(subprocess.TimeoutExpired):
                    process.wait(1.5)
            finally:
                process.kill()
                process.communicate()

    def test_refused_tcp_connect(self):
        with Peer(["--refuse"]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-e", "x"] + LOGIN)
        self.assertEqual((code, out), (1, b""))
        self.assertIn("Connection refused", err)
        self.assertTrue(err.endswith(")\n"), err)

    def test_wrong_password(self):
        with Peer([]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-e", "x", "-u", "admin",
                                  "-p", "wrong"])
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "Failed to login to remote server '127.0.0.1:%d'. "
                              "(The password is incorrect.)\n" % peer.tcp_port)

    def test_bad_escape_in_execute(self):
        with Peer([]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-e", "first", "-e", "x\\x4",
                                  "-e", "never"] + LOGIN)
        self.assertEqual(code, 1)
        self.assertEqual(out, HEADER + ack(b"first"))
        self.assertEqual(err, "Cannot process control characters in text 'x\\x4'. "
                              "(Insufficient digits for a hex escape sequence.)\n")

    def test_close_mid_response_prints_what_arrived(self):
        with Peer(["--close-after", "5000"]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-e", "bulk 100000",
                                  "-e", "never"] + LOGIN)
        self.assertEqual(code, 1)
        self.assertEqual(err, "Connection closed by server. (Reason unknown.)\n")
        self.assertTrue(out.startswith(HEADER + b"code=ack\n"), out[:200])
        self.assertGreater(len(out), len(HEADER) + 4000)
        self.assertLessEqual(len(out), len(HEADER) + 5000)


    def test_error_text_follows_the_output_it_comes_after(self):
        # Both streams into one pipe, as with 2>&1: the part of the response
        # that arrived comes first, then the error. When the output cannot be
        # written either, that is told after the error that ended the run.
        reset = "Failed to read from a socket. (Connection reset by peer)\n"
        with Peer([]) as peer:
            _, whole, _ = run(["127.0.0.1:%d" % peer.udp_port, "-e", "bulk 2000"] + LOGIN)
        with Peer(["--reset-after", "1000", "--sessions", "2"]) as peer:
            server = "127.0.0.1:%d" % peer.udp_port
            done = subprocess.run([DHCPRC, server, "-e", "bulk 2000"] + LOGIN,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=RUN_LIMIT)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stdout, whole[:len(HEADER) + 1000] + reset.encode())
            with open("/dev/full", "wb") as full:
                done = subprocess.run([DHCPRC, server, "-e", "bulk 2000", "--noheader"] + LOGIN,
                                      stdout=full, stderr=subprocess.PIPE, timeout=RUN_LIMIT)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr.decode(), reset + "Cannot write to standard output. "
                                                         "(No space left on device)\n")

class LongWaitLimits(unittest.TestCase):
    """A wait limit longer than one socket wait can take is still the limit."""

    def test_limit_past_the_longest_single_wait_outlasts_a_slow_server(self):
        # 4294968 s in milliseconds wraps to 704 in 32 bits: a wait handed
        # over whole would give up within a second.
        for pause in (["--reply-delay", "2000"], ["--login-pause", "2500"]):
            with self.subTest(pause=pause):
                with Peer(pause) as peer:
                    code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-t", "4294968",
                                          "-e", "x"] + LOGIN)
                    self.assertIn("as asked", peer.log())
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, HEADER + ack(b"x"))


class Sessions(unittest.TestCase):
    """Command sequences from options, files and standard input."""

    def setUp(self):
        self.peer = Peer([])
        self.server = "127.0.0.1:%d" % self.peer.udp_port

    def tearDown(self):
        self.peer.stop()

    def test_execute_values_in_order_with_escapes(self):
        # \t is no escape of its own: it stands for a plain t.
        code, out, err = run([self.server, "-e", "one", "--execute", "two\\x09and\\nthree\\t",
                              "-e", "\\x41\\\\"] + LOGIN)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + ack(b"one") + ack(b"two\\tand\\nthreet") + ack(b"A\\\\"))

    def test_debug_on_a_nak(self):
        code, out, err = run([self.server, "-e", "nak it\\x09broke", "--debug"] + LOGIN)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + b"code=nak\nmessage=it\tbroke\n\n"
                         b"Failed: nak it\\x09broke\nResponse: it\tbroke\n")
        # Without --debug only the response itself is shown.
        code, out, err = run([self.server, "-e", "nak it", "--noheader"] + LOGIN)
        self.assertEqual((code, out, err), (0, b"code=nak\nmessage=it\n\n", ""))

    def test_direct_connect_skips_the_port_query(self):
        code, out, err = run(["--direct", "127.0.0.1:%d" % self.peer.tcp_port, "-e", "hi"] +
                             LOGIN)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + ack(b"hi"))
        self.assertNotIn("port query", self.peer.log())

    def test_command_file(self):
        with tempfile.NamedTemporaryFile("wb", suffix=".cmd", delete=False) as f:
            f.write(b"# comment\n  a\nb\n\n\n; not a comment\n-\n\nlast")
        try:
            code, out, err = run([self.server, "-f", f.name, "--noheader"] + LOGIN,
                                 stdin=b"never read\n")
        finally:
            os.unlink(f.name)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, ack(b"a\\nb") + ack(b"; not a comment\\n-") + ack(b"last"))

    def test_standard_input(self):
        stdin = b"# comment\nfirst\n  second\n\n; other comment\nthird\n-\nlast without line feed"
        code, out, err = run([self.server, "--noheader"] + LOGIN, stdin=stdin)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, ack(b"first\\n  second") + ack(b"third") +
                         ack(b"last without line feed"))

    def test_clear_console_needs_no_login(self):
        clear = Peer(["--clear"])
        try:
            code, out, err = run(["127.0.0.1:%d" % clear.udp_port, "-e", "plain"],
                                 stdin=b"")
        finally:
            clear.stop()
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + ack(b"plain"))


class Ipv6(unittest.TestCase):
    def test_bracketed_address_with_port(self):
        with Peer(["--bind", "::1"]) as peer:
            code, out, err = run(["[::1]:%d" % peer.udp_port, "-e", "six"] + LOGIN)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, HEADER + ack(b"six"))


class PasswordPrompt(unittest.TestCase):
    """The prompt on a terminal: echo off while typing, mode restored after."""

    def test_prompt_hides_the_password_and_restores_the_terminal(self):
        with Peer([]) as peer:
            master, slave = pty.openpty()
            try:
                before = termios.tcgetattr(slave)
                self.assertTrue(before[3] & termios.ECHO)
                with reaped(subprocess.Popen(
                        [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e", "who"],
                        stdin=slave, stdout=slave, stderr=subprocess.PIPE)) as process:
                    seen = self.read_until(master, b"password:")
                    self.assertTrue(seen.endswith(b"password:"), seen)
                    # The prompt is shown: the terminal must not echo what is typed now.
                    deadline = time.monotonic() + 5
                    while termios.tcgetattr(slave)[3] & termios.ECHO and \
                            time.monotonic() < deadline:
                        time.sleep(0.01)
                    self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO)
                    os.write(master, b"secret\n")
                    self.assertEqual(process.wait(RUN_LIMIT), 0, process.stderr.read())
                rest = self.read_until(master, None)
                self.assertNotIn(b"secret", seen + rest)
                self.assertIn(b"message=who", rest)
                self.assertEqual(termios.tcgetattr(slave), before)
            finally:
                os.close(master)
                os.close(slave)

    def test_echo_is_off_before_the_prompt_shows(self):
        # An expect-style script types the password the moment "password:"
        # shows. Every terminal call of the tool is slowed by strace, so that
        # a prompt shown before the echo goes off would leave the echo on for
        # a second or more: the mode seen on the prompt's arrival tells.
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("strace is not installed")
        # The delay is made only where ioctl is traced; the trace itself goes
        # nowhere.
        slowed = [strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
                  "inject=ioctl:delay_enter=300000"]
        probe = subprocess.run(slowed + ["true"], capture_output=True, timeout=RUN_LIMIT)
        if probe.returncode != 0:
            self.skipTest("strace cannot trace here: %s" %
                          probe.stderr.decode(errors="replace").strip())
        # The sanitizer build's leak check cannot run under ptrace; the other
        # runs make it.
        options = os.environ.get("ASAN_OPTIONS")
        env = dict(os.environ, ASAN_OPTIONS=(options + ":" if options else "") + "detect_leaks=0")
        with Peer([]) as peer:
            master, slave = pty.openpty()
            try:
                before = termios.tcgetattr(slave)
                with reaped(subprocess.Popen(
                        slowed + [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e",
                                  "who"],
                        stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env)) as process:
                    seen = self.read_until(master, b"password:")
                    echo_at_prompt = bool(termios.tcgetattr(master)[3] & termios.ECHO)
                    os.write(master, b"secret\n")
                    self.assertEqual(process.wait(RUN_LIMIT), 0, process.stderr.read())
                screen = seen + self.read_until(master, None)
                self.assertTrue(seen.endswith(b"password:"), seen)
                shown = b"secret" in screen
                self.assertEqual({"echo on at the prompt": echo_at_prompt, "password shown": shown},
                                 {"echo on at the prompt": False, "password shown": False}, screen)
                self.assertIn(b"message=who", screen)
                self.assertEqual(termios.tcgetattr(slave), before)
            finally:
                os.close(master)
                os.close(slave)

    @contextlib.contextmanager
    def interactive_shell(self):
        """An interactive bash in a pseudo-terminal, with line editing on as a
        user has it; yields (the terminal's master side, bash's pid). Ends
        the shell, and whatever it still runs, on the way out."""
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        pid, master = pty.fork()
        if pid == 0:
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                       dict(os.environ, PS1="$ ", TERM="dumb"))
        try:
            self.read_until(master, b"$ ", contains=True)
            yield master, pid
        finally:
            for child in self.children(pid):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(child, signal.SIGKILL)
            with contextlib.suppress(OSError):
                os.write(master, b"\x15exit\r")
            self.read_until(master, None)
            os.close(master)
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)

    @staticmethod
    def children(pid):
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                return [int(child) for child in f.read().split()]
        except OSError:
            return []

    def started_tool(self, shell_pid, limit=5):
        """The pid of the one command the shell runs."""
        deadline = time.monotonic() + limit
        while not self.children(shell_pid) and time.monotonic() < deadline:
            time.sleep(0.01)
        children = self.children(shell_pid)
        self.assertEqual(len(children), 1, children)
        return children[0]

    def at_the_prompt(self, master, shell, wrapper, peer, commands=b" -e who"):
        """Types the tool's command line (after `wrapper`; `commands` are its
        last options) at the shell and waits until it prompts with the echo
        off; answers the tool's pid."""
        os.write(master, b"%s%s 127.0.0.1:%d -u admin%s\r" %
                 (wrapper, DHCPRC.encode(), peer.udp_port, commands))
        self.assertIn(b"password:", self.read_until(master, b"password:", contains=True))
        tool = self.started_tool(shell)
        self.wait_for_echo(master, False)
        return tool

    @staticmethod
    def wait_for_state(pid, states, limit=5):
        """Waits until the process's state (from /proc/PID/stat; gone counts as
        "X") is one of `states`; answers the last state seen."""
        deadline = time.monotonic() + limit
        while True:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                state = "X"
            if state in states or time.monotonic() >= deadline:
                return state
            time.sleep(0.01)

    def test_stopped_and_continued_at_the_prompt_the_password_stays_hidden(self):
        # As a user types it in an interactive bash: Ctrl-Z at the prompt,
        # "fg", then the password. The shell gives the terminal its echo back
        # while the job is stopped; once continued, the tool must silence it
        # again before the password is read.
        with Peer([]) as peer, self.interactive_shell() as (master, shell):
            self.at_the_prompt(master, shell, b"", peer)
            self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO)
            os.write(master, b"\x1a")
            stopped = self.read_until(master, b"$ ", contains=True)
            self.assertIn(b"Stopped", stopped)
            self.fg_then_the_password(master)

    def test_started_in_the_background_the_prompt_waits_for_the_foreground(self):
        # "&" hands the terminal back to the shell's line editor, whose mode
        # (no echo, no line buffering, CR not turned into LF) is not the one
        # to silence and put back: the tool waits, stopped, for "fg", and
        # shows the prompt only then, with the echo off, when what is typed
        # reaches it rather than the shell. With SIGTTOU ignored or blocked
        # it cannot be stopped there; it must not spin, and stops at its read
        # instead (SIGTTIN), after the prompt.
        for wrapper, prompt_before_fg in [(b"", False), (b"env --ignore-signal=TTOU ", True),
                                          (b"env --block-signal=TTOU ", True)]:
            with self.subTest(wrapper=wrapper), Peer([]) as peer, \
                    self.interactive_shell() as (master, shell):
                os.write(master, b"%s%s 127.0.0.1:%d -u admin &\r" %
                         (wrapper, DHCPRC.encode(), peer.udp_port))
                tool = self.started_tool(shell)
                self.assertEqual(self.wait_for_state(tool, "T"), "T")
                in_background = self.read_until(master, None)
                self.assertEqual(b"password:" in in_background, prompt_before_fg, in_background)
                os.write(master, b"fg\r")
                if prompt_before_fg:
                    self.read_until(master, b"-u admin", contains=True)
                    self.wait_for_echo(master, False)
                else:
                    prompt = self.read_until(master, b"password:", contains=True)
                    self.assertIn(b"password:", prompt)
                    self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO)
                # The Enter key sends a CR, which only the shell's own mode
                # turns into the line end.
                os.write(master, b"secret\r")
                logged_in = self.read_until(master, HEADER.rstrip(), contains=True)
                self.assertIn(HEADER.rstrip(), logged_in)
                self.wait_for_echo(master, True)
                os.write(master, b"who\r\r")
                answered = self.read_until(master, b"message=who", contains=True)
                self.assertIn(b"who\r\n", answered.split(b"code=ack")[0])
                self.assertIn(b"message=who", answered)
                # Ctrl-D on an empty line ends the input, and the shell goes on.
                os.write(master, b"\x04")
                self.read_until(master, b"$ ", contains=True)
                self.assertEqual(self.wait_for_state(tool, "ZX"), "X")
                os.write(master, b"echo status=$?\r")
                self.assertIn(b"status=0", self.read_until(master, b"status=0", contains=True))
                self.assertNotIn(b"secret", logged_in + answered)

    def test_ending_in_the_background_leaves_the_shells_terminal_mode(self):
        # Ctrl-Z at the prompt, "bg" (the tool stops again at its read), and
        # while the user edits the next command line the tool is ended from
        # elsewhere: the line editor's mode must stay as it is.
        with Peer([]) as peer, self.interactive_shell() as (master, shell):
            tool = self.at_the_prompt(master, shell, b"", peer)
            os.write(master, b"\x1a")
            self.read_until(master, b"$ ", contains=True)
            os.write(master, b"bg\r")
            self.read_until(master, b"$ ", contains=True)
            self.assertEqual(self.wait_for_state(tool, "T"), "T")
            os.write(master, b"echo partly typ")
            self.read_until(master, b"partly typ", contains=True)
            editing = termios.tcgetattr(master)[3]
            os.kill(tool, signal.SIGTERM)
            os.kill(tool, signal.SIGCONT)
            self.assertIn(self.wait_for_state(tool, "ZX"), "ZX")
            self.assertEqual(termios.tcgetattr(master)[3], editing)

    def fg_then_the_password(self, master):
        """Brings the stopped tool back with "fg" and types the password once
        the echo is off: the password must not be shown, and the command is
        answered."""
        os.write(master, b"fg\r")
        self.read_until(master, b"-e who", contains=True)
        self.wait_for_echo(master, False)
        self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO)
        os.write(master, b"secret\r")
        after_fg = self.read_until(master, b"$ ", contains=True, limit=RUN_LIMIT)
        self.assertIn(b"message=who", after_fg)
        self.assertNotIn(b"secret", after_fg)

    def test_typed_part_of_the_password_is_discarded_when_a_signal_ends_or_stops_the_tool(self):
        # Part of the password is typed, then the tool is ended or stopped by
        # a signal from outside (kill, timeout), for which the terminal driver
        # discards nothing, as it does for Ctrl-C and Ctrl-Z. Left in the
        # terminal, it would be read by the shell's line editor, shown on its
        # command line and run by Enter. The shell is held while the terminal
        # is read as that editor reads it, in non-canonical mode: nothing
        # typed may come.
        for number, state in ((signal.SIGTERM, "ZX"), (signal.SIGTSTP, "T")):
            with self.subTest(number.name), Peer([]) as peer, \
                    self.interactive_shell() as (master, shell):
                tool = self.at_the_prompt(master, shell, b"", peer)
                os.write(master, b"sec")
                os.kill(shell, signal.SIGSTOP)
                self.assertEqual(self.wait_for_state(shell, "T"), "T")
                os.kill(tool, number)
                self.assertIn(self.wait_for_state(tool, state), state)
                left = self.unread_input(os.readlink("/proc/%d/fd/0" % shell))
                os.kill(shell, signal.SIGCONT)
                self.assertEqual(left, b"")
                if number == signal.SIGTSTP:
                    self.assertIn(b"Stopped", self.read_until(master, b"$ ", contains=True))
                    self.fg_then_the_password(master)
                else:
                    self.read_until(master, b"$ ", contains=True)
                    os.write(master, b"echo status=$?\r")
                    self.assertIn(b"status=143",
                                  self.read_until(master, b"status=143", contains=True))

    @staticmethod
    def unread_input(terminal):
        """What the terminal holds that nobody has read, line or not, read as a
        line editor reads it (non-canonical); its mode is left as it was."""
        fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
        try:
            mode = termios.tcgetattr(fd)
            raw = list(mode)
            raw[3] &= ~termios.ICANON
            raw[6] = list(mode[6])
            raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
            termios.tcsetattr(fd, termios.TCSANOW, raw)
            try:
                return os.read(fd, 4096)
            finally:
                termios.tcsetattr(fd, termios.TCSANOW, mode)
        finally:
            os.close(fd)

    def test_commands_typed_ahead_of_the_prompt_ending_are_sent(self):
        # The normal way out keeps what was typed after the password's line:
        # the password, a command and the end of input typed at once.
        with Peer([]) as peer, self.interactive_shell() as (master, shell):
            self.at_the_prompt(master, shell, b"", peer, commands=b"")
            os.write(master, b"secret\rwho\r\r\x04")
            answered = self.read_until(master, b"$ ", contains=True, limit=RUN_LIMIT)
            self.assertIn(b"message=who", answered)
            self.assertNotIn(b"secret", answered)
            os.write(master, b"echo status=$?\r")
            self.assertIn(b"status=0", self.read_until(master, b"status=0", contains=True))

    def test_sigcont_inherited_as_ignored_still_silences_after_a_stop(self):
        # A wrapper that ignores SIGCONT, and a SIGSTOP that no handler sees:
        # after "fg" the echo must be off again before the password is typed.
        with Peer([]) as peer, self.interactive_shell() as (master, shell):
            tool = self.at_the_prompt(master, shell, b"env --ignore-signal=CONT ", peer)
            os.kill(tool, signal.SIGSTOP)
            self.assertIn(b"Stopped", self.read_until(master, b"$ ", contains=True))
            self.fg_then_the_password(master)

    @staticmethod
    def voluntary_sleeps(pid):
        """How often the process went to sleep of its own accord so far."""
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
        raise AssertionError("no context switch count for %d" % pid)

    @staticmethod
    def cpu_seconds(pid):
        """The user and system CPU time the process has used so far."""
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def test_ctrl_z_as_its_own_session_leader_keeps_the_echo_off(self):
        # Started as the leader of a terminal session of its own (as ssh -t,
        # tmux or script start a command), the tool is in an orphaned process
        # group: the kernel throws away the stop that Ctrl-Z asks for, and no
        # SIGCONT follows. The tool stays at the prompt with the echo off.
        def lead_the_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        with Peer([]) as peer:
            master, slave = pty.openpty()
            try:
                before = termios.tcgetattr(slave)
                process = subprocess.Popen(
                    [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e", "who"],
                    stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                    preexec_fn=lead_the_terminal)
                try:
                    seen = self.read_until(master, b"password:")
                    self.assertTrue(seen.endswith(b"password:"), seen)
                    self.wait_for_echo(master, False)
                    self.assertEqual(os.tcgetpgrp(master), process.pid)
                    self.assertEqual(self.wait_for_state(process.pid, "S"), "S")
                    slept = self.voluntary_sleeps(process.pid)
                    os.write(master, b"\x1a")
                    # Ctrl-Z is handled once the tool sleeps in its read again.
                    deadline = time.monotonic() + 5
                    while (self.voluntary_sleeps(process.pid) == slept or
                           self.wait_for_state(process.pid, "S", limit=0) != "S") and \
                            time.monotonic() < deadline:
                        time.sleep(0.01)
                    self.assertGreater(self.voluntary_sleeps(process.pid), slept)
                    self.wait_for_echo(master, False)
                    self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO)
                    os.write(master, b"secret\r")
                    self.assertEqual(process.wait(RUN_LIMIT), 0)
                finally:
                    process.kill()
                    process.wait()
                rest = self.read_until(master, None)
                self.assertIn(b"message=who", rest)
                self.assertNotIn(b"secret", seen + rest)
                self.assertEqual(termios.tcgetattr(slave), before)
            finally:
                os.close(master)
                os.close(slave)

    def test_sigcont_inherited_as_blocked_still_silences_after_a_stop(self):
        # A wrapper that blocks SIGCONT: after Ctrl-Z, or a SIGSTOP that no
        # handler sees, and "fg" the echo must be off again before the
        # password is typed.
        for stop in ("Ctrl-Z", "SIGSTOP"):
            with self.subTest(stop=stop), Peer([]) as peer, \
                    self.interactive_shell() as (master, shell):
                tool = self.at_the_prompt(master, shell, b"env --block-signal=CONT ", peer)
                if stop == "Ctrl-Z":
                    os.write(master, b"\x1a")
                else:
                    os.kill(tool, signal.SIGSTOP)
                self.assertIn(b"Stopped", self.read_until(master, b"$ ", contains=True))
                self.fg_then_the_password(master)

    def test_nonblocking_input_sent_to_the_background_and_back_keeps_the_password_hidden(self):
        # Standard input left non-blocking by another program: the tool waits
        # for it to be readable. Ctrl-Z, "bg" and "fg" at a user's pace: in
        # the background the tool must stop at its read, so that "fg"
        # continues it and it silences the terminal again; and it must not
        # spin while it waits.
        wrapper = (b"%s -c 'import fcntl, os, sys; "
                   b"fcntl.fcntl(0, fcntl.F_SETFL, fcntl.fcntl(0, fcntl.F_GETFL) | os.O_NONBLOCK); "
                   b"os.execv(sys.argv[1], sys.argv[1:])' " % sys.executable.encode())

        def typed(master, keys, pace):
            for key in keys:
                time.sleep(pace)
                os.write(master, bytes([key]))

        for pace in (0.05, 0.08, 0.12, 0.17, 0.25, 0.35, 0.5, 0.7):
            with self.subTest(pace=pace), Peer([]) as peer, \
                    self.interactive_shell() as (master, shell):
                tool = self.at_the_prompt(master, shell, wrapper, peer)
                waited_from = time.monotonic()
                cpu_before = self.cpu_seconds(tool)
                typed(master, b"\x1a", pace)
                self.assertIn(b"Stopped", self.read_until(master, b"$ ", contains=True))
                typed(master, b"bg\r", pace)
                self.read_until(master, b"$ ", contains=True)
                # It stops at its read in the background at once, as a
                # blocking read does, not only if a key typed at the shell
                # happens to wake it first.
                self.assertEqual(self.wait_for_state(tool, "T"), "T")
                typed(master, b"fg\r", pace)
                self.read_until(master, b"-e who", contains=True)
                self.wait_for_echo(master, False)
                cpu = self.cpu_seconds(tool) - cpu_before
                waited = time.monotonic() - waited_from
                time.sleep(pace)
                os.write(master, b"secret\r")
                after_fg = self.read_until(master, b"$ ", contains=True, limit=RUN_LIMIT)
                self.assertIn(b"message=who", after_fg)
                self.assertNotIn(b"secret", after_fg)
                # It slept rather than spun while it waited (for seconds at
                # the slower paces); a few milliseconds are expected.
                self.assertLess(cpu, 0.2, "CPU seconds in %.1f s of waiting" % waited)

    @staticmethod
    def wait_for_echo(fd, on, limit=5):
        """Waits until the terminal's echo is `on` (the typed text is shown)
        or the limit passes; the caller's next check tells which."""
        deadline = time.monotonic() + limit
        while bool(termios.tcgetattr(fd)[3] & termios.ECHO) != on and \
                time.monotonic() < deadline:
            time.sleep(0.01)

    def test_signal_at_the_prompt_restores_the_terminal(self):
        def defaults():
            # The signals end the process whatever the test runner inherited,
            # and SIGQUIT leaves no core file.
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
                signal.signal(number, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        with Peer([]) as peer:
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
                with self.subTest(signal=number.name):
                    master, slave = pty.openpty()
                    try:
                        before = termios.tcgetattr(slave)
                        process = subprocess.Popen(
                            [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e", "x"],
                            stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            preexec_fn=defaults)
                        try:
                            self.read_until(master, b"password:")
                            deadline = time.monotonic() + 5
                            while (termios.tcgetattr(slave)[3] & termios.ECHO and
                                   time.monotonic() < deadline):
                                time.sleep(0.01)
                            self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO)
                            process.send_signal(number)
                            self.assertEqual(process.wait(RUN_LIMIT), -number)
                        finally:
                            process.kill()
                            process.wait()
                        self.assertEqual(termios.tcgetattr(slave), before)
                    finally:
                        os.close(master)
                        os.close(slave)

    def test_whatever_ends_the_tool_at_the_prompt_puts_the_echo_back(self):
        # The tool leads its terminal's session, as under ssh -t, so no shell
        # is there to mend the mode after it.
        self.end_at_the_prompt(as_pid1=False)

    def test_as_pid1_whatever_ends_the_tool_at_the_prompt_ends_it(self):
        # As the first process of a container started without an init, the
        # tool is PID 1 of its PID namespace, where the kernel drops the
        # default action of every signal it gets: the ending signal it raises
        # once the echo is back on would do nothing, and the read would go
        # on. It must end all the same, with the status a shell shows for a
        # process ended by that signal.
        probe = subprocess.run([sys.executable, AS_PID1, sys.executable, "-c",
                                "import os, sys; sys.exit(os.getpid())"],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=RUN_LIMIT)
        self.assertEqual((probe.returncode, probe.stderr), (1, ""), "not run as PID 1")
        self.end_at_the_prompt(as_pid1=True)

    def end_at_the_prompt(self, as_pid1):
        """Ends the tool at the prompt in each of the table's ways: a signal
        from a user (typed Ctrl-C, or sent), a parent's timer or a resource
        limit once "password:" shows, or a prompt written to a pipe whose
        reader has gone (as under "sh -c 'dhcprc ... | true'"). The tool
        leads its terminal's session, as PID 1 of a PID namespace of its own
        with `as_pid1`. It must end as it was asked to, with the echo back on,
        and a password typed right after must not log in."""
        ending = [signal.SIGPIPE, signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2,
                  signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF,
                  signal.SIGTERM]

        def started(ignore_pipe):
            def start():
                if not as_pid1:
                    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                    for number in ending:
                        signal.signal(number, signal.SIG_DFL)
                    if ignore_pipe:
                        signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            return start

        def command(ignore_pipe):
            tool = [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e", "x"]
            if not as_pid1:
                return tool
            return [sys.executable, AS_PID1] + (["--ignore", "SIGPIPE"] if ignore_pipe
                                                 else []) + tool

        # (row, signal sent or keys typed at the prompt, standard output's
        #  reader gone, SIGPIPE ignored, the signal that ends it, else the
        #  exit code, standard error)
        rows = [(number.name, number, False, False, number, None, "") for number in ending]
        rows += [("Ctrl-C", b"\x03", False, False, signal.SIGINT, None, ""),
                 ("reader gone", None, True, False, signal.SIGPIPE, None, ""),
                 ("reader gone, SIGPIPE ignored", None, True, True, None, 1,
                  "Cannot write to standard output. (Broken pipe)\n")]
        with Peer([]) as peer:
            for row, ended_how, reader_gone, ignore_pipe, ended_by, code, error in rows:
                with self.subTest(row):
                    if ended_by is not None:
                        code = 128 + ended_by if as_pid1 else -ended_by
                    logins = peer.log().count("login accepted")
                    master, slave = pty.openpty()
                    output = slave
                    if reader_gone:
                        read_end, output = os.pipe()
                        os.close(read_end)
                    try:
                        before = termios.tcgetattr(slave)
                        with reaped(subprocess.Popen(
                                command(ignore_pipe), stdin=slave, stdout=output,
                                stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=started(ignore_pipe))) as process:
                            if ended_how is not None:
                                self.read_until(master, b"password:")
                                self.wait_for_echo(master, False)
                                self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO)
                                if isinstance(ended_how, bytes):
                                    os.write(master, ended_how)
                                else:
                                    tool = self.children(process.pid)[0] if as_pid1 else \
                                        process.pid
                                    os.kill(tool, ended_how)
                                os.write(master, b"secret\r")
                            _, err = process.communicate(timeout=RUN_LIMIT)
                        after = termios.tcgetattr(slave)
                        self.assertEqual(
                            (process.returncode, err.decode(), bool(after[3] & termios.ECHO)),
                            (code, error, True))
                        self.assertEqual(after, before)
                        self.assertEqual(peer.log().count("login accepted"), logins)
                    finally:
                        for fd in {master, slave, output}:
                            os.close(fd)

    @staticmethod
    def read_until(fd, marker, limit=10, contains=False):
        """Reads `fd` until what was read ends with `marker` (or holds it,
        with `contains`), until the limit, or with a marker of None until
        nothing more comes."""
        def done(data):
            return marker is not None and (marker in data if contains else data.endswith(marker))

        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and not done(data):
            ready = select.select([fd], [], [], 0.2 if marker is None else 0.5)[0]
            if not ready:
                if marker is None:
                    break
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data


class OutputFailures(unittest.TestCase):
    """Output that cannot be written ends the run; no socket takes a standard
    descriptor."""

    def test_unwritable_output_stops_before_the_next_command(self):
        # The header's flush fails before any command; without a header, the
        # first response's flush fails and the second command is not sent.
        for extra, sent in [([], []), (["--noheader"], [b"a"])]:
            with self.subTest(extra=extra), ClearConsole() as console, \
                    open("/dev/full", "wb") as full:
                done = subprocess.run([DHCPRC, "127.0.0.1:%d" % console.udp_port, "-e", "a",
                                       "-e", "b"] + extra, stdout=full, stderr=subprocess.PIPE,
                                      timeout=RUN_LIMIT)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(),
                                 "Cannot write to standard output. (No space left on device)\n")
                self.assertEqual(console.commands, sent)

    def test_broken_pipe_ends_quietly(self):
        # As under "| head -1": SIGPIPE ends the run, nothing is said.
        with Peer([]) as peer:
            process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-e",
                                        "bulk 100000"] + LOGIN, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            process.stdout.close()
            _, err = process.communicate(timeout=RUN_LIMIT)
        self.assertEqual(process.returncode, -signal.SIGPIPE)
        self.assertEqual(err, b"")

    def test_closed_standard_output_fails_before_the_query(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as server:
            server.bind(("127.0.0.1", 0))
            done = subprocess.run([DHCPRC, "127.0.0.1:%d" % server.getsockname()[1], "-t", "1",
                                   "-e", "x"], stderr=subprocess.PIPE, timeout=RUN_LIMIT,
                                  preexec_fn=closing_descriptors(1))
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr.decode(),
                             "Cannot write to standard output. (Bad file descriptor)\n")
            self.assertEqual(select.select([server], [], [], 0.5)[0], [])

    def test_closed_input_and_error_stay_off_the_sockets(self):
        with ClearConsole() as console:
            console.release.clear()
            process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % console.udp_port, "-e", "x"],
                                       stdout=subprocess.PIPE,
                                       preexec_fn=closing_descriptors(0, 2))
            try:
                # While the tool waits for the response, both of its sockets are open.
                self.assertTrue(console.received.wait(RUN_LIMIT))
                for fd in (0, 2):
                    with self.subTest(fd=fd):
                        path = "/proc/%d/fd/%d" % (process.pid, fd)
                        self.assertEqual(os.readlink(path) if os.path.lexists(path) else "closed",
                                         "/dev/null")
                console.release.set()
                out, _ = process.communicate(timeout=RUN_LIMIT)
            finally:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 0)
        self.assertEqual(out, HEADER + ack(b"x"))


class InputFailures(unittest.TestCase):
    """Command input that cannot be read, ports that do not fit, CR LF."""

    def test_directory_as_command_file_is_refused_before_connecting(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as server:
            server.bind(("127.0.0.1", 0))
            code, out, err = run(["127.0.0.1:%d" % server.getsockname()[1], "-t", "1", "-f",
                                  "/tmp"])
            self.assertEqual((code, out), (1, b""))
            self.assertEqual(err, "Cannot open input file '/tmp'. (Is a directory).\n")
            self.assertEqual(select.select([server], [], [], 0.5)[0], [])

    def test_read_errors_are_failures(self):
        # /proc/self/mem opens, but its first read fails; a directory as
        # standard input fails its first read too.
        directory = os.open("/tmp", os.O_RDONLY | os.O_DIRECTORY)
        try:
            for args, stdin, expected in [
                    (["-f", "/proc/self/mem"], subprocess.DEVNULL,
                     "Cannot read input file '/proc/self/mem'. (Input/output error)\n"),
                    ([], directory, "Cannot read standard input. (Is a directory)\n")]:
                with self.subTest(args=args), Peer([]) as peer:
                    done = subprocess.run([DHCPRC, "127.0.0.1:%d" % peer.udp_port] + args + LOGIN,
                                          stdin=stdin, capture_output=True, timeout=RUN_LIMIT)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stdout, HEADER)
                    self.assertEqual(done.stderr.decode(), expected)
        finally:
            os.close(directory)

    # Standard input's read(2) for the tool: the first gives four bytes of the
    # password line, every later one fails with EIO.
    READ_SHIM = r"""
        #define _GNU_SOURCE
        #include <dlfcn.h>
        #include <errno.h>
        #include <string.h>
        #include <unistd.h>
        ssize_t read(int fd, void* buffer, size_t size) {
          static int calls;
          ssize_t (*next)(int, void*, size_t) =
              (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
          if (fd != 0)
            return next(fd, buffer, size);
          if (calls++ > 0 || size < 4) {
            errno = EIO;
            return -1;
          }
          memcpy(buffer, "secr", 4);
          return 4;
        }
    """

    def test_read_error_inside_the_password_line_is_no_password(self):
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            self.skipTest("no C compiler to build the read(2) shim")
        with tempfile.TemporaryDirectory(prefix="dhcprc_shim_") as folder:
            source = os.path.join(folder, "read_shim.c")
            shim = os.path.join(folder, "read_shim.so")
            with open(source, "w") as f:
                f.write(self.READ_SHIM)
            subprocess.run([compiler, "-shared", "-fPIC", "-o", shim, source, "-ldl"], check=True)
            # The sanitizer build wants its runtime first; the shim only
            # passes calls on to it.
            env = dict(os.environ, LD_PRELOAD=shim, ASAN_OPTIONS="verify_asan_link_order=0")
            with Peer(["--sessions", 1]) as peer:
                done = subprocess.run([DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin"],
                                      stdin=subprocess.PIPE, capture_output=True, env=env,
                                      timeout=RUN_LIMIT)
                # Its session, and so its log, is complete once it has ended.
                self.assertEqual(peer.wait(RUN_LIMIT), 0)
                log = peer.log()
        self.assertEqual(done.stderr.decode(), "Cannot read standard input. (Input/output error)\n")
        self.assertEqual((done.returncode, done.stdout), (1, b"password:\n"))
        # The peer sent its login block and saw the connection end unanswered.
        self.assertIn("login refused: the client sent 0 of 1024 bytes, then closed", log)

    def test_port_above_16_bits_is_refused(self):
        # Under a name without a profile "--port" is the query port; 70000
        # must not become its low 16 bits, 4464, where nothing may arrive.
        name_dir = tempfile.mkdtemp(prefix="dhcprc_port_")
        watch = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            try:
                watch.bind(("127.0.0.1", 70000 - 65536))
            except OSError:
                watch.close()
                watch = None
            client = os.path.join(name_dir, "client")
            os.symlink(os.path.abspath(DHCPRC), client)
            code, out, err = run(["--port", "70000", "-t", "1", "-e", "x"], exe=client)
            self.assertEqual((code, out), (1, b""))
            self.assertEqual(err, "Cannot deserialize number from text. "
                                  "(Value '70000' overflows 16 bits.)\n")
            if watch is not None:
                self.assertEqual(select.select([watch], [], [], 0.2)[0], [])
        finally:
            if watch is not None:
                watch.close()
            shutil.rmtree(name_dir, ignore_errors=True)

    def test_port_written_with_the_server_must_fit_16_bits(self):
        # Cut to 16 bits, 70000 is 4464 and -1 is 65535: watch those ports
        # (where they are free) to see that nothing is sent there.
        watchers = []
        for family, kind, address in [
                (socket.AF_INET, socket.SOCK_DGRAM, ("127.0.0.1", 70000 - 65536)),
                (socket.AF_INET, socket.SOCK_DGRAM, ("127.0.0.1", 65535)),
                (socket.AF_INET, socket.SOCK_STREAM, ("127.0.0.1", 70000 - 65536)),
                (socket.AF_INET6, socket.SOCK_DGRAM, ("::1", 70000 - 65536))]:
            watcher = socket.socket(family, kind)
            try:
                watcher.bind(address)
                if kind == socket.SOCK_STREAM:
                    watcher.listen(1)
                watchers.append(watcher)
            except OSError:
                watcher.close()
        overflow = "Cannot deserialize number from text. (Value '70000' overflows 16 bits.)\n"
        try:
            for args, expected in [
                    (["127.0.0.1:70000"], overflow),
                    (["-d", "127.0.0.1:70000"] + LOGIN, overflow),
                    (["127.0.0.1:-1"], "Cannot deserialize number from text. "
                                       "(Invalid format '-1' appears signed.)\n"),
                    (["[::1]:70000"], overflow),
                    (["127.0.0.1:abc"], "Cannot deserialize number 'abc' from text.\n")]:
                with self.subTest(args=args):
                    code, out, err = run(args + ["-t", "1", "-e", "x"])
                    self.assertEqual((code, out, err), (1, b"", expected))
                    self.assertEqual(select.select(watchers, [], [], 0)[0], [])
        finally:
            for watcher in watchers:
                watcher.close()

        # No port, or port 0, is still the query port of "--port" under a
        # name without a profile.
        name_dir = tempfile.mkdtemp(prefix="dhcprc_port_")
        try:
            client = os.path.join(name_dir, "client")
            os.symlink(os.path.abspath(DHCPRC), client)
            for server in ["127.0.0.1:", "127.0.0.1:0", "127.0.0.1"]:
                with self.subTest(server=server), ClearConsole() as console:
                    code, out, err = run([server, "--port", console.udp_port, "-e", "x"],
                                         exe=client)
                    self.assertEqual((code, out, err), (0, HEADER + ack(b"x"), ""))
                    self.assertEqual(console.query, b"config_port")
        finally:
            shutil.rmtree(name_dir, ignore_errors=True)

    def test_crlf_line_ends(self):
        text = b"a\r\n\r\nb\r\n-\r\n"
        with tempfile.NamedTemporaryFile("wb", suffix=".cmd", delete=False) as f:
            f.write(text)
        try:
            for args, stdin, expected in [(["-f", f.name], b"", [b"a", b"b\n-"]),
                                          ([], text, [b"a", b"b", b""])]:
                with self.subTest(args=args), ClearConsole() as console:
                    code, out, err = run(["127.0.0.1:%d" % console.udp_port, "--noheader"] +
                                         args, stdin=stdin)
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(console.commands, expected)
        finally:
            os.unlink(f.name)


class DefaultRun(unittest.TestCase):
    def test_no_arguments_query_the_profile_port_and_read_standard_input(self):
        try:
            console = ClearConsole(udp_port=67)
        except OSError as e:
            self.skipTest("cannot bind UDP 127.0.0.1:67 (%s)" % e.strerror)
        with console:
            code, out, err = run([], stdin=b"first\nline\n\nsecond\n")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(console.query, b"config_port")
        self.assertEqual(console.commands, [b"first\nline", b"second"])
        self.assertEqual(out, HEADER + ack(b"first\\nline") + ack(b"second"))


class PasswordInProcessList(unittest.TestCase):
    def test_password_argument_is_overwritten(self):
        for form in [["-p", "secret"], ["--pass", "secret"], ["--pass=secret"]]:
            with self.subTest(form=form), Peer([]) as peer, logged_in_and_waiting(
                    ["127.0.0.1:%d" % peer.udp_port, "-u", "admin"] + form,
                    b"first\n\n") as process:
                with open("/proc/%d/cmdline" % process.pid, "rb") as f:
                    cmdline = f.read().split(b"\0")
                # The arguments only: the program's own path may hold any
                # word (a checkout in a folder named after "secret", say).
                self.assertNotIn(b"secret", b" ".join(cmdline[1:]))
                self.assertEqual(cmdline[2:4], [b"-u", b"admin"])


def found_in_memory(pid, pieces):
    """The ones of `pieces` (bytes) that stand anywhere in the process's
    writable memory (heap, stack, data), read through /proc/PID/mem a chunk
    at a time. Mappings over 1 GiB are address space reserved, not data (the
    sanitizer build's shadow memory), and are left out."""
    chunk_size = 1 << 20
    overlap = max(len(piece) for piece in pieces) - 1
    found = set()
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for line in maps:
            fields = line.split()
            start, end = (int(n, 16) for n in fields[0].split("-"))
            if "w" not in fields[1] or end - start > 1 << 30:
                continue
            tail = b""
            for at in range(start, end, chunk_size):
                try:
                    mem.seek(at)
                    data = tail + mem.read(min(chunk_size, end - at))
                except OSError:
                    break  # e.g. [vvar]: not readable this way
                found.update(piece for piece in pieces if piece in data)
                tail = data[-overlap:]
    return found


class TypedPassword(unittest.TestCase):
    """A password read from standard input: its line end. And no copy of a
    password, typed or given on the command line, left in the tool's memory
    once it has logged in."""

    def test_password_line_may_end_in_crlf(self):
        with Peer([]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port, "-u", "admin", "--noheader"],
                                 stdin=b"secret\r\nrelease 192.0.2.12\r\n")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, b"password:\n" + ack(b"release 192.0.2.12"))

    def test_no_copy_of_the_password_outlives_the_login(self):
        # Random hex, so that nothing but the way it was given can have put a
        # password into the tool's memory. 13 bytes fit in a string's inline
        # room; 42 and 54 outgrow it twice.
        rows = [("typed", 54), ("-p", 13), ("-p", 42), ("--pass=", 42)]
        # The command is still in the input buffer once it has been read: it
        # shows that the scan sees what the tool holds.
        command = b"first\n\n"
        for form, length in rows:
            password = os.urandom(length).hex()[:length]
            args, typed_input = {
                # One write: the typed password and the command share a read.
                "typed": ([], password.encode() + b"\n"),
                "-p": (["-p", password], b""),
                "--pass=": (["--pass=" + password], b""),
            }[form]
            # Head, middle and tail: a copy cut short or kept in pieces is
            # found as well as a whole one.
            middle = (length - 10) // 2
            pieces = {"head": password[:10], "middle": password[middle:middle + 10],
                      "tail": password[-10:]}
            with self.subTest(form=form, length=length), \
                    Peer(["--password", password]) as peer, logged_in_and_waiting(
                        ["127.0.0.1:%d" % peer.udp_port, "-u", "admin"] + args,
                        typed_input + command) as process:
                try:
                    found = found_in_memory(process.pid,
                                            [command] + [p.encode() for p in pieces.values()])
                except PermissionError as e:
                    self.skipTest("cannot read the tool's memory (%s)" % e.strerror)
                self.assertIn(command, found)
                for name, piece in pieces.items():
                    with self.subTest(piece=name):
                        self.assertNotIn(piece.encode(), found)


def nonblocking(fd):
    flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    fcntl.fcntl(fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    return fd


class NonBlockingStreams(unittest.TestCase):
    """Standard streams left non-blocking by another program are slow, not
    broken: the tool waits for them and loses nothing."""

    def test_output_to_a_late_and_slow_reader(self):
        with Peer([]) as peer:
            server = "127.0.0.1:%d" % peer.udp_port
            _, whole, _ = run([server, "-e", "bulk 300000"] + LOGIN)
            read_end, write_end = os.pipe()
            try:
                process = subprocess.Popen([DHCPRC, server, "-e", "bulk 300000"] + LOGIN,
                                           stdout=nonblocking(write_end),
                                           stderr=subprocess.PIPE)
                os.close(write_end)
                write_end = None
                time.sleep(0.5)  # the pipe fills long before the reader comes
                out = b""
                while True:
                    chunk = os.read(read_end, 4096)
                    if not chunk:
                        break
                    out += chunk
                    time.sleep(0.001)
                _, err = process.communicate(timeout=RUN_LIMIT)
            finally:
                os.close(read_end)
                if write_end is not None:
                    os.close(write_end)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(len(out), len(whole))
        self.assertEqual(out, whole)

    def test_input_from_a_late_writer(self):
        with Peer([]) as peer:
            read_end, write_end = os.pipe()
            try:
                process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port,
                                            "--noheader"] + LOGIN, stdin=nonblocking(read_end),
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                os.close(read_end)
                read_end = None
                time.sleep(0.5)  # the tool is reading by now, and finds nothing
                os.write(write_end, b"late\n\n")
                os.close(write_end)
                write_end = None
                out, err = process.communicate(timeout=RUN_LIMIT)
            finally:
                for fd in (read_end, write_end):
                    if fd is not None:
                        os.close(fd)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(out, ack(b"late") + ack(b""))

class WireEdges(unittest.TestCase):
    """How the server's messages are framed and split on the wire must not
    change what the tool prints or how a run ends."""

    # "list": a nak, then two acks; "zero": a zero byte inside the text.
    SCRIPT = (b"> list\ncode=nak\nmessage=first\n-\ncode=ack\nmessage=second\n"
              b"- separator text\ncode=ack\nmessage=third\n\n"
              b"> zero\ncode=ack\nmessage=a\\0b\n\n")
    LIST = (b"code=nak\nmessage=first\n-\ncode=ack\nmessage=second\n"
            b"- separator text\ncode=ack\nmessage=third\n\n")

    @classmethod
    def setUpClass(cls):
        with tempfile.NamedTemporaryFile("wb", suffix=".script", delete=False) as f:
            f.write(cls.SCRIPT)
        cls.script = f.name

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.script)

    def run_against(self, peer_args, tool_args, timeout=RUN_LIMIT):
        with Peer(peer_args) as peer:
            return run(["127.0.0.1:%d" % peer.udp_port] + tool_args + LOGIN, timeout=timeout)

    def test_header_messages_read_together(self):
        # Three messages, padded apart on an enciphered console, arrive in one
        # read: "Hello\n" and "\n" make an inner empty line, and the last one,
        # which reads like a nak, is still header, not the answer to "x".
        header = ["--header-message", "Hello\\n", "--header-message", "\\n",
                  "--header-message", "code=nak\\nmessage=early\\n\\n"]
        for mode in ([], ["--clear"]):
            with self.subTest(mode=mode):
                code, out, err = self.run_against(header + mode, ["-e", "x", "--debug"])
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, b"Hello\n\ncode=nak\nmessage=early\n\n" + ack(b"x"))

    def test_header_with_an_empty_line_inside(self):
        # A banner of two paragraphs, whole in one message or cut by the network
        # inside the second paragraph. Read as ending at its first empty line,
        # its second paragraph became the first answer and every later answer
        # went to the command after its own: "Failed: three" for the nak of
        # "two", and the answer to "three" never read. Whole, that shows only
        # when the answers to "one" and "two" come in separate reads, hence
        # the repeats; in pieces a millisecond apart, every time.
        banner = b"Welcome\n\nType help for commands.\n\n"
        expected = (banner + ack(b"one") + b"code=nak\nmessage=Command refused.\n\n" +
                    b"Failed: two\nResponse: Command refused.\n" + ack(b"three"))
        peer = ["--header", "Welcome\\n\\nType help for commands.\\n\\n", "--nak", "two"]
        for mode in ([], ["--clear"]):
            for delivery in ([], ["--chunk", 12, "--chunk-delay", 1]):
                for attempt in range(5):
                    with self.subTest(mode=mode, delivery=delivery, attempt=attempt):
                        code, out, err = self.run_against(
                            peer + mode + delivery,
                            ["-e", "one", "-e", "two", "-e", "three", "--debug"])
                        self.assertEqual((code, err), (0, ""))
                        self.assertEqual(out, expected)

    def test_endless_header_is_cut_off(self):
        for mode in ([], ["--clear"]):
            with self.subTest(mode=mode):
                code, out, err = self.run_against(["--endless-header", "--time-limit", "60"] +
                                                  mode, ["-e", "x"])
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, "Failed to read the login header. "
                                      "(The header is longer than 1048576 bytes.)\n")

    def test_records_split_into_messages_print_and_judge_alike(self):
        # With --debug a wrong verdict would show as "Failed: ..." lines.
        expected = (HEADER + self.LIST + b"code=ack\nmessage=a\0b\n\n" + b"code=ack\n" +
                    b"message=done\n\n" + b"code=nak\nmessage=it\n\n" +
                    b"Failed: nak it\nResponse: it\n")
        for mode in ([], ["--clear"]):
            for split in ([], ["--split-records"]):
                with self.subTest(mode=mode, split=split):
                    code, out, err = self.run_against(
                        ["--script", self.script] + mode + split,
                        ["-e", "list", "-e", "zero", "-e", "done", "-e", "nak it", "--debug"])
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(out, expected)

    def test_login_block_wait_bounds_the_whole_block(self):
        # 1024 bytes, one every 20 ms: about 20 s in all, far over the limit.
        code, out, err = self.run_against(["--chunk", "1", "--chunk-delay", "20"],
                                          ["-t", "1", "-e", "x"], timeout=10)
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "Can't communicate with the server. (Timer expired)\n")

    def test_reset_mid_response_prints_what_arrived_before_it(self):
        # The peer sends `cut` bytes of the response, pauses so that the tool
        # has read them (and waits inside a block when `cut` is not whole
        # blocks), then resets. The tool prints every whole block that came
        # (every byte on a clear connection) and then reports the reset.
        commands = ["-e", "bulk 20000", "-e", "never"]
        rows = [  # (mode, bytes on the wire before the reset, bytes printed)
            ([], 100, 96),
            ([], 96, 96),
            (["--clear"], 100, 100),
            ([], 4096, 4096),
        ]
        for mode, cut, printed in rows:
            with self.subTest(mode=mode, cut=cut):
                code, whole, err = self.run_against(mode, commands)
                self.assertEqual((code, err), (0, ""))
                with Peer(mode + ["--reset-after", cut, "--reset-delay", "300",
                                  "--sessions", 1]) as peer:
                    code, out, err = run(["127.0.0.1:%d" % peer.udp_port] + commands + LOGIN)
                    # The peer logs the connection's end from its own thread,
                    # after the tool may already have gone: its log is whole
                    # once it has ended by itself.
                    self.assertEqual(peer.wait(RUN_LIMIT), 0)
                    log = peer.log()
                self.assertEqual(code, 1)
                self.assertEqual(err, "Failed to read from a socket. (Connection reset by peer)\n")
                self.assertEqual(out, whole[:len(HEADER) + printed])
                # No second command, no new connection.
                self.assertEqual(log.count("connection from"), 2)  # accepted, then ended
                self.assertIn("resetting the connection", log)


class ExecuteValues(unittest.TestCase):
    """An "execute" value is one command sequence: one that holds an empty
    line before its trailing line feeds would reach the server as two, and
    every later answer would belong to the command before it."""

    def test_value_with_an_empty_line_inside_is_refused_at_its_turn(self):
        refusal = ("Cannot send command '%s'. "
                   "(An empty line inside a command would end it there.)\n")
        rows = [  # (values, exit code, commands the console received, standard error)
            (["a\\n\\nb"], 1, [], refusal % "a\\n\\nb"),
            (["a\n\nb"], 1, [], refusal % "a\\n\\nb"),
            (["first", "x\\n\\ny", "third"], 1, [b"first"], refusal % "x\\n\\ny"),
            # Trailing line feeds end the sequence as the client's own do.
            (["a\\n\\n", "b"], 0, [b"a", b"b"], ""),
        ]
        for values, code, commands, err in rows:
            with self.subTest(values=values), ClearConsole() as console:
                args = ["127.0.0.1:%d" % console.udp_port, "--noheader"]
                for value in values:
                    args += ["-e", value]
                returned, out, said = run(args)
                # The console's thread ends once the tool's connection has.
                console.thread.join(RUN_LIMIT)
                self.assertEqual((returned, said), (code, err))
                self.assertEqual(console.commands, commands)
                self.assertEqual(out, b"".join(ack(c) for c in commands))


class CommandFileMarks(unittest.TestCase):
    """A command file saved with a UTF-8 byte-order mark reads as one saved
    without: the mark is no part of the first line."""

    def test_mark_is_skipped_at_the_start_of_the_file_only(self):
        rows = [  # (file content, commands the console received)
            (b"\xef\xbb\xbf# note\nshow leases\n", [b"show leases"]),
            (b"first\n\n\xef\xbb\xbfsecond\n", [b"first", b"\xef\xbb\xbfsecond"]),
        ]
        for content, commands in rows:
            with tempfile.NamedTemporaryFile("wb", suffix=".cmd", delete=False) as f:
                f.write(content)
            try:
                with self.subTest(content=content), ClearConsole() as console:
                    code, out, err = run(["127.0.0.1:%d" % console.udp_port, "--noheader",
                                          "-f", f.name])
                    console.thread.join(RUN_LIMIT)
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(console.commands, commands)
            finally:
                os.unlink(f.name)


class ZoneIds(unittest.TestCase):
    """A server text with an IPv6 zone is refused before anything is sent:
    the zone would be dropped and fe80::1 reached on whatever link the
    system picks, not the one named. fe80::1 is no loopback address, so the
    runs are made in a network namespace of their own, which holds only a
    loopback interface, and traced there: no call may name fe80::1."""

    TRACE = ["unshare", "-n", "strace", "-f", "-e", "trace=network"]

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("a network namespace of its own needs root")
        if shutil.which("unshare") is None or shutil.which("strace") is None:
            self.skipTest("needs unshare (util-linux) and strace")
        probe = subprocess.run(self.TRACE + ["-o", "/dev/null", "true"], capture_output=True,
                               timeout=RUN_LIMIT)
        if probe.returncode != 0:
            self.skipTest("unshare -n or strace is not permitted here: %s" %
                          probe.stderr.decode(errors="replace").strip())

    def test_zone_is_refused_before_anything_is_sent(self):
        refusal = "Cannot use the server address '%s'. (IPv6 zones are not supported.)\n"
        # The sanitizer build's leak check cannot run under ptrace; the other
        # runs make it.
        options = os.environ.get("ASAN_OPTIONS")
        env = dict(os.environ, ASAN_OPTIONS=(options + ":" if options else "") + "detect_leaks=0")
        for target in (["fe80::1%lo"], ["-d", "[fe80::1%lo]:80"]):
            with self.subTest(target=target), \
                    tempfile.NamedTemporaryFile("r", suffix=".trace") as trace:
                done = subprocess.run(self.TRACE + ["-o", trace.name, DHCPRC] + target +
                                      ["-t", "1", "-e", "x"] + LOGIN, capture_output=True,
                                      env=env, timeout=RUN_LIMIT)
                calls = trace.read()
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr.decode(), refusal % target[-1])
                # The trace is of the tool itself, to its end.
                self.assertIn("+++ exited with 1 +++", calls)
                self.assertEqual([line for line in calls.splitlines() if "fe80::1" in line], [])


class TerminalOutput(unittest.TestCase):
    """At a terminal each piece of a response is shown as it arrives; to a
    pipe a response is still written whole, and the bytes are the same."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                          "demo-responses.txt")
    # The demo console's answer to "show leases": 308 bytes, seven pieces.
    LEASES = (b"code=ack\nmessage=3 active leases.\n-\n"
              b"address=192.0.2.10\nmac=00:16:3e:4a:10:01\nhostname=printer-2nd-floor\n"
              b"expires=2026-12-17 08:04:11\n-\n"
              b"address=192.0.2.11\nmac=00:16:3e:4a:10:7c\nhostname=build-agent-3\n"
              b"expires=2026-12-17 09:30:00\n-\n"
              b"address=192.0.2.12\nmac=00:16:3e:4a:11:02\nhostname=\n"
              b"expires=2026-12-16 23:59:59\n\n")

    def slow_console(self, *extra):
        """A clear console that sends everything in pieces of 50 bytes, 300 ms
        apart."""
        return Peer(["--clear", "--chunk", 50, "--chunk-delay", 300, "--script", self.SCRIPT] +
                    list(extra))

    @staticmethod
    def terminal():
        """A pseudo-terminal in raw mode, so that what is read from its master
        side is byte for byte what the tool wrote: (master, slave)."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        return master, slave

    def test_pieces_show_at_a_terminal_before_the_response_ends(self):
        # The console sends the first two pieces of the response and then
        # nothing more, with the connection open: the response cannot end,
        # so whatever of it shows was shown as it arrived.
        with self.slow_console("--stall-after", 100) as peer:
            master, slave = self.terminal()
            process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-e",
                                        "show leases"], stdin=subprocess.DEVNULL, stdout=slave,
                                       stderr=subprocess.PIPE)
            try:
                deadline = time.monotonic() + RUN_LIMIT
                while "stalling after 100" not in peer.log() and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertIn("stalling after 100 response bytes", peer.log())
                shown = HEADER + self.LEASES[:100]
                seen = PasswordPrompt.read_until(master, shown)
                self.assertEqual(seen, shown)
                # Still waiting for the rest: nothing ended the response early.
                self.assertIsNone(process.poll())
            finally:
                process.kill()
                process.wait()
                process.stderr.close()
                os.close(master)
                os.close(slave)

    def test_whole_response_is_the_same_at_a_terminal_and_to_a_pipe(self):
        command = ["-e", "show leases"]
        with self.subTest(output="terminal"):
            with self.slow_console() as peer:
                master, slave = self.terminal()
                try:
                    process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port] + command,
                                               stdin=subprocess.DEVNULL, stdout=slave,
                                               stderr=subprocess.PIPE)
                    seen = PasswordPrompt.read_until(master, self.LEASES, limit=RUN_LIMIT)
                    self.assertEqual(process.wait(RUN_LIMIT), 0, process.stderr.read())
                    process.stderr.close()
                    seen += PasswordPrompt.read_until(master, None)
                finally:
                    os.close(master)
                    os.close(slave)
            self.assertEqual(seen, HEADER + self.LEASES)
        with self.subTest(output="pipe"):
            with self.slow_console() as peer:
                process = subprocess.Popen([DHCPRC, "127.0.0.1:%d" % peer.udp_port] + command,
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                reads = []
                with process:
                    while True:
                        data = os.read(process.stdout.fileno(), 4096)
                        if not data:
                            break
                        reads.append(data)
                    err = process.stderr.read()
                self.assertEqual((process.returncode, err), (0, b""))
            self.assertEqual(b"".join(reads), HEADER + self.LEASES)
            # Written whole, in one write, as before: no read of the pipe
            # stops inside the response.
            self.assertTrue(reads[-1].endswith(self.LEASES), reads)


if __name__ == "__main__":
    unittest.main()
