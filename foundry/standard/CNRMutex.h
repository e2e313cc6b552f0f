//===- CNRMutex.h - A non-recursive mutex over ACE ------------------------===//
#ifndef FOUNDRY_STANDARD_CNRMUTEX_H
#define FOUNDRY_STANDARD_CNRMUTEX_H

#include <ace/Mutex.h>

namespace tern {

/// A mutex for threads of one process. (ACE cannot make an unnamed
/// process-shared mutex on this platform; nothing here shares one across
/// processes.)
class CNRMutex {
public:
  CNRMutex();
  CNRMutex(const CNRMutex&) = delete;
  CNRMutex& operator=(const CNRMutex&) = delete;
  virtual ~CNRMutex();

  /// 0 on success, -1 on failure.
  int acquire();
  int release();

private:
  ACE_Mutex mutex_;
};

} // namespace tern

#endif
