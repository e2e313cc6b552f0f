//===- CByteOrderConversion.cpp - Host and network byte order -------------===//
#include "standard/CByteOrderConversion.h"

#include <arpa/inet.h>

namespace tern {

// isBigEndian() is constexpr, so the flag is set before any dynamic
// initialiser of another file can read it.
bool CByteOrderConversion::bigEndian = CByteOrderConversion::isBigEndian();

// The signed forms go through the unsigned ones: a cast to the unsigned type of the same width
// keeps the bit pattern, so htons swaps the bytes and the cast back restores the sign bit (int16_t
// 0x0102 comes back as 0x0201 on a little-endian host).
int16_t CByteOrderConversion::hton(int16_t value) {
  return static_cast<int16_t>(htons(static_cast<uint16_t>(value)));
}
int16_t CByteOrderConversion::ntoh(int16_t value) {
  return static_cast<int16_t>(ntohs(static_cast<uint16_t>(value)));
}
uint16_t CByteOrderConversion::hton(uint16_t value) { return htons(value); }
uint16_t CByteOrderConversion::ntoh(uint16_t value) { return ntohs(value); }

int32_t CByteOrderConversion::hton(int32_t value) {
  return static_cast<int32_t>(htonl(static_cast<uint32_t>(value)));
}
int32_t CByteOrderConversion::ntoh(int32_t value) {
  return static_cast<int32_t>(ntohl(static_cast<uint32_t>(value)));
}
uint32_t CByteOrderConversion::hton(uint32_t value) { return htonl(value); }
uint32_t CByteOrderConversion::ntoh(uint32_t value) { return ntohl(value); }

// A big-endian host already holds network order, so the value returns untouched before any
// halving.
uint64_t CByteOrderConversion::hton(uint64_t value) {
  if (bigEndian)
    return value;
  // Each 32-bit half is byte-swapped alone, and then the halves trade places: 0x0102030405060708
  // gives high 0x04030201 and low 0x08070605, so the result is 0x0807060504030201.
  const uint32_t high = htonl(static_cast<uint32_t>(value >> 32));
  const uint32_t low = htonl(static_cast<uint32_t>(value));
  return (static_cast<uint64_t>(low) << 32) | high;
}
// The same steps as hton, since reversing the bytes twice gives the value back.
uint64_t CByteOrderConversion::ntoh(uint64_t value) {
  if (bigEndian)
    return value;
  const uint32_t high = ntohl(static_cast<uint32_t>(value >> 32));
  const uint32_t low = ntohl(static_cast<uint32_t>(value));
  return (static_cast<uint64_t>(low) << 32) | high;
}
// Routed through the unsigned overload so the shift by 32 works on unsigned bits.
int64_t CByteOrderConversion::hton(int64_t value) {
  return static_cast<int64_t>(hton(static_cast<uint64_t>(value)));
}
int64_t CByteOrderConversion::ntoh(int64_t value) {
  return static_cast<int64_t>(ntoh(static_cast<uint64_t>(value)));
}

} // namespace tern
