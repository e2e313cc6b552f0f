//===- CSilentTerminal.h - Echo off while a password is typed -------------===//
//
// While one lives, a terminal on the given descriptor does not echo what is
// typed; its mode before is put back when it dies. On a descriptor that is
// no terminal it does nothing.
//
// For the same time some signals are handled, so that the echo is never left
// off, nor on while the password is typed:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT put the saved mode back and end the
//   process by the same signal, so the shell sees the usual status;
// - SIGTSTP, SIGTTIN and SIGTTOU (Ctrl-Z, or the job sent to the background)
//   put the saved mode back and stop the process as they would have;
// - SIGCONT turns the echo off again when the process goes on in the
//   foreground, since the shell gives the terminal its own mode while the
//   job is stopped.
// A signal that was ignored stays ignored; the previous handlers are
// restored when the object dies. One may live at a time.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CSILENTTERMINAL_H
#define APPS_UTIL_DHCPRC_CSILENTTERMINAL_H

#include <csignal>
#include <cstddef>
#include <termios.h>

class CSilentTerminal {
public:
  explicit CSilentTerminal(int fd);
  ~CSilentTerminal();

  CSilentTerminal(const CSilentTerminal&) = delete;
  CSilentTerminal& operator=(const CSilentTerminal&) = delete;

private:
  static constexpr std::size_t kSignals = 8;

  int fd_;
  bool active_ = false;
  termios saved_{};
  struct sigaction old_[kSignals] {};
  bool replaced_[kSignals] = {};
};

#endif
