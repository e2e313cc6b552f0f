//===- CGuard.h - Scope lock ----------------------------------------------===//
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
