//===- CDeadline.cpp - One wait limit over the socket waits of an exchange -===//
#include "standard/CDeadline.h"

#include <utility>

namespace tern {

CDeadline::CDeadline(const ACE_Time_Value* limit, Now now)
    : now_(std::move(now)), limited_(limit != nullptr),
      end_(now_() + std::chrono::seconds(limited_ ? limit->sec() : 0)), left_() {}

bool CDeadline::next(const ACE_Time_Value*& wait) {
  wait = nullptr;
  if (!limited_)
    return true;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end_ - now_()).count();
  if (left <= 0)
    return false;
  left_.set(static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000));
  wait = &left_;
  return true;
}

} // namespace tern
