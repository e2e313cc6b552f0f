//===- CLoginBlock.cpp - The client's answer to the login challenge -------===//

#include "rconsole_base/CLoginBlock.h"

#include <algorithm>
#include <cstring>

namespace tern {

std::string CLoginBlock::key(const std::string& password, bool longKey) {
  // Built once from the password: no second copy of it is left behind.
  if (password.empty())
    return " ";
  const std::size_t length = longKey ? kLongKeyLength : kShortKeyLength;
  return password.substr(0, length);
}

void CLoginBlock::answer(unsigned char* block, const std::string& user, const CBlowfish& cipher) {
  // A fixed-width field of the block, not a C string: the server's bytes
  // stay after the name.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(block, user.data(), std::min(user.size(), kUserLength));
  if (longKey(block))
    block[kLongKeyAccepted] = 1;
  cipher.encrypt(block + kChallenge, kSize - kChallenge, CBlowfish::MODE_CBC);
}

} // namespace tern
