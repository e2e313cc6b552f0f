//===- CPortReplyTest.cpp - Tests of the port-query reply -----------------===//
#include "rconsole_base/CPortReply.h"

#include <gtest/gtest.h>

namespace {

using tern::CPortReply;

// Each row pins one reading. The leading number may have surrounding whitespace and a sign and
// stops at the first non-digit, then is cut to 16 bits: "70000" gives 70000 - 65536 = 4464, and
// "-1" gives 65535. The flag is set only when the text right after the first comma is exactly
// lowercase "clear", followed by the end or by another comma.
TEST(CPortReplyTest, ReadsPortAndClearFlag) {
  struct Row {
    const char* reply;
    uint16_t port;
    bool clear;
  };
  const Row rows[] = {
      {"4000", 4000, false},
      {"4000,clear", 4000, true},
      {"4000,clear,more,text", 4000, true},
      {"4000,CLEAR", 4000, false},
      {"4000, clear", 4000, false},
      {"4000,clear ", 4000, false},
      {"4000,", 4000, false},
      {"4000,,clear", 4000, false},
      {"  4000abc", 4000, false},
      {"\t\n+4000", 4000, false},
      {"70000", 4464, false},
      {"65535", 65535, false},
      {"65536", 0, false},
      {"-1", 65535, false},
      {"", 0, false},
      {"0", 0, false},
      {"abc", 0, false},
      {"clear", 0, false},
      {",clear", 0, true},
      {"4294971296", 4000, false}, // 2^32 + 4000: wraps instead of undefined
  };
  for (const Row& row : rows) {
    // All rows share one test, so the trace names the reply whose expectation failed.
    SCOPED_TRACE(row.reply);
    const CPortReply reply(row.reply);
    EXPECT_EQ(reply.port(), row.port);
    EXPECT_EQ(reply.clear(), row.clear);
  }
}

TEST(CPortReplyTest, TextEndsAtItsFirstZeroByte) {
  // The constructor takes a plain character pointer, so the text stops at the embedded zero and
  // ",clear" is never seen.
  const char reply[] = "4001\0,clear";
  const CPortReply parsed(reply);
  EXPECT_EQ(parsed.port(), 4001);
  EXPECT_FALSE(parsed.clear());
}

} // namespace
