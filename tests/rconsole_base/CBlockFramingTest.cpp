//===- CBlockFramingTest.cpp - Tests of the enciphered block framing ------===//
#include "rconsole_base/CBlockFraming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tern::CBlockFraming;
using tern::CBlowfish;

CBlowfish keyed(const std::string& key) {
  CBlowfish cipher;
  cipher.init(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return cipher;
}

TEST(CBlockFramingTest, PaddedLength) {
  const std::size_t rows[][2] = {{0, 8},   {1, 8},   {7, 8},   {8, 8},        {9, 16},
                                 {15, 16}, {16, 16}, {17, 24}, {16384, 16384}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(CBlockFraming::paddedLength(row[0]), row[1]);
  }
}

TEST(CBlockFramingTest, EachBlockIsEncipheredAlone) {
  const CBlowfish cipher = keyed("secret");
  const std::string plain = "same8byt"
                            "same8byt"
                            "other8by";
  unsigned char data[24];
  std::memcpy(data, plain.data(), sizeof data);
  CBlockFraming::encipher(cipher, data, sizeof data);
  EXPECT_EQ(0, std::memcmp(data, data + 8, 8));
  EXPECT_NE(0, std::memcmp(data, data + 16, 8));

  unsigned char single[8];
  std::memcpy(single, plain.data() + 16, sizeof single);
  cipher.encrypt(single, 8, CBlowfish::MODE_CBC);
  EXPECT_EQ(0, std::memcmp(data + 16, single, 8));

  CBlockFraming::decipher(cipher, data, sizeof data);
  EXPECT_EQ(0, std::memcmp(data, plain.data(), sizeof data));
}

// Blocks are independent, so a receiver can decipher any whole number of
// them as they arrive.
TEST(CBlockFramingTest, BlocksDecipherInAnyGrouping) {
  const CBlowfish cipher = keyed("k");
  unsigned char data[32];
  for (int i = 0; i < 32; ++i)
    data[i] = static_cast<unsigned char>(i);
  CBlockFraming::encipher(cipher, data, sizeof data);
  CBlockFraming::decipher(cipher, data, 8);
  CBlockFraming::decipher(cipher, data + 8, 24);
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(data[i], i);
}

// A message as it is framed: zero-padded to whole blocks, one at least.
std::string framed(const std::string& text) {
  return text + std::string(CBlockFraming::paddedLength(text.size()) - text.size(), '\0');
}

// Padding is the run of zero bytes at the end of each block, wherever the
// messages' boundaries fall in what was read; zero bytes before other bytes
// of their block are data.
TEST(CBlockFramingTest, DropPaddingKeepsTheTextOfEveryBlock) {
  struct Row {
    const char* name;
    std::string data;
    std::string kept;
  };
  const std::string z(1, '\0');
  const Row rows[] = {
      {"nothing", "", ""},
      {"a full block", "abcdefgh", "abcdefgh"},
      {"one message", framed("ab"), "ab"},
      {"two messages read together", framed("Hello\n") + framed("\n"), "Hello\n\n"},
      {"padding alone", framed("") + framed(""), ""},
      {"record marker and end in messages of their own",
       framed("code=nak\nmessage=no\n") + framed("-\ncode=ack\nmessage=yes\n") + framed("\n"),
       "code=nak\nmessage=no\n-\ncode=ack\nmessage=yes\n\n"},
      {"zero bytes inside a block", framed("a" + z + "b"), "a" + z + "b"},
      {"a zero first in its block", z + "bcdefgh", z + "bcdefgh"},
      // clang-format off
      {"a short last block", "abcdefgh" "ij" + z, "abcdefgh" "ij"},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string data = row.data;
    const std::size_t kept =
        CBlockFraming::dropPadding(reinterpret_cast<unsigned char*>(&data[0]), data.size());
    EXPECT_EQ(data.substr(0, kept), row.kept);
  }
}

} // namespace
