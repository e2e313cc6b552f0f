//===- CDeadline.cpp - One wait limit over the socket waits of an exchange -===//
#include "standard/CDeadline.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tern {

namespace {

// Every limit the clock can hold from any start: the steady clock counts
// nanoseconds in 64 bits, some 292 years.
std::chrono::microseconds span(const ACE_Time_Value& limit) {
  const time_t seconds = std::min<time_t>(limit.sec(), INT32_MAX);
  return std::chrono::seconds(seconds) + std::chrono::microseconds(limit.usec());
}

} // namespace

CDeadline::CDeadline(const ACE_Time_Value* limit, Now now)
    : now_(std::move(now)), limited_(limit != nullptr),
      end_(limited_ ? now_() + span(*limit) : Clock::time_point()), left_(), cut_(false) {}

bool CDeadline::next(const ACE_Time_Value*& wait) {
  constexpr int64_t kLongestWaitUsec = kLongestWaitMsec * 1000;
  wait = nullptr;
  cut_ = false;
  if (!limited_)
    return true;
  int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(end_ - now_()).count();
  if (left <= 0)
    return false;
  if (left > kLongestWaitUsec) {
    left = kLongestWaitUsec;
    cut_ = true;
  }
  left_.set(static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000));
  wait = &left_;
  return true;
}

} // namespace tern
