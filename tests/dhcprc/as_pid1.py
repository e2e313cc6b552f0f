"""Runs a command as PID 1 of a new PID namespace, as a container started
without an init runs its first process, leading a session of its own on the
terminal of its standard input (when that is one).

    python3 as_pid1.py [--ignore SIGNAME]... COMMAND [ARG...]

The command starts with every signal at its default action but those named by
--ignore, which start ignored. (This interpreter ignores SIGPIPE and SIGXFSZ
for itself, so what the command inherits is set here.) It is killed when this
process dies. Exits with the command's exit code, or ends by the signal that
ended it. Where no PID namespace can be made (not even inside a user
namespace of its own, as a user without CAP_SYS_ADMIN may make one), exits 125
with the reason on standard error. Standard library only.
"""

import ctypes
import fcntl
import os
import signal
import sys
import termios

CLONE_NEWUSER = 0x10000000
CLONE_NEWPID = 0x20000000
PR_SET_PDEATHSIG = 1
NO_NAMESPACE = 125

LIBC = ctypes.CDLL(None, use_errno=True)


def new_pid_namespace():
    """Makes the next child of this process the first of a new PID namespace;
    answers None, or why none can be made."""
    failures = []
    for flags, name in ((CLONE_NEWPID, "a PID namespace"),
                        (CLONE_NEWUSER | CLONE_NEWPID, "a user and a PID namespace")):
        if LIBC.unshare(flags) == 0:
            return None
        failures.append("%s: %s" % (name, os.strerror(ctypes.get_errno())))
    return "; ".join(failures)


def become_the_command(ignored, command):
    """In the namespace's first process: the signals, the session and the
    terminal as the command is to have them, then the command."""
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    for number in signal.valid_signals():
        if number not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
            except (OSError, ValueError):
                pass  # numbers glibc keeps for its threads
    os.setsid()
    if os.isatty(0):
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    os.execvp(command[0], command)


def main(args):
    ignored = set()
    while len(args) >= 2 and args[0] == "--ignore":
        ignored.add(signal.Signals[args[1]])
        args = args[2:]
    if not args:
        sys.stderr.write(__doc__)
        return 2
    reason = new_pid_namespace()
    if reason is not None:
        sys.stderr.write("as_pid1: no PID namespace can be made here (%s)\n" % reason)
        return NO_NAMESPACE
    pid = os.fork()
    if pid == 0:
        try:
            become_the_command(ignored, args)
        except BaseException as error:  # the child must never return from here
            sys.stderr.write("as_pid1: %s: %s\n" % (args[0], error))
        os._exit(127)
    status = os.waitpid(pid, 0)[1]
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
