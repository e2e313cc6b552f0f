//===- CGuard.h - Scope lock ----------------------------------------------===//
//
// Ties holding a mutex to a scope, so that no path out of it (a return or an
// exception) leaves the mutex locked. Works with any class that has
// acquire() and release(), such as CMutex and CNRMutex.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CGUARD_H
#define FOUNDRY_STANDARD_CGUARD_H

namespace tern {

/// Holds `mutex` from construction to destruction, also when the scope is
/// left by an exception. Lock results are not reported.
template <class Mutex>
class CGuard {
public:
  explicit CGuard(Mutex& mutex) : mutex_(&mutex) { mutex_->acquire(); }
  CGuard(const CGuard&) = delete;
  CGuard& operator=(const CGuard&) = delete;
  virtual ~CGuard() { mutex_->release(); }

private:
  Mutex* mutex_;
};

} // namespace tern

#endif
