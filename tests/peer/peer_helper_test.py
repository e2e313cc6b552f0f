"""Tests of the Python peer helper and of the peer's command line (loopback only)."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer import Peer, parse_ports, peer_exe  # noqa: E402


def query(port, family=socket.AF_INET, host="127.0.0.1"):
    with socket.socket(family, socket.SOCK_DGRAM) as s:
        s.settimeout(2)
        s.sendto(b"config_port", (host, port))
        return s.recvfrom(512)[0].decode()


def exchange(port, command, host="127.0.0.1"):
    """Header and the response to one command on a clear console."""
    with socket.create_connection((host, port), timeout=5) as c:
        data = b""
        for wanted in (1, 2):
            if wanted == 2:
                c.sendall(command.encode() + b"\n\n")
            while data.count(b"\n\n") < wanted:
                more = c.recv(65536)
                if not more:
                    break
                data += more
        return data.decode()


class PeerHelperTest(unittest.TestCase):
    def test_helper_serves_and_logs_a_clear_session(self):
        with Peer(["--clear", "--header", "peer ready\\n\\n"]) as p:
            self.assertEqual(query(p.udp_port), "%d,clear" % p.tcp_port)
            self.assertEqual(exchange(p.tcp_port, "a\tb"),
                             "peer ready\n\ncode=ack\nmessage=a\\tb\n\n")
            self.assertIn("port query from 127.0.0.1", p.log())

    def test_helper_on_ipv6_with_sessions(self):
        with Peer(["--bind", "::1", "--clear", "--sessions", "1"]) as p:
            self.assertEqual(query(p.udp_port, socket.AF_INET6, "::1"), "%d,clear" % p.tcp_port)
            self.assertIn("code=nak\nmessage=No.\n", exchange(p.tcp_port, "nak No.", "::1"))
            self.assertEqual(p.wait(5), 0)

    def test_background_mode_returns_once_listening(self):
        with tempfile.TemporaryDirectory() as d:
            port_file = os.path.join(d, "ports")
            done = subprocess.run(
                [peer_exe(), "--background", "--clear", "--port-file", port_file,
                 "--time-limit", "20", "--log", os.path.join(d, "log")],
                capture_output=True, text=True, timeout=10)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(port_file) as f:
                self.assertEqual(f.read(), done.stdout)
            ports = parse_ports(done.stdout)
            self.assertIsNotNone(ports, done.stdout)
            udp_port, tcp_port, pid = ports
            try:
                self.assertEqual(query(udp_port), "%d,clear" % tcp_port)
            finally:
                os.kill(pid, 15)

    def test_command_line_errors_and_help(self):
        for args, code, text in (
                (["--help"], 0, "--close-after N"),
                (["--chunk"], 2, "--chunk needs a value"),
                (["--udp-port", "70000"], 2, "too large"),
                (["--frobnicate"], 2, "unknown option"),
                (["--bind", "::1", "--spoof"], 2, "IPv4"),
                (["--script", "/nonexistent/script"], 2, "cannot open script file")):
            with self.subTest(args=args):
                done = subprocess.run([peer_exe()] + args, capture_output=True, text=True,
                                      timeout=10)
                self.assertEqual(done.returncode, code)
                self.assertIn(text, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
