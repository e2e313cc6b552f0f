//===- CIPAddress.h - An IPv4 or IPv6 address value -----------------------===//
//
// One IP address: type 4 (IPv4), type 6 (IPv6) or 255 (unknown: holds
// nothing yet). The bytes are kept in network order, first byte most
// significant. Text is read as IPv6 exactly when it holds a colon, otherwise
// as a strict dotted quad; the text form is the platform's standard one.
// Addresses classify themselves (unspecified, broadcast, multicast, scope,
// IPv4-mapped), compare, and do arithmetic as unsigned numbers of 32 or 128
// bits, with prefixes, subnet masks and the mapping between IPv4 and
// ::ffff:a.b.c.d.
//
//   CIPAddress a("192.168.001.010");   // 192.168.1.10
//   a.string();                        // "192.168.1.10"
//   a.fat_string();                    // "192.168.001.010"
//   CIPAddress("1.2.3.4:80");          // throws: colon, so IPv6, and refused
//
// Every failure throws tern::CException; a failed set or _set leaves the
// address of unknown type, every other failure leaves it unchanged.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CIPADDRESS_H
#define FOUNDRY_STANDARD_CIPADDRESS_H

#include "standard/CObject.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tern {

class CMessage;

class CIPAddress : public CObject {
public:
  //===-- Construction and assignment -------------------------------------===//

  /// An address of unknown type, still to be set.
  CIPAddress();
  /// The zero address of `type` (4, 6, or 255 for an address still to be set).
  explicit CIPAddress(int32_t type);
  CIPAddress(const CIPAddress& other) = default;
  CIPAddress& operator=(const CIPAddress& other) = default;
  /// set(raw, length): 4 or 16 bytes, anything else throws.
  CIPAddress(const void* raw, std::size_t length);
  /// The four bytes of a socket address's IPv4 field.
  explicit CIPAddress(in_addr address);
  CIPAddress& operator=(in_addr address);
  /// The sixteen bytes of a socket address's IPv6 field.
  explicit CIPAddress(const in6_addr& address);
  CIPAddress& operator=(const in6_addr& address);
  /// `value` is taken as already in network order: its bytes as they lie in
  /// memory become the IPv4 address (type 4) or the last four bytes of the
  /// IPv6 address (type 6, giving ::a.b.c.d); any other type stays zero.
  CIPAddress(uint32_t value, int32_t type);
  /// _set(text): throws when the text is not an address.
  explicit CIPAddress(const std::string& text);
  explicit CIPAddress(const char* text);
  CIPAddress& operator=(const char* text);

  /// Zeroes both byte fields and sets the type.
  void reset(int32_t type);

  //===-- Accessors and setters -------------------------------------------===//

  /// 4, 6 or 255.
  int32_t type() const { return type_; }
  /// True when the type is not 255.
  bool isValid() const { return type_ != 255; }
  /// 4 for IPv4, 16 for IPv6, 0 for an unknown type.
  std::size_t raw_len() const;
  /// The address's own raw_len() bytes, network order. Throws for an
  /// unknown type.
  const uint8_t* raw_addr() const;
  uint8_t* raw_addr();
  /// AF_INET or AF_INET6. Throws for an unknown type.
  int addr_family() const;

  /// Resets to unknown, then takes 4 bytes as IPv4 or 16 as IPv6 and returns
  /// true. Any other length throws and leaves the address of unknown type.
  bool set(const void* raw, std::size_t length);
  /// 0.0.0.0 or ::, keeping the type. Throws for an unknown type.
  void set_inaddr_any();
  /// 127.0.0.1 or ::1, keeping the type. Throws for an unknown type.
  void setLoopback();

  //===-- Text ------------------------------------------------------------===//

  /// Reads an address from zero-terminated text and returns its type (4 or
  /// 6). Text with a colon anywhere is IPv6; any other must be a dotted quad
  /// of exactly four decimal fields of 1 to 3 digits, each at most 255,
  /// leading zeros allowed ("010.0.0.1" is 10.0.0.1, never octal). Throws
  /// and leaves the address of unknown type when the text is refused.
  int32_t _set(const char* text);
  /// True when _set would accept `text`; never throws.
  static bool isValidText(const std::string& text);

  /// _set(text); true, or throws.
  bool fromString(const std::string& text) override;
  /// The standard text: "192.168.1.10", "::1", "::ffff:1.2.3.4". Throws for
  /// an unknown type.
  std::string string() const override;
  /// The same as string().
  std::string text() const;
  std::string _v4string() const;
  std::string _v6string() const;
  /// Fixed width, read back by _set into the same address:
  /// "010.000.000.001", "0000:0000:0000:0000:0000:0000:0000:0001".
  /// Throws for an unknown type.
  std::string fat_string() const;

