//===- CDeadlineTest.cpp - Tests for CDeadline -----------------------------===//
//
// No test waits: the clock is the test's own, and the socket operation is a
// stand-in that records the wait it is handed and moves the clock on.
//
//===----------------------------------------------------------------------===//
#include "standard/CDeadline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using tern::CDeadline;

// A clock that stands still until a stand-in operation moves it.
struct FakeClock {
  CDeadline::Clock::time_point now{};
  CDeadline::Now reader() {
    return [this] { return now; };
  }
};

// What reached the socket layer: each wait in milliseconds (-1 for none).
// With `results` empty every call expires: the whole wait passes and the
// call gives -1 with ETIME, as ACE's timed socket operations do. Otherwise
// each call takes the next result: a count, or -errno after the whole wait.
struct FakeSocket {
  FakeClock& clock;
  std::vector<int64_t> results;
  std::vector<int64_t> waits;

  ssize_t operator()(const ACE_Time_Value* wait) {
    waits.push_back(wait ? static_cast<int64_t>(wait->get_msec()) : -1);
    const int64_t result = waits.size() <= results.size() ? results[waits.size() - 1] : -ETIME;
    if (result < 0 && wait)
      clock.now += std::chrono::microseconds(wait->sec() * 1000000 + wait->usec());
    if (result >= 0)
      return static_cast<ssize_t>(result);
    errno = static_cast<int>(-result);
    return -1;
  }
};

constexpr int64_t kLongest = INT_MAX; // ms: ACE hands a wait to poll as an int

// What reaches the socket layer under a limit: waits that it takes whole (at
// most INT_MAX ms each, as ACE turns them into an int), together exactly the
// limit, and then the limit's own expiry; a later operation under the same
// limit is not called. No limit hands no wait.
TEST(CDeadlineTest, LimitsReachTheSocketInWaitsItCanTake) {
  struct Row {
    int64_t limitSec;
    std::vector<int64_t> waits;
  };
  const Row rows[] = {
      {1, {1000}},
      {2147483, {2147483000}},
      {2147484, {kLongest, 2147484000 - kLongest}},
      {4294968, {kLongest, kLongest, 4294968000 - 2 * kLongest}},
      // 2147483647 s is exactly 1000 waits of INT_MAX ms.
      {2147483647, std::vector<int64_t>(1000, kLongest)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.limitSec) + " s");
    FakeClock clock;
    FakeSocket socket{clock, {}, {}};
    const ACE_Time_Value limit(static_cast<time_t>(row.limitSec));
    CDeadline deadline(&limit, clock.reader());
    errno = 0;
    EXPECT_EQ(deadline.wait(socket), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_EQ(socket.waits, row.waits);
    int64_t sum = 0;
    for (int64_t wait : socket.waits) {
      EXPECT_GT(wait, 0);
      EXPECT_LE(wait, kLongest);
      sum += wait;
    }
    EXPECT_EQ(sum, row.limitSec * 1000);

    errno = 0;
    EXPECT_EQ(deadline.wait(socket), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_EQ(socket.waits.size(), row.waits.size());
  }

  FakeClock clock;
  FakeSocket socket{clock, {5}, {}};
  CDeadline unlimited(nullptr, clock.reader());
  EXPECT_EQ(unlimited.wait(socket), 5);
  EXPECT_EQ(socket.waits, std::vector<int64_t>{-1});
}

// A wait cut to what the socket takes ends the operation only when something
// other than its expiry ends it: the operation's result as it came.
TEST(CDeadlineTest, OnlyTheLimitsOwnExpiryIsReported) {
  struct Row {
    const char* name;
    std::vector<int64_t> results;
    ssize_t result;
    int error; // with a result of -1
  };
  const Row rows[] = {
      {"data in the second wait", {-ETIME, 7}, 7, 0},
      {"closed in the third wait", {-ETIME, -ETIME, 0}, 0, 0},
      {"reset in the second wait", {-ETIME, -ECONNRESET}, -1, ECONNRESET},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeClock clock;
    FakeSocket socket{clock, row.results, {}};
    const ACE_Time_Value limit(4294968);
    CDeadline deadline(&limit, clock.reader());
    errno = 0;
    const ssize_t result = deadline.wait(socket);
    const int error = errno;
    EXPECT_EQ(result, row.result);
    if (result < 0) {
      EXPECT_EQ(error, row.error);
    }
    EXPECT_EQ(socket.waits.size(), row.results.size());
  }
}

} // namespace
