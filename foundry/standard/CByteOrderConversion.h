//===- CByteOrderConversion.h - Host and network byte order ---------------===//
//
// Converts integers of 8, 16, 32 and 64 bits between the host's byte order
// and network byte order (most significant byte first). Every conversion is a
// class operation; hton and ntoh of the same width are the same operation.
//
//   CByteOrderConversion::hton(uint64_t{0x0102030405060708})
//       // 0x0807060504030201 on a little-endian host
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CBYTEORDERCONVERSION_H
#define FOUNDRY_STANDARD_CBYTEORDERCONVERSION_H

#include <cstdint>

namespace tern {

class CByteOrderConversion {
public:
  CByteOrderConversion() = default;
  virtual ~CByteOrderConversion() = default;

  /// True when the host stores integers most significant byte first. Set
  /// once at start-up from isBigEndian().
  static bool bigEndian;

  /// The host's byte order, known when the program is compiled.
  static constexpr bool isBigEndian() {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__)
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
#else
    return false;
#endif
  }

  // Single bytes have no order: the value comes back unchanged.
  static char hton(char value) { return value; }
  static char ntoh(char value) { return value; }
  static signed char hton(signed char value) { return value; }
  static signed char ntoh(signed char value) { return value; }
  static unsigned char hton(unsigned char value) { return value; }
  static unsigned char ntoh(unsigned char value) { return value; }

  static int16_t hton(int16_t value);
  static int16_t ntoh(int16_t value);
  static uint16_t hton(uint16_t value);
  static uint16_t ntoh(uint16_t value);

  static int32_t hton(int32_t value);
  static int32_t ntoh(int32_t value);
  static uint32_t hton(uint32_t value);
  static uint32_t ntoh(uint32_t value);

  /// Built on the 32-bit conversion: unchanged on a big-endian host,
  /// otherwise the converted halves swap places (all eight bytes reversed).
  static int64_t hton(int64_t value);
  static int64_t ntoh(int64_t value);
  static uint64_t hton(uint64_t value);
  static uint64_t ntoh(uint64_t value);
};

} // namespace tern

#endif
