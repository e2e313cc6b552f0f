//===- CBitShift.cpp - Bit shifts of a big-endian byte array --------------===//
#include "standard/CBitShift.h"

#include "standard/CThrowSite.h"

#include <cstring>

namespace tern {

namespace {

// A shift of n bits is a move of n / 8 whole bytes and one pass for the
// remaining n % 8 bits: the same result as stepping at most 8 bits at a time,
// without a pass per step, and counts beyond the array's width cost nothing.
// This is the whole-byte part, at most the array's length.
std::size_t wholeBytes(std::size_t length, int64_t bits) {
  const uint64_t n = static_cast<uint64_t>(bits) / 8;
  return n < length ? static_cast<std::size_t>(n) : length;
}

} // namespace

void CBitShift::left(uint8_t* bytes, std::size_t length, int64_t bits) {
  if (bits < 0)
    TERN_STATIC_THROW_SITE("standard", "CBitShift::left")
        .message("Cannot left shift by %1 bits.", static_cast<int32_t>(bits))
        .reason("Negative shift is not supported.")
        .raise();
  if (length == 0 || bits == 0)
    return;
  const std::size_t move = wholeBytes(length, bits);
  std::memmove(bytes, bytes + move, length - move);
  std::memset(bytes + length - move, 0, move);
  const unsigned step = static_cast<unsigned>(bits % 8);
  if (step == 0)
    return;
  unsigned carry = 0;
  for (std::size_t i = length - move; i-- > 0;) {
    const unsigned old = bytes[i];
    bytes[i] = static_cast<uint8_t>((old << step) | carry);
    carry = old >> (8 - step);
  }
}

void CBitShift::right(uint8_t* bytes, std::size_t length, int64_t bits) {
  if (bits < 0)
    TERN_STATIC_THROW_SITE("standard", "CBitShift::right")
        .message("Cannot right shift by %1 bits.", static_cast<int32_t>(bits))
        .reason("Negative shift is not supported.")
        .raise();
  if (length == 0 || bits == 0)
    return;
  const std::size_t move = wholeBytes(length, bits);
  std::memmove(bytes + move, bytes, length - move);
  std::memset(bytes, 0, move);
  const unsigned step = static_cast<unsigned>(bits % 8);
  if (step == 0)
    return;
  unsigned carry = 0;
  for (std::size_t i = move; i < length; ++i) {
    const unsigned old = bytes[i];
    bytes[i] = static_cast<uint8_t>((old >> step) | carry);
    carry = (old << (8 - step)) & 0xFFu;
  }
}

} // namespace tern
