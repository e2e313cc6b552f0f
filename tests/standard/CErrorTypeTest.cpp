//===- CErrorTypeTest.cpp - Tests for CErrorType ---------------------------===//
#include "standard/CErrorType.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(CErrorTypeTest, IsTimeoutOnlyForWouldBlockAndExpiredWaits) {
  struct Row {
    int code;
    bool timeout;
  };
  const Row rows[] = {
      {EAGAIN, true},
      {EWOULDBLOCK, true},
      {ETIMEDOUT, true},
      {ETIME, true},
      {0, false},
      {EPIPE, false},
      {ECONNRESET, false},
      {ECONNREFUSED, false},
      {EBADF, false},
      {EINTR, false},
      {EINPROGRESS, false},
      {-1, false},
      // The Windows codes of the same meaning are plain numbers here.
      {10035, false},
      {10060, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    EXPECT_EQ(CErrorType::isTimeout(row.code), row.timeout);
  }
}

} // namespace
