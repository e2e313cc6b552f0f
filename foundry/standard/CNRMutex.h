//===- CNRMutex.h - A non-recursive mutex over ACE ------------------------===//
//
// A non-recursive mutex on ACE's portable one; the reference-counted
// pointer guards its shared count with it. It serves threads of one process
// only: ACE cannot make an unnamed process-shared mutex on this platform,
// and nothing here shares one across processes.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CNRMUTEX_H
#define FOUNDRY_STANDARD_CNRMUTEX_H

#include <ace/Mutex.h>

namespace tern {

class CNRMutex {
public:
  CNRMutex();
  CNRMutex(const CNRMutex&) = delete;
  CNRMutex& operator=(const CNRMutex&) = delete;
  virtual ~CNRMutex();

  /// 0 on success, -1 on failure.
  int acquire();
  /// 0 when the mutex was free and is now held, -1 when another holds it.
  int tryAcquire();
  int release();

private:
  ACE_Mutex mutex_;
};

} // namespace tern

#endif
