//===- CSecretMemory.h - Overwriting the memory that held a secret --------===//
//
// A password, a user name or a key is overwritten with zero bytes wherever
// it was held before that memory is given back or left behind: a string's
// whole storage (also the bytes past a shorter text it holds now), a buffer,
// and the stack area below the caller where returned calls kept copies that
// no variable names any more (a string's inline storage, registers that a
// call saved).
//
//   std::string password, user;
//   const tern::CSecretMemory::Guard guard(password, user);
//   ...                        // on every way out, both are wiped
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSECRETMEMORY_H
#define FOUNDRY_STANDARD_CSECRETMEMORY_H

#include <array>
#include <cstddef>
#include <string>

namespace tern {

class CSecretMemory {
public:
  /// The stack area that wipeStack() overwrites: more than the calls of a
  /// command-line parse or of a console login take below their caller.
  static constexpr std::size_t kStackBytes = std::size_t{64} * 1024;

  /// Overwrites all of `secret`'s storage, up to its capacity, and empties
  /// it. The storage stays with the string (its capacity is unchanged).
  static void wipe(std::string& secret);
  /// Overwrites `size` bytes at `data`; never left out by the optimizer.
  static void wipe(void* data, std::size_t size);
  /// Overwrites kStackBytes of the stack just below the caller's frame:
  /// the frames of the calls the caller made, which have returned.
  static void wipeStack();

  /// Wipes the strings it names (up to four) when it goes out of scope,
  /// also by an exception. Name them before anything is put into them.
  class Guard {
  public:
    template <class... Secrets>
    explicit Guard(Secrets&... secrets) : secrets_{&secrets...}, count_(sizeof...(secrets)) {
      static_assert(sizeof...(secrets) <= kMost, "a guard names at most four strings");
    }
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    static constexpr std::size_t kMost = 4;
    std::array<std::string*, kMost> secrets_;
    std::size_t count_;
  };
};

} // namespace tern

#endif
