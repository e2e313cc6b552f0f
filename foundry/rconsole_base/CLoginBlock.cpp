//===- CLoginBlock.cpp - The client's answer to the login challenge -------===//

#include "rconsole_base/CLoginBlock.h"

#include <algorithm>
#include <cstring>

namespace tern {

std::string CLoginBlock::key(std::string password, bool longKey) {
  if (password.empty())
    password = " ";
  const std::size_t length = longKey ? LONG_KEY_LENGTH : SHORT_KEY_LENGTH;
  if (password.size() > length)
    password.resize(length);
  return password;
}

void CLoginBlock::answer(unsigned char* block, const std::string& user,
                         const std::string& password, CBlowfish& cipher) {
  std::memcpy(block, user.data(), std::min(user.size(), USER_LENGTH));
  const bool longKey = block[LONG_KEY_FLAG] != 0;
  if (longKey)
    block[LONG_KEY_ACCEPTED] = 1;
  const std::string bytes = key(password, longKey);
  cipher.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  cipher.encrypt(block + CHALLENGE, SIZE - CHALLENGE, CBlowfish::MODE_CBC);
}

} // namespace tern
