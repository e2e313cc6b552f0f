//===- CDeadline.h - One wait limit over the socket waits of an exchange ---===//
//
// A wait limit for an exchange made of one or more socket waits: each wait
// gets what is left of it, so a peer that trickles cannot stretch the whole.
// A null limit means no limit: the socket operation is handed no time value
// at all and blocks.
//
// One socket wait takes at most INT_MAX milliseconds (about 24.8 days): ACE
// hands a wait to poll(2) as milliseconds in an int, so a longer one would
// wrap into a short wait (4294968 s into 0.7 s) or into none at all. A wait
// is cut to that length, and when a cut wait expires while the limit has
// time left, wait() waits again: a limit holds however long it is.
//
//   tern::CDeadline deadline(limit);                 // limit: 30 days, or null
//   ssize_t n = deadline.wait([&](const ACE_Time_Value* left) {
//     return socket.recv(buffer, size, sender, 0, left);   // 24.8 days, then
//   });                                                     // the 5.2 left
//   // n == -1 with errno ETIME only once the 30 days have passed
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CDEADLINE_H
#define FOUNDRY_STANDARD_CDEADLINE_H

#include <ace/Time_Value.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>

namespace tern {

class CDeadline {
public:
  using Clock = std::chrono::steady_clock;
  /// Where the time comes from; tests give a clock of their own.
  using Now = std::function<Clock::time_point()>;

  /// The longest wait handed to one socket operation, in milliseconds.
  static constexpr int64_t kLongestWaitMsec = INT_MAX;

  /// Starts the limit now; `limit` null for no limit. A limit beyond
  /// INT32_MAX seconds (68 years) counts as that long.
  explicit CDeadline(const ACE_Time_Value* limit, Now now = &Clock::now);

  /// The wait for the next socket operation: null for no limit, else what
  /// is left of the limit, cut to kLongestWaitMsec. False when the limit has
  /// passed.
  bool next(const ACE_Time_Value*& wait);

  /// Calls `operation` with the waits that next() hands out until it ends
  /// other than by the expiry of a cut wait (-1 with errno ETIME, as ACE's
  /// timed socket operations report it), and gives that result: data, a
  /// close, a failure, or the expiry of the limit itself. When the limit has
  /// passed before a call, -1 with errno ETIME without calling it.
  template <class Operation>
  auto wait(Operation&& operation) -> decltype(operation(nullptr)) {
    for (;;) {
      const ACE_Time_Value* left = nullptr;
      if (!next(left)) {
        errno = ETIME;
        return -1;
      }
      const auto result = operation(left);
      if (!(cut_ && result < 0 && errno == ETIME))
        return result;
    }
  }

private:
  Now now_;
  bool limited_;
  Clock::time_point end_;
  ACE_Time_Value left_;
  // Whether the last wait handed out is shorter than what was left.
  bool cut_;
};

} // namespace tern

#endif
