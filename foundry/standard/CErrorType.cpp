//===- CErrorType.cpp - Classifies socket error codes ----------------------===//
#include "standard/CErrorType.h"

#include <cerrno>

bool CErrorType::isTimeout(int32_t code) {
  switch (code) {
  // EAGAIN and EWOULDBLOCK share one value on many systems, and two equal case labels would not
  // compile.
  case EAGAIN:
#if EWOULDBLOCK != EAGAIN
  case EWOULDBLOCK:
#endif
  case ETIMEDOUT:
  case ETIME:
    return true;
  default:
    return false;
  }
}
