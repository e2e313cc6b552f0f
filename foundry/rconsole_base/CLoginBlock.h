//===- CLoginBlock.h - The client's answer to the login challenge ---------===//
//
// On an enciphered console connection the server opens with a 1024-byte
// login block. The client answers it in place and sends it back, both ways
// unenciphered on the wire:
//
//   offset   size  sent back
//   0        250   the user name (at most 250 bytes, no terminator); the
//                  bytes after a shorter name as received
//   250      4     as received
//   254      1     1 when byte 255 is not zero, otherwise as received
//   255      1     as received: not zero lets the password key be 75 bytes
//   256      768   the challenge, Blowfish CBC from a zero chaining value in
//                  one pass over all 96 blocks, keyed with the password key
//
// The password key is the password (an empty one becomes a single blank)
// cut to 7 bytes, or to 75 with the long-key flag; the cipher's own key
// schedule uses at most the first 56 of them.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CLOGINBLOCK_H
#define FOUNDRY_RCONSOLE_BASE_CLOGINBLOCK_H

#include "security/CBlowfish.h"

#include <cstddef>
#include <string>

namespace tern {

class CLoginBlock {
public:
  static constexpr std::size_t kSize = 1024;
  static constexpr std::size_t kUserLength = 250;
  static constexpr std::size_t kLongKeyAccepted = 254;
  static constexpr std::size_t kLongKeyFlag = 255;
  static constexpr std::size_t kChallenge = 256;
  static constexpr std::size_t kShortKeyLength = 7;
  static constexpr std::size_t kLongKeyLength = 75;

  /// The key bytes that `password` gives under the long-key flag or not.
  /// The connection's cipher is keyed with them for the login and for
  /// everything after it.
  ///
  ///   key("", false)                     // " "
  ///   key("abcdefghij", false)           // "abcdefg"
  ///   key("abcdefghij", true)            // "abcdefghij"
  static std::string key(const std::string& password, bool longKey);

  /// Whether the server's `block` sets the long-key flag.
  static bool longKey(const unsigned char* block) { return block[kLongKeyFlag] != 0; }

  /// Answers the kSize-byte `block` in place for `user`, enciphering the
  /// challenge with `cipher`, which the caller has keyed with
  /// key(password, longKey(block)).
  static void answer(unsigned char* block, const std::string& user, const CBlowfish& cipher);
};

} // namespace tern

#endif
