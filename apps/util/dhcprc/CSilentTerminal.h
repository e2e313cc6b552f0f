//===- CSilentTerminal.h - Echo off while a password is typed -------------===//
//
// While one lives, a terminal on the given descriptor does not echo what is
// typed; its mode before is put back when it dies. On a descriptor that is
// no terminal it does nothing.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT would otherwise end the process with
// the echo still off, so for the same time they are handled: the saved mode
// is put back and the process ends by the same signal, so the shell sees the
// usual status. A signal that was ignored stays ignored; the previous
// handlers are restored when the object dies. One may live at a time.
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
  static constexpr std::size_t kSignals = 4;

  int fd_;
  bool active_ = false;
  termios saved_{};
  struct sigaction old_[kSignals] {};
  bool replaced_[kSignals] = {};
};

#endif
