//===- CMutex.h - A mutex on the operating system's own primitive ---------===//
//
// A plain, non-recursive POSIX mutex for threads of one process, with the
// acquire/release interface that CGuard expects.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CMUTEX_H
#define FOUNDRY_STANDARD_CMUTEX_H

#include <pthread.h>

namespace tern {

class CMutex {
public:
  CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;
  virtual ~CMutex();

  /// Waits without a time limit; 0 on success, an error number otherwise.
  int acquire();
  /// 0 when the mutex was free and is now held, EBUSY when another holds it.
  int tryAcquire();
  int release();

private:
  pthread_mutex_t handle_;
};

} // namespace tern

#endif
