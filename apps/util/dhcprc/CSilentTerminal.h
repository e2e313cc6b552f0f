//===- CSilentTerminal.h - Echo off while a password is typed -------------===//
//
// While one lives, a terminal on the given descriptor does not echo what is
// typed; the mode it had before is put back when it dies. On a descriptor
// that is no terminal it does nothing.
//
// A terminal's mode belongs to whoever is in the foreground. A job in the
// background (started with '&', or sent there with "bg") would take the
// shell's line-editing mode for its own, so the mode is read and changed
// only in the foreground; a background job stops on SIGTTOU, as any job
// that touches its terminal does, until it is continued in the foreground.
// When SIGTTOU is ignored or blocked it goes on without waiting, and leaves
// the terminal alone until it is in the foreground. A terminal that is not
// the process's controlling one has no foreground: no job control applies.
// So once one is built the echo is off and the process in the foreground
// (when SIGTTOU is neither ignored nor blocked): a prompt written after that
// shows only when what is typed to it is hidden. What was typed before stays
// to be read.
//
// For the same time some signals are handled, so that the echo is never left
// off, nor on while the password is typed:
// - the signals that a user, a shell, a parent or a pipe may send to end the
//   process (SIGINT, SIGTERM, SIGHUP, SIGQUIT; SIGPIPE, as the prompt is
//   written to a reader that has gone; SIGALRM, SIGVTALRM and SIGPROF, from
//   a timer a parent left; SIGUSR1 and SIGUSR2; SIGXCPU and SIGXFSZ, at a
//   resource limit) put the saved mode back (in the foreground) and end the
//   process by the same signal, so the caller sees the usual status. Where
//   the kernel drops the signal's default action (the process is the first
//   of a PID namespace, PID 1 of a container without an init), the process
//   ends all the same, with exit code 128 + the signal's number, the status
//   a shell shows for a process ended by it;
// - SIGTSTP, SIGTTIN and SIGTTOU (Ctrl-Z, or a read in the background) put
//   the saved mode back (in the foreground) and stop the process as they
//   would have; once it goes on, in the foreground, the echo is off again.
//   Where no job control applies (a process group without a shell, such as
//   a terminal session the tool leads, or PID 1 of a PID namespace) the
//   kernel throws the stop away: the prompt then stays, with the echo off;
// - on the way to ending or stopping, what was typed and not read yet is
//   discarded (in the foreground), as the terminal driver discards it for
//   Ctrl-C and Ctrl-Z, so that no part of a password is left for the shell
//   to read. The normal way out keeps it: after the password's line, what
//   was typed ahead is the commands;
// - SIGCONT, in the foreground, takes the mode the shell hands over anew and
//   turns its echo off, so that the mode put back at the end is the one the
//   terminal had when the tool got it. SIGCONT is handled even when it was
//   inherited as ignored or blocked: neither keeps a process from being
//   continued, after a SIGSTOP that no handler sees. A blocked one is
//   unblocked for the object's lifetime, and blocked again afterwards.
// The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) are
// left to their defaults and to the sanitizers: they tell of a bug, not of a
// caller's wish. The other signals that were ignored stay ignored (so a
// prompt written to a reader that has gone, with SIGPIPE ignored, fails as
// any write does); the previous handlers are restored when the object dies.
// One may live at a time.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CSILENTTERMINAL_H
#define APPS_UTIL_DHCPRC_CSILENTTERMINAL_H

#include <csignal>
#include <cstddef>

class CSilentTerminal {
public:
  explicit CSilentTerminal(int fd);
  ~CSilentTerminal();

  CSilentTerminal(const CSilentTerminal&) = delete;
  CSilentTerminal& operator=(const CSilentTerminal&) = delete;

  /// How many signals are handled while one lives.
  static constexpr std::size_t kSignals = 16;

private:
  bool active_ = false;
  struct sigaction old_[kSignals] {};
  bool replaced_[kSignals] = {};
  bool continueUnblocked_ = false;
};

#endif
