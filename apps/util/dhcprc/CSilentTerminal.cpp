//===- CSilentTerminal.cpp - Echo off while a password is typed -----------===//
#include "CSilentTerminal.h"

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The mode the handler puts back. Written before the handlers go in and only
// read by them.
int g_terminalFd = -1;
termios g_terminalMode{};

// Async-signal-safe calls only.
extern "C" void restoreTerminalAndRaise(int signo) {
  tcsetattr(g_terminalFd, TCSANOW, &g_terminalMode);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signo, &byDefault, nullptr);
  // The signal is blocked while its handler runs; unblocked, the raised one
  // ends the process here.
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signo);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signo);
}

} // namespace

static_assert(sizeof kEndingSignals / sizeof kEndingSignals[0] == 4, "one slot per signal");

CSilentTerminal::CSilentTerminal(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0)
    return;
  active_ = true;
  g_terminalFd = fd_;
  g_terminalMode = saved_;
  for (std::size_t i = 0; i < kSignals; ++i) {
    struct sigaction handler {};
    handler.sa_handler = restoreTerminalAndRaise;
    sigemptyset(&handler.sa_mask);
    if (sigaction(kEndingSignals[i], nullptr, &old_[i]) == 0 && old_[i].sa_handler != SIG_IGN)
      replaced_[i] = sigaction(kEndingSignals[i], &handler, nullptr) == 0;
  }
  // The handlers are in before the echo goes off, so no window is left in
  // which a signal could end the process with a silent terminal.
  termios silent = saved_;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  silent.c_lflag |= ICANON;
  tcsetattr(fd_, TCSANOW, &silent);
}

CSilentTerminal::~CSilentTerminal() {
  if (!active_)
    return;
  tcsetattr(fd_, TCSANOW, &saved_);
  for (std::size_t i = 0; i < kSignals; ++i) {
    if (replaced_[i])
      sigaction(kEndingSignals[i], &old_[i], nullptr);
  }
}
