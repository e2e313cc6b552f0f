"""Starts and stops the test console peer (tests/peer/rconsole_peer) from Python tests.

    import sys; sys.path.insert(0, "<repo>/tests/peer")
    from peer import Peer

    with Peer(["--clear"]) as p:          # free loopback ports, 30 s hard limit
        subprocess.run([dhcprc, f"127.0.0.1:{p.udp_port}", "-e", "hello"])
        assert "port query from" in p.log()

The peer binary is the `exe` argument, else the TERN_PEER_EXE environment
variable, else build/tests/peer/rconsole_peer under the repository. Its options
are listed by `rconsole_peer --help`. Python 3 standard library only.
"""

import os
import re
import select
import signal
import subprocess
import tempfile
import time

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def peer_exe():
    """The peer binary to run: TERN_PEER_EXE, or the default build's."""
    return os.environ.get("TERN_PEER_EXE") or os.path.join(
        _REPO, "build", "tests", "peer", "rconsole_peer")


def parse_ports(line):
    """The (udp_port, tcp_port, pid) of the peer's "udp_port=N tcp_port=N pid=N"
    line, as ints; None when the line is not one. The one Python reader of it
    (PeerProcess.h and scripts/lib/peer.sh are the C++ and shell ones)."""
    match = re.match(r"udp_port=(\d+) tcp_port=(\d+) pid=(\d+)", line)
    return tuple(int(g) for g in match.groups()) if match else None


class Peer:
    """One running peer. Starts in the constructor; raises RuntimeError when the
    peer does not report its ports within `start_timeout` seconds."""

    def __init__(self, args=(), exe=None, start_timeout=10.0):
        args = [str(a) for a in args]
        self._log = tempfile.NamedTemporaryFile(prefix="rconsole_peer_", suffix=".log",
                                                delete=False)
        self._log.close()
        command = [exe or peer_exe(), "--log", self._log.name]
        if not any(a.startswith("--time-limit") for a in args):
            command += ["--time-limit", "30"]
        self._process = subprocess.Popen(command + args, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self._read_line(start_timeout)
        ports = parse_ports(line)
        if not ports:
            self.stop()
            raise RuntimeError("rconsole_peer did not start: %r\n%s%s" % (
                line, self._process.stderr.read().decode(errors="replace"), self.log()))
        self.udp_port, self.tcp_port, self.pid = ports

    def _read_line(self, timeout):
        out = self._process.stdout
        deadline = time.monotonic() + timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                break
            byte = os.read(out.fileno(), 1)
            if not byte:
                break
            line += byte
        return line.decode(errors="replace")

    def log(self):
        """What the peer logged so far: queries, connections, "login accepted: ..."
        or "login refused: ..." with the first wrong byte."""
        with open(self._log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait(self, timeout):
        """Waits for the peer to end by itself (--sessions); its exit code, or
        None when it still runs after `timeout` seconds."""
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            try:
                self._process.wait(5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        for stream in (self._process.stdout, self._process.stderr):
            if stream:
                stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        try:
            os.unlink(self._log.name)
        except OSError:
            pass
        return False
