//===- CSilentTerminal.cpp - Echo off while a password is typed -----------===//
#include "CSilentTerminal.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace {

// What the handlers share with the object. Written only while the handled
// signals are blocked (by the object, or by a handler, since every handler
// blocks them all), so that no handler sees one half-written.
int g_terminalFd = -1;
// The mode to put back, as the terminal had it when the tool got it in the
// foreground, and the silent mode made from it.
termios g_savedMode{};
termios g_silentMode{};
// Set while the terminal is silenced by us and g_savedMode is to be put back.
volatile sig_atomic_t g_held = 0;
// Set while an object lives; cleared before the mode is put back for good,
// so that a late SIGCONT cannot silence the terminal again.
volatile sig_atomic_t g_live = 0;

// The handlers make async-signal-safe calls only, and keep errno for the
// code they interrupt.

// A terminal that is not the controlling one has no foreground group
// (tcgetpgrp fails): no job control applies and it is always ours.
bool ownsTerminal() {
  const pid_t foreground = tcgetpgrp(g_terminalFd);
  return foreground == -1 || foreground == getpgrp();
}

bool sameMode(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag)
    return false;
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i])
      return false;
  }
  return true;
}

// In the foreground: takes the terminal's mode and turns its echo off,
// unless the terminal still has the silent mode set here. A shell gives the
// terminal its own mode while the job is stopped, also after a SIGSTOP that
// no handler saw; that is the mode to put back at the end.
void silence() {
  termios now{};
  if (g_live == 0 || !ownsTerminal() || tcgetattr(g_terminalFd, &now) != 0)
    return;
  if (g_held != 0 && sameMode(now, g_silentMode))
    return;
  g_savedMode = now;
  g_silentMode = now;
  g_silentMode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  g_silentMode.c_lflag |= ICANON;
  g_held = 1;
  tcsetattr(g_terminalFd, TCSANOW, &g_silentMode);
}

// What was typed of the password and not read yet, when the mode is put
// back.
enum class Typed { kKeep, kDiscard };

// In the background the terminal's mode is the shell's (its line editor's,
// say): it is left alone, and still to be put back once in the foreground.
// On the way to ending or stopping, the unread input is discarded first, as
// the terminal driver discards it for Ctrl-C and Ctrl-Z: part of a password
// left there would be read by the shell that gets the terminal next, and
// shown on its command line. It is flushed before the echo comes back, as
// TCSAFLUSH does, but without the wait for pending output that TCSAFLUSH
// adds: a serial line whose output is held by Ctrl-S would make it endless.
// The normal way out keeps what was typed after the password's line: the
// commands.
void putBack(Typed typed) {
  if (g_held != 0 && ownsTerminal()) {
    if (typed == Typed::kDiscard)
      tcflush(g_terminalFd, TCIFLUSH);
    tcsetattr(g_terminalFd, TCSANOW, &g_savedMode);
    g_held = 0;
  }
}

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

extern "C" void restoreAndEnd(int signo) {
  putBack(Typed::kDiscard);
  setDefaultAndRaise(signo);
  // Still running: the kernel drops a default action sent to the first
  // process of a PID namespace (PID 1 of a container started without an
  // init), even one it raises itself. Going back to the read would take a
  // password typed with the echo on; the tool ends here instead, with the
  // status a shell shows for a process ended by the signal.
  _exit(128 + signo);
}

extern "C" void restoreAndStop(int signo);

extern "C" void silenceAgain(int) {
  const int saved = errno;
  silence();
  errno = saved;
}

struct Handled {
  int signo;
  void (*handler)(int);
};
const Handled kHandled[] = {
    {SIGINT, restoreAndEnd},    {SIGTERM, restoreAndEnd},  {SIGHUP, restoreAndEnd},
    {SIGQUIT, restoreAndEnd},   {SIGPIPE, restoreAndEnd},  {SIGALRM, restoreAndEnd},
    {SIGVTALRM, restoreAndEnd}, {SIGPROF, restoreAndEnd},  {SIGUSR1, restoreAndEnd},
    {SIGUSR2, restoreAndEnd},   {SIGXCPU, restoreAndEnd},  {SIGXFSZ, restoreAndEnd},
    {SIGTSTP, restoreAndStop},  {SIGTTIN, restoreAndStop}, {SIGTTOU, restoreAndStop},
    {SIGCONT, silenceAgain},
};

