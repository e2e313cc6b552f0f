"""End-to-end tests: the real dhcprc binary as a process against the test
console peer on loopback, checking standard output bytes, standard error text
and exit codes.

Run by CTest with DHCPRC_EXE and TERN_PEER_EXE set; standard library only.
"""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
from peer import Peer  # noqa: E402

DHCPRC = os.environ.get("DHCPRC_EXE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "apps", "util", "dhcprc",
    "dhcprc")
HEADER = b"Welcome to the test console peer.\n\n"
LOGIN = ["-u", "admin", "-p", "secret"]
RUN_LIMIT = 20


def ack(message):
    return b"code=ack\nmessage=" + message + b"\n\n"


def run(args, stdin=b"", exe=DHCPRC, timeout=RUN_LIMIT):
    """Runs the tool; returns (exit code, stdout bytes, stderr text)."""
    done = subprocess.run([exe] + [str(a) for a in args], input=stdin, capture_output=True,
                          timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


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
        for args, expected in cases:
            with self.subTest(args=args):
                start = time.monotonic()
                code, out, err = run(args)
                self.assertEqual(code, 1)
                self.assertEqual(out, b"")
                self.assertEqual(err, expected)
                self.assertLess(time.monotonic() - start, 2.5)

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
                process = subprocess.Popen(
                    [DHCPRC, "127.0.0.1:%d" % peer.udp_port, "-u", "admin", "-e", "who"],
                    stdin=slave, stdout=slave, stderr=subprocess.PIPE)
                seen = self.read_until(master, b"password:")
                self.assertTrue(seen.endswith(b"password:"), seen)
                # The prompt is shown: the terminal must not echo what is typed now.
                deadline = time.monotonic() + 5
                while termios.tcgetattr(slave)[3] & termios.ECHO and time.monotonic() < deadline:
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

    @staticmethod
    def read_until(fd, marker, limit=10):
        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and (marker is None or not data.endswith(marker)):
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
        # "Hello\n" and "\n" arrive in one read; the bytes after the header's
        # empty line open the first response.
        header = ["--header-message", "Hello\\n", "--header-message", "\\n",
                  "--header-message", "note=early\\n-\\n"]
        for mode in ([], ["--clear"]):
            with self.subTest(mode=mode):
                code, out, err = self.run_against(header + mode, ["-e", "x", "--debug"])
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, b"Hello\n\n" + b"note=early\n-\n" + ack(b"x"))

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

    def test_reset_mid_response(self):
        commands = ["-e", "bulk 20000", "-e", "never"]
        code, whole, err = self.run_against([], commands)
        self.assertEqual((code, err), (0, ""))
        with Peer(["--reset-after", "4096"]) as peer:
            code, out, err = run(["127.0.0.1:%d" % peer.udp_port] + commands + LOGIN)
            log = peer.log()
        self.assertEqual(code, 1)
        self.assertEqual(err, "Failed to read from a socket. (Connection reset by peer)\n")
        self.assertEqual(out, whole[:len(HEADER) + 4096])
        # No second command, no new connection.
        self.assertEqual(log.count("connection from"), 2)  # accepted, then ended
        self.assertIn("resetting the connection", log)


if __name__ == "__main__":
    unittest.main()
