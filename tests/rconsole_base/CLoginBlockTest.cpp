//===- CLoginBlockTest.cpp - Tests of the login challenge answer ----------===//
#include "rconsole_base/CLoginBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tern::CBlowfish;
using tern::CLoginBlock;

using Block = std::vector<unsigned char>;

// A block as a server might send it: every byte distinct from its
// neighbours, the long-key flag as asked.
Block serverBlock(bool longKey) {
  Block block(CLoginBlock::kSize);
  // The fill gives each byte the value i * 7 + 3 mod 256, so neighbours differ by 7 (byte 0 is 3,
  // byte 1 is 10), and any byte that is moved or overwritten by the answer shows up.
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<unsigned char>(i * 7 + 3);
  // The two flag positions are then overwritten with fixed values, the flag being 0x80 or 0, so
  // that longKey() can be checked against what was asked.
  block[CLoginBlock::kLongKeyAccepted] = 0x5A;
  block[CLoginBlock::kLongKeyFlag] = longKey ? 0x80 : 0;
  return block;
}

CBlowfish keyed(const std::string& key) {
  CBlowfish cipher;
  cipher.init(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return cipher;
}

// The block answered as the client does: its cipher keyed with the key that
// the password gives under the block's flag.
Block answered(Block block, const std::string& user, const std::string& password) {
  // The key is chosen from the flag as the server sent it, before answer() writes into the block.
  const CBlowfish cipher = keyed(CLoginBlock::key(password, CLoginBlock::longKey(block.data())));
  CLoginBlock::answer(block.data(), user, cipher);
  return block;
}

TEST(CLoginBlockTest, KeyIsThePasswordCutByTheFlag) {
  struct Row {
    const char* password;
    bool longKey;
    std::string key;
  };
  const std::string seventyFive(75, 'k');
  // An empty password becomes one space under either flag; without the flag the key is the
  // password's first 7 characters, and with it the whole password.
  const Row rows[] = {
      {"", false, " "},
      {"", true, " "},
      {"abc", false, "abc"},
      {"abcdefg", false, "abcdefg"},
      {"abcdefghijklmnopqrst", false, "abcdefg"},
      {"abcdefghijklmnopqrst", true, "abcdefghijklmnopqrst"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.password);
    EXPECT_EQ(CLoginBlock::key(row.password, row.longKey), row.key);
  }
  // Even a long key is cut: 80 characters give a key of 75.
  EXPECT_EQ(CLoginBlock::key(std::string(80, 'k'), true), seventyFive);
}

TEST(CLoginBlockTest, UserNameAndFlagBytes) {
  for (bool longKey : {false, true}) {
    SCOPED_TRACE(longKey ? "long key" : "short key");
    const Block sent = serverBlock(longKey);
    const std::string user(300, 'u');
    const Block back = answered(sent, user, "secret");
    // The first 250 bytes carry the name cut to 250 characters; bytes 250 to 253 and 255 stay as
    // sent, and byte 254 becomes 1 only when the long key was asked for.
    EXPECT_EQ(std::string(back.begin(), back.begin() + 250), user.substr(0, 250));
    for (std::size_t i = 250; i < 254; ++i)
      EXPECT_EQ(back[i], sent[i]) << "byte " << i;
    EXPECT_EQ(back[254], longKey ? 1 : sent[254]);
    EXPECT_EQ(back[255], sent[255]);
  }
  // A short name leaves the bytes after it as the server sent them.
  const Block sent = serverBlock(false);
  const Block back = answered(sent, "admin", "secret");
  EXPECT_EQ(std::string(back.begin(), back.begin() + 5), "admin");
  EXPECT_TRUE(std::equal(back.begin() + 5, back.begin() + 256, sent.begin() + 5));
}

TEST(CLoginBlockTest, ChallengeIsEncipheredInOneChainedPass) {
  struct Row {
    const char* password;
    bool longKey;
    std::string key;
  };
  const Row rows[] = {
      {"secret", false, "secret"},
      {"", false, " "},
      {"abcdefghijklmnopqrst", false, "abcdefg"},
      {"abcdefghijklmnopqrst", true, "abcdefghijklmnopqrst"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.password) + (row.longKey ? ", long key" : ""));
    const Block sent = serverBlock(row.longKey);
    EXPECT_EQ(CLoginBlock::longKey(sent.data()), row.longKey);
    const Block back = answered(sent, "admin", row.password);

    // One CBC pass: deciphering the 768 bytes in one call restores them.
    Block challenge(back.begin() + 256, back.end());
    keyed(row.key).decrypt(challenge.data(), challenge.size(), CBlowfish::MODE_CBC);
    EXPECT_TRUE(std::equal(challenge.begin(), challenge.end(), sent.begin() + 256));
  }
}

TEST(CLoginBlockTest, EqualChallengeBlocksAreChained) {
  Block sent = serverBlock(false);
  // With every challenge byte equal, enciphering each 8-byte block alone would give equal first
  // and second blocks; chaining makes them differ.
  std::fill(sent.begin() + 256, sent.end(), 0x11);
  const Block back = answered(sent, "admin", "secret");
  EXPECT_FALSE(std::equal(back.begin() + 256, back.begin() + 264, back.begin() + 264));
}

TEST(CLoginBlockTest, OnlyTheKeyLengthOfThePasswordCounts) {
  const Block sent = serverBlock(false);
  // Without the flag only 7 characters reach the key, so extra ones change nothing, and an empty
  // password answers exactly as a single space does.
  EXPECT_EQ(answered(sent, "admin", "abcdefgXYZ"), answered(sent, "admin", "abcdefg"));
  EXPECT_EQ(answered(sent, "admin", ""), answered(sent, "admin", " "));
  const Block flagged = serverBlock(true);
  // With the flag the extra characters enter the key and change the answer.
  EXPECT_NE(answered(flagged, "admin", "abcdefgXYZ"), answered(flagged, "admin", "abcdefg"));
}

} // namespace