sigset_t handledSignals() {
  sigset_t all;
  sigemptyset(&all);
  for (const Handled& handled : kHandled)
    sigaddset(&all, handled.signo);
  return all;
}

void install(int signo, void (*handler)(int)) {
  struct sigaction ours {};
  ours.sa_handler = handler;
  // One handler at a time: SIGCONT's runs once the stop handler that the
  // process was stopped in has returned.
  ours.sa_mask = handledSignals();
  // The wait for the foreground and the read of the password go on after
  // the job is continued.
  ours.sa_flags = SA_RESTART;
  sigaction(signo, &ours, nullptr);
}

extern "C" void restoreAndStop(int signo) {
  const int saved = errno;
  putBack(Typed::kDiscard);
  setDefaultAndRaise(signo); // stopped here until continued
  install(signo, restoreAndStop);
  // Continued, or never stopped: the kernel throws the stop away in a
  // process group with no shell to continue it (the tool leading its own
  // terminal session, as under ssh -t or tmux, or as PID 1 of a container),
  // and no SIGCONT follows. Either way the prompt goes on, so the echo goes
  // off again here. What was typed before the stop is gone either way, as
  // after Ctrl-Z: the password is typed again from its start.
  silence();
  errno = saved;
}

sigset_t onlyContinue() {
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  return cont;
}

// Blocks every handled signal for its lifetime.
class SignalsBlocked {
public:
  SignalsBlocked() {
    const sigset_t all = handledSignals();
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t before_{};
};

} // namespace

static_assert(sizeof kHandled / sizeof kHandled[0] == CSilentTerminal::kSignals,
              "one slot per signal");

CSilentTerminal::CSilentTerminal(int fd) {
  termios probe{};
  if (tcgetattr(fd, &probe) != 0)
    return;
  active_ = true;
  {
    const SignalsBlocked blocked;
    g_terminalFd = fd;
    g_held = 0;
    g_live = 1;
    for (std::size_t i = 0; i < kSignals; ++i) {
      if (sigaction(kHandled[i].signo, nullptr, &old_[i]) != 0)
        continue;
      if (old_[i].sa_handler == SIG_IGN && kHandled[i].signo != SIGCONT)
        continue;
      install(kHandled[i].signo, kHandled[i].handler);
      replaced_[i] = true;
    }
  }
  // A parent may hand its children SIGCONT blocked; the handler must still
  // run once the process is continued.
  const sigset_t cont = onlyContinue();
  sigset_t inherited;
  if (sigprocmask(SIG_UNBLOCK, &cont, &inherited) == 0)
    continueUnblocked_ = sigismember(&inherited, SIGCONT) == 1;
  // The handlers are in before the terminal is touched, so no window is left
  // in which a signal could end or stop the process with a silent terminal.
  //
  // tcdrain changes nothing, but in a background job it raises SIGTTOU as
  // any change of the terminal would: the job stops here until it is
  // continued, and goes on once it is in the foreground (its SIGCONT handler
  // has silenced the terminal by then). With SIGTTOU ignored or blocked it
  // returns at once.
  if (!ownsTerminal())
    tcdrain(fd);
  const SignalsBlocked blocked;
  silence();
}

CSilentTerminal::~CSilentTerminal() {
  if (!active_)
    return;
  {
    const SignalsBlocked blocked;
    g_live = 0;
    putBack(Typed::kKeep);
    for (std::size_t i = 0; i < kSignals; ++i) {
      if (replaced_[i])
        sigaction(kHandled[i].signo, &old_[i], nullptr);
    }
  }
  if (continueUnblocked_) {
    const sigset_t cont = onlyContinue();
    sigprocmask(SIG_BLOCK, &cont, nullptr);
  }
}
