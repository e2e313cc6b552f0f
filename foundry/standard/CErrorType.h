//===- CErrorType.h - Classifies socket error codes ------------------------===//
//
// The one test that both blocking sends share: does a failed send mean "try
// again once the socket can take data" rather than a real failure?
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CERRORTYPE_H
#define FOUNDRY_STANDARD_CERRORTYPE_H

#include <cstdint>

class CErrorType {
public:
  virtual ~CErrorType() = default;

  /// True for the codes of a send that would block or whose wait ran out:
  /// EAGAIN/EWOULDBLOCK, ETIMEDOUT and ETIME (ACE reports every expired wait
  /// as ETIME). False for every other code, 0 included.
  static bool isTimeout(int32_t code);
};

namespace tern {
using ::CErrorType;
} // namespace tern

#endif
