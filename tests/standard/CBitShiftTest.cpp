//===- CBitShiftTest.cpp - Bit shifts of a big-endian byte array ----------===//
#include "standard/CBitShift.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tern::CBitShift;
using tern::CException;
using tern::test::thrownBy;
using Bytes = std::vector<uint8_t>;

namespace {

// One input with the bytes expected after shifting it left and, separately, right by the same
// count; byte 0 is the most significant, so {0x01, 0x80} reads as 0x0180.
struct ShiftCase {
  Bytes input;
  int64_t bits;
  Bytes left;
  Bytes right;
};

// Builds trace text from the count and the input bytes in decimal, so a failing row can be told
// apart from the others in the table.
std::string describe(const ShiftCase& c) {
  std::string text = "bits " + std::to_string(c.bits) + " of";
  for (uint8_t b : c.input)
    text += " " + std::to_string(b);
  return text;
}

} // namespace

// Bits cross byte boundaries: 0x0180 shifted left by 1 is 0x0300 and right by 1 is 0x00C0. Counts
// equal to or past the width, up to INT64_MAX, clear every byte, and an empty array is left as it
// is.
TEST(CBitShiftTest, ShiftsBothWays) {
  // At 23 bits of a 24-bit value only one bit survives: going right, the top bit of 0x813456 lands
  // at the bottom; going left, the low bit of 0x123457 lands at the top.
  const ShiftCase cases[] = {
      {{0x01, 0x80}, 1, {0x03, 0x00}, {0x00, 0xC0}},
      {{0x12, 0x34, 0x56}, 0, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
      {{0x12, 0x34, 0x56}, 4, {0x23, 0x45, 0x60}, {0x01, 0x23, 0x45}},
      {{0x12, 0x34, 0x56}, 8, {0x34, 0x56, 0x00}, {0x00, 0x12, 0x34}},
      {{0x12, 0x34, 0x56}, 12, {0x45, 0x60, 0x00}, {0x00, 0x01, 0x23}},
      {{0x12, 0x34, 0x56}, 23, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}},
      {{0x81, 0x34, 0x56}, 23, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x01}},
      {{0x12, 0x34, 0x57}, 23, {0x80, 0x00, 0x00}, {0x00, 0x00, 0x00}},
      {{0x12, 0x34, 0x56}, 16, {0x56, 0x00, 0x00}, {0x00, 0x00, 0x12}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 31, {0x80, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x01}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 32, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 33, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, INT64_MAX, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0xAB}, 7, {0x80}, {0x01}},
      {{}, 5, {}, {}},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(describe(c));
    // Each direction works in place on its own copy, so both start from the same input.
    Bytes left = c.input;
    CBitShift::left(left.data(), left.size(), c.bits);
    EXPECT_EQ(left, c.left);
    Bytes right = c.input;
    CBitShift::right(right.data(), right.size(), c.bits);
    EXPECT_EQ(right, c.right);
  }
}

// The 5 bytes hold 40 bits, so counts 41 and 42 check that one large shift clears everything just
// as that many one-bit steps do.
TEST(CBitShiftTest, ShiftIsTheSameAsOneBitAtATime) {
  // Any split of a count into steps must give the same result.
  const Bytes start = {0xA5, 0x3C, 0x0F, 0x96, 0x71};
  for (int64_t bits = 0; bits <= 42; ++bits) {
    SCOPED_TRACE(bits);
    Bytes left = start, right = start, leftByOne = start, rightByOne = start;
    CBitShift::left(left.data(), left.size(), bits);
    CBitShift::right(right.data(), right.size(), bits);
    for (int64_t i = 0; i < bits; ++i) {
      CBitShift::left(leftByOne.data(), leftByOne.size(), 1);
      CBitShift::right(rightByOne.data(), rightByOne.size(), 1);
    }
    EXPECT_EQ(left, leftByOne);
    EXPECT_EQ(right, rightByOne);
  }
}

TEST(CBitShiftTest, NegativeCountFailsAndChangesNothing) {
  struct Row {
    // Both shifts are static members, so a plain function pointer selects the direction for each
    // row.
    void (*shift)(uint8_t*, std::size_t, int64_t);
    int64_t bits;
    const char* text;
    const char* function;
  };
  const Row rows[] = {
      {&CBitShift::left, -1, "Cannot left shift by -1 bits. (Negative shift is not supported.)",
       "CBitShift::left"},
      {&CBitShift::right, -1, "Cannot right shift by -1 bits. (Negative shift is not supported.)",
       "CBitShift::right"},
      // The count is shown as a 32-bit number: its low 32 bits.
      {&CBitShift::left, -(int64_t{1} << 32) - 7,
       "Cannot left shift by -7 bits. (Negative shift is not supported.)", "CBitShift::left"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Bytes bytes = {0x12, 0x34};
    // Captures the CException the call throws so that its fields can be checked.
    CException e = thrownBy([&] { row.shift(bytes.data(), bytes.size(), row.bits); });
    EXPECT_EQ(e.text(), row.text);
    EXPECT_EQ(e.function(), row.function);
    // A static function reports its class as "static" and carries no object.
    EXPECT_EQ(e.className(), "static");
    EXPECT_EQ(e.module(), "standard");
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(e.object(), nullptr);
    EXPECT_EQ(e.file(), "foundry/standard/CBitShift.cpp");
    // The rejected count must leave the bytes untouched.
    EXPECT_EQ(bytes, (Bytes{0x12, 0x34}));
  }
}
