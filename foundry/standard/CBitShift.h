//===- CBitShift.h - Bit shifts of a big-endian byte array ----------------===//
//
// Shifts an array that holds one big number, byte 0 most significant, by a
// number of bits in place. Zero bits enter at the end the number moves away
// from; bits shifted out of the array are lost, so a count of eight times the
// length or more leaves every byte zero. The IP address's shifts and prefixes
// stand on it.
//
//   uint8_t b[] = {0x12, 0x34, 0x56};
//   CBitShift::left(b, 3, 12);   // b = {0x45, 0x60, 0x00}
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CBITSHIFT_H
#define FOUNDRY_STANDARD_CBITSHIFT_H

#include <cstddef>
#include <cstdint>

namespace tern {

class CBitShift {
public:
  CBitShift() = delete;

  /// Shifts `length` bytes at `bytes` towards the most significant end by
  /// `bits`. A negative count throws and leaves the array unchanged.
  static void left(uint8_t* bytes, std::size_t length, int64_t bits);
  /// Shifts towards the least significant end; otherwise as left().
  static void right(uint8_t* bytes, std::size_t length, int64_t bits);
};

} // namespace tern

#endif
