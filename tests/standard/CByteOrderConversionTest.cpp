//===- CByteOrderConversionTest.cpp - Host and network byte order ---------===//
#include "standard/CByteOrderConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using tern::CByteOrderConversion;

namespace {

// The bytes of `value` as they lie in memory, first byte first.
template <class T>
std::vector<uint8_t> memoryBytes(T value) {
  // Copies the value's bytes in memory order, so the tests see the layout rather than the numeric
  // value.
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

} // namespace

// The expected values below, such as 0x0807060504030201, hold only on a little-endian host; both
// the runtime check and the constant must agree that it is one.
TEST(CByteOrderConversionTest, HostIsLittleEndian) {
  EXPECT_FALSE(CByteOrderConversion::isBigEndian());
  EXPECT_FALSE(CByteOrderConversion::bigEndian);
}

// Network order puts the most significant byte at the lowest address for every width; -2 is 0xFFFE
// in 16-bit two's complement, so it lays out as FF FE.
TEST(CByteOrderConversionTest, NetworkOrderPutsMostSignificantByteFirst) {
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(uint16_t{0x0102})),
            (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(uint32_t{0x01020304})),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(uint64_t{0x0102030405060708})),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(int16_t{-2})),
            (std::vector<uint8_t>{0xFF, 0xFE}));
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(int32_t{-2})),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(memoryBytes(CByteOrderConversion::hton(int64_t{-2})),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(CByteOrderConversionTest, SixtyFourBitsReverseAllBytesAndComeBack) {
  const uint64_t host = 0x0102030405060708ULL;
  const uint64_t network = CByteOrderConversion::hton(host);
  EXPECT_EQ(network, 0x0807060504030201ULL);
  EXPECT_EQ(CByteOrderConversion::ntoh(network), host);

  // On this host hton reverses the bit pattern whatever the sign: the top byte 0x80 moves to the
  // bottom and the bottom byte 0x01 to the top.
  const int64_t signedHost = static_cast<int64_t>(0x8000000000000001ULL);
  EXPECT_EQ(CByteOrderConversion::hton(signedHost), int64_t{0x0100000000000080});
  EXPECT_EQ(CByteOrderConversion::ntoh(CByteOrderConversion::hton(signedHost)), signedHost);
}

// ntoh undoes hton for both signed and unsigned 16- and 32-bit values.
TEST(CByteOrderConversionTest, NarrowerWidthsRoundTrip) {
  EXPECT_EQ(CByteOrderConversion::ntoh(CByteOrderConversion::hton(uint16_t{0xBEEF})), 0xBEEF);
  EXPECT_EQ(CByteOrderConversion::ntoh(CByteOrderConversion::hton(int16_t{-12345})), -12345);
  EXPECT_EQ(CByteOrderConversion::ntoh(CByteOrderConversion::hton(uint32_t{0xDEADBEEF})),
            0xDEADBEEFu);
  EXPECT_EQ(CByteOrderConversion::ntoh(CByteOrderConversion::hton(int32_t{-123456789})),
            -123456789);
}

// One-byte types have no byte order to change, so each char type passes through as it is.
TEST(CByteOrderConversionTest, SingleBytesAreUnchanged) {
  EXPECT_EQ(CByteOrderConversion::hton('a'), 'a');
  EXPECT_EQ(CByteOrderConversion::ntoh('a'), 'a');
  EXPECT_EQ(CByteOrderConversion::hton(static_cast<signed char>(-5)), -5);
  EXPECT_EQ(CByteOrderConversion::ntoh(static_cast<signed char>(-5)), -5);
  EXPECT_EQ(CByteOrderConversion::hton(static_cast<unsigned char>(0xF0)), 0xF0);
  EXPECT_EQ(CByteOrderConversion::ntoh(static_cast<unsigned char>(0xF0)), 0xF0);
}
