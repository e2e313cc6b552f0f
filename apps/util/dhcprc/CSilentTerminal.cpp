//===- CSilentTerminal.cpp - Echo off while a password is typed -----------===//
#include "CSilentTerminal.h"

#include <cerrno>
#include <unistd.h>

namespace {

// What the handlers need. Written before they go in and while the signals
// are blocked; only read by them.
int g_terminalFd = -1;
termios g_savedMode{};
termios g_silentMode{};
// Cleared (signals blocked) before the saved mode is put back for good, so
// that a late SIGCONT cannot silence the terminal again.
volatile sig_atomic_t g_silent = 0;

bool inForeground() { return tcgetpgrp(g_terminalFd) == getpgrp(); }

void setDefaultAndRaise(int signo) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signo, &byDefault, nullptr);
  // The signal is blocked while its handler runs; unblocked, the raised one
  // takes its default action here.
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signo);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signo);
}

// The handlers make async-signal-safe calls only, and keep errno for the
// code they interrupt.

extern "C" void restoreAndEnd(int signo) {
  tcsetattr(g_terminalFd, TCSANOW, &g_savedMode);
  setDefaultAndRaise(signo);
}

extern "C" void restoreAndStop(int signo);

const int kJobControl[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

void install(int signo, void (*handler)(int)) {
  struct sigaction ours {};
  ours.sa_handler = handler;
  // One handler at a time: a stop that comes while the terminal is being
  // silenced again waits until that is done.
  sigemptyset(&ours.sa_mask);
  for (int blocked : kJobControl)
    sigaddset(&ours.sa_mask, blocked);
  // The read of the password goes on after the job is continued.
  ours.sa_flags = SA_RESTART;
  sigaction(signo, &ours, nullptr);
}

extern "C" void restoreAndStop(int signo) {
  const int saved = errno;
  // In the background the terminal is the shell's: it is left alone.
  if (inForeground())
    tcsetattr(g_terminalFd, TCSANOW, &g_savedMode);
  setDefaultAndRaise(signo); // stopped here until continued
  install(signo, restoreAndStop);
  // SIGCONT's handler does the same once this one returns, but it is not
  // there when SIGCONT was ignored: silence the terminal here as well.
  if (g_silent != 0 && inForeground())
    tcsetattr(g_terminalFd, TCSANOW, &g_silentMode);
  errno = saved;
}

extern "C" void silenceAgain(int) {
  const int saved = errno;
  if (g_silent != 0 && inForeground())
    tcsetattr(g_terminalFd, TCSANOW, &g_silentMode);
  errno = saved;
}

struct Handled {
  int signo;
  void (*handler)(int);
};
const Handled kHandled[] = {
    {SIGINT, restoreAndEnd},   {SIGTERM, restoreAndEnd},  {SIGHUP, restoreAndEnd},
    {SIGQUIT, restoreAndEnd},  {SIGTSTP, restoreAndStop}, {SIGTTIN, restoreAndStop},
    {SIGTTOU, restoreAndStop}, {SIGCONT, silenceAgain},
};

// Blocks every handled signal for its lifetime.
class SignalsBlocked {
public:
  SignalsBlocked() {
    sigset_t all;
    sigemptyset(&all);
    for (const Handled& handled : kHandled)
      sigaddset(&all, handled.signo);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t before_{};
};

} // namespace

static_assert(sizeof kHandled / sizeof kHandled[0] == 8, "one slot per signal");

CSilentTerminal::CSilentTerminal(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0)
    return;
  active_ = true;
  termios silent = saved_;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  silent.c_lflag |= ICANON;
  {
    const SignalsBlocked blocked;
    g_terminalFd = fd_;
    g_savedMode = saved_;
    g_silentMode = silent;
    g_silent = 1;
    for (std::size_t i = 0; i < kSignals; ++i) {
      if (sigaction(kHandled[i].signo, nullptr, &old_[i]) != 0 || old_[i].sa_handler == SIG_IGN)
        continue;
      install(kHandled[i].signo, kHandled[i].handler);
      replaced_[i] = true;
    }
  }
  // The handlers are in before the echo goes off, so no window is left in
  // which a signal could end or stop the process with a silent terminal.
  tcsetattr(fd_, TCSANOW, &silent);
}

CSilentTerminal::~CSilentTerminal() {
  if (!active_)
    return;
  const SignalsBlocked blocked;
  g_silent = 0;
  tcsetattr(fd_, TCSANOW, &saved_);
  for (std::size_t i = 0; i < kSignals; ++i) {
    if (replaced_[i])
      sigaction(kHandled[i].signo, &old_[i], nullptr);
  }
}