  //===-- Classification --------------------------------------------------===//

  /// True when the address's own bytes are all zero (always true for an
  /// unknown type, which has none).
  bool is_inaddr_any() const;
  /// True when every one of the address's own bytes is 0xFF (true for an
  /// unknown type, which has none).
  bool isBroadcast() const;
  /// 0 unicast, 1 multicast, 2 broadcast (all ones), 3 unspecified (all zero).
  int32_t castKind() const;
  /// 0 node-local, 1 link-local, 2 site-local, 3 organisation-local,
  /// 4 global, 5 global unicast (2000::/3), 6 none. IPv4 knows only 0 (for
  /// exactly 127.0.0.1) and 4: 127.0.0.2 is global.
  int32_t scope() const;
  bool isLoopback() const;
  bool isLinkLocal() const;
  bool isSiteLocal() const;
  /// True for IPv6 addresses in ::ffff:0.0.0.0/96; false for any other type.
  bool isV4Mapped() const;

  //===-- Comparison ------------------------------------------------------===//

  /// False when the types differ (never throws then); two addresses of
  /// unknown type throw.
  bool operator==(const CIPAddress& other) const;
  bool operator!=(const CIPAddress& other) const;
  /// Any IPv6 address is greater than any IPv4 address; the same type
  /// compares bytes as an unsigned number. Throws when either address is of
  /// unknown type.
  bool operator>(const CIPAddress& other) const;
  bool operator<(const CIPAddress& other) const;
  bool operator<=(const CIPAddress& other) const;
  bool operator>=(const CIPAddress& other) const;

  //===-- Arithmetic ------------------------------------------------------===//

  /// The address as a number: exact for IPv4, to 53 significant bits for IPv6.
  double toDouble() const;

  /// Sum and difference modulo 2^32 or 2^128 (255.255.255.255 + 0.0.0.2 is
  /// 0.0.0.1). Different types throw.
  CIPAddress& operator+=(const CIPAddress& other);
  CIPAddress& operator-=(const CIPAddress& other);
  /// Bit by bit over this address's own bytes. The types are not compared:
  /// the other address's bytes are lined up from the first (most
  /// significant) byte, and where it has fewer bytes than this one the
  /// missing ones count as zero. Either address of unknown type throws.
  CIPAddress& operator|=(const CIPAddress& other);
  CIPAddress& operator&=(const CIPAddress& other);
  CIPAddress& operator^=(const CIPAddress& other);
  /// Shifts the address's own bytes; zero bits enter, bits shifted out are
  /// lost. A negative count throws.
  CIPAddress& operator<<=(int64_t bits);
  CIPAddress& operator>>=(int64_t bits);

  /// Inverts every bit of this address in place and returns a copy of it.
  CIPAddress operator~();
  CIPAddress& operator++();
  CIPAddress operator++(int);
  CIPAddress& operator--();
  CIPAddress operator--(int);

  CIPAddress operator+(const CIPAddress& other) const;
  CIPAddress operator-(const CIPAddress& other) const;
  CIPAddress operator|(const CIPAddress& other) const;
  CIPAddress operator&(const CIPAddress& other) const;
  CIPAddress operator^(const CIPAddress& other) const;

  //===-- Prefixes and masks ----------------------------------------------===//

  /// An address of the same type keeping the first `bits` bits, every later
  /// bit zero: 192.168.17.3 with 24 gives 192.168.17.0. More bits than the
  /// address has throws.
  CIPAddress createPrefix(uint32_t bits) const;
  /// The leading one bits of a contiguous IPv4 subnet mask: 255.255.255.0
  /// gives 24. All ones, all zero and non-contiguous masks throw, so the
  /// result is 1 to 31.
  static uint32_t prefixLenFromMask(const CIPAddress& mask);

  /// Changes the address into type 4 or 6: 1.2.3.4 becomes ::ffff:1.2.3.4
  /// and back. Mapping to 4 throws unless the address is IPv4-mapped; any
  /// other type throws. The same type changes nothing.
  void mapTo(int32_t type);

private:
  // The address's own bytes, or null for an unknown type; never throws.
  const uint8_t* _bytes() const;

  int32_t type_ = 255;
  uint8_t v4_[4] = {};
  uint8_t v6_[16] = {};
};

/// Appends the address's string() as a text argument.
CMessage& operator<<(CMessage& message, const CIPAddress& address);

} // namespace tern

#endif
