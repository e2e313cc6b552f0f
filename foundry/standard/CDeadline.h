//===- CDeadline.h - One wait limit over the socket waits of an exchange ---===//
//
// A wait limit for an exchange made of several socket waits: each wait gets
// what is left of it, so a peer that trickles cannot stretch the whole.
// A null limit means no limit: every wait is handed no time value at all,
// and the socket operation blocks.
//
//   tern::CDeadline deadline(limit);                 // limit: 3 s, or null
//   ssize_t n = deadline.wait([&](const ACE_Time_Value* left) {
//     return socket.recv(buffer, size, sender, 0, left);
//   });                                              // -1, ETIME: 3 s passed
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CDEADLINE_H
#define FOUNDRY_STANDARD_CDEADLINE_H

#include <ace/Time_Value.h>

#include <cerrno>
#include <chrono>
#include <functional>

namespace tern {

class CDeadline {
public:
  using Clock = std::chrono::steady_clock;
  /// Where the time comes from; tests give a clock of their own.
  using Now = std::function<Clock::time_point()>;

  /// Starts the limit now; `limit` null for no limit.
  explicit CDeadline(const ACE_Time_Value* limit, Now now = &Clock::now);

  /// The wait for the next socket operation (null: no limit), or false when
  /// the limit has passed.
  bool next(const ACE_Time_Value*& wait);

  /// Calls `operation` with the wait that next() hands out and gives its
  /// result; -1 with errno ETIME, as an expired socket wait reports it,
  /// without calling it when the limit has passed.
  template <class Operation>
  auto wait(Operation&& operation) -> decltype(operation(nullptr)) {
    const ACE_Time_Value* left = nullptr;
    if (!next(left)) {
      errno = ETIME;
      return -1;
    }
    return operation(left);
  }

private:
  Now now_;
  bool limited_;
  Clock::time_point end_;
  ACE_Time_Value left_;
};

} // namespace tern

#endif
