//===- CIPAddress.cpp - An IPv4 or IPv6 address value ---------------------===//
#include "standard/CIPAddress.h"

#include "standard/CBitShift.h"
#include "standard/CByteOrderConversion.h"
#include "standard/CMessage.h"
#include "standard/CThrowSite.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tern {

namespace {

// Holds one IPv4 or IPv6 address as bytes in network order, with a type tag of 4, 6 or 255 for
// unknown. It parses and prints addresses, classifies them into cast kind and scope, orders them,
// and offers arithmetic, bitwise and shift operators, prefixes and mapping between the two types.
// Separate 4- and 16-byte fields sit side by side: _bytes picks the one the tag names, and reset
// clears both. Most operations reach the bytes through raw_addr, which throws for the unknown
// type, so an unset or failed address stops any use of its bytes. Failures are raised through
// TERN_THROW_SITE rather than returned as codes.
constexpr int32_t kTypeV4 = 4;
constexpr int32_t kTypeV6 = 6;
constexpr int32_t kTypeUnknown = 255;

// The 16 bytes that setLoopback writes and scope compares for an IPv6 address.
const uint8_t* v6Loopback() {
  static const uint8_t bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return bytes;
}

// Parsed from text on the first call and kept; castKind compares an IPv4 address against this and
// highestMulticast, both ends included.
const CIPAddress& lowestMulticast() {
  static const CIPAddress address("224.0.0.0");
  return address;
}

const CIPAddress& highestMulticast() {
  static const CIPAddress address("239.255.255.255");
  return address;
}

// The IPv6 form that scope counts as loopback besides the 16-byte loopback; it is compared with
// ==, so only an IPv6 address can match it.
const CIPAddress& v4MappedLoopback() {
  static const CIPAddress address("0000:0000:0000:0000:0000:ffff:7F00:0001");
  return address;
}

// Only its first 12 bytes are used, by isV4Mapped.
const CIPAddress& v4MappedPrefix() {
  static const CIPAddress address("0000:0000:0000:0000:0000:ffff:0000:0000");
  return address;
}

// True for length 0 as well, since the loop has nothing to reject.
bool allBytesAre(const uint8_t* bytes, std::size_t length, uint8_t value) {
  for (std::size_t i = 0; i < length; ++i)
    if (bytes[i] != value)
      return false;
  return true;
}

// The strict dotted quad: exactly four fields of 1 to 3 decimal digits, each
// at most 255. No signs, blanks, empty fields or octal.
bool readDottedQuad(const char* text, uint8_t (&out)[4]) {
  if (std::strlen(text) > 15)
    return false;
  uint8_t bytes[4];
  int fields = 0;
  const char* p = text;
  for (;;) {
    unsigned value = 0;
    int digits = 0;
    // Each field ends at a '.' or at the end; a fourth digit fails at once, so value never exceeds
    // 999.
    for (; *p != '.' && *p != '\0'; ++p) {
      if (*p < '0' || *p > '9' || ++digits > 3)
        return false;
      value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digits == 0 || value > 255 || fields == 4)
      return false;
    bytes[fields++] = static_cast<uint8_t>(value);
    if (*p == '\0')
      break;
    ++p;
  }
  // "1.2.3" ends with three fields and fails here; out is written only after every check passes,
  // so a failed read leaves it unchanged.
  if (fields != 4)
    return false;
  std::memcpy(out, bytes, sizeof bytes);
  return true;
}

// Bitwise compound assignment over this address's own bytes. Both raw_addr
// calls come first, so an unknown type on either side throws before anything
// changes; the other's bytes past its own length count as zero.
template <class Combine>
void combineBytes(CIPAddress& self, const CIPAddress& other, Combine combine) {
  const uint8_t* theirs = other.raw_addr();
  uint8_t* mine = self.raw_addr();
  const std::size_t theirLength = other.raw_len();
  for (std::size_t i = 0; i < self.raw_len(); ++i)
    mine[i] = combine(mine[i], i < theirLength ? theirs[i] : uint8_t{0});
}

// The number 1 as an address of `type`, the step of ++ and --. An unknown
// type has no bytes and throws.
CIPAddress oneOfType(int32_t type) {
  CIPAddress one(type);
  uint8_t* bytes = one.raw_addr();
  bytes[one.raw_len() - 1] = 1;
  return one;
}

} // namespace

//===-- Construction and assignment ---------------------------------------===//

CIPAddress::CIPAddress() { reset(kTypeUnknown); }

// Any type value is stored as given; only 4 and 6 have bytes, and any other value behaves as
// unknown.
CIPAddress::CIPAddress(int32_t type) { reset(type); }

// The length picks the type: 4 bytes give IPv4, 16 give IPv6, and any other length throws from
// set.
CIPAddress::CIPAddress(const void* raw, std::size_t length) {
  reset(kTypeUnknown);
  set(raw, length);
}

CIPAddress::CIPAddress(in_addr address) {
  reset(kTypeUnknown);
  set(&address, sizeof address);
}

CIPAddress& CIPAddress::operator=(in_addr address) {
  set(&address, sizeof address);
  return *this;
}

CIPAddress::CIPAddress(const in6_addr& address) {
  reset(kTypeUnknown);
  set(&address, sizeof address);
}

CIPAddress& CIPAddress::operator=(const in6_addr& address) {
  set(&address, sizeof address);
  return *this;
}

// The value's bytes are copied as they lie in memory, with no byte-order conversion; IPv6 takes
// them in its last four bytes with the rest zero, and any other type keeps every byte zero.
CIPAddress::CIPAddress(uint32_t value, int32_t type) {
  reset(type);
  if (type == kTypeV4)
    std::memcpy(v4_, &value, sizeof value);
  else if (type == kTypeV6)
    std::memcpy(v6_ + 12, &value, sizeof value);
}

// Throws when the text is neither a dotted quad nor IPv6 text.
CIPAddress::CIPAddress(const std::string& text) {
  reset(kTypeUnknown);
  _set(text.c_str());
}

CIPAddress::CIPAddress(const char* text) {
  reset(kTypeUnknown);
  _set(text);
}

CIPAddress& CIPAddress::operator=(const char* text) {
  _set(text);
  return *this;
}

// Both fields are cleared whatever the type, so bytes from an earlier value or from mapTo never
// carry into the next one.
void CIPAddress::reset(int32_t type) {
  std::memset(v4_, 0, sizeof v4_);
  std::memset(v6_, 0, sizeof v6_);
  type_ = type;
}

//===-- Accessors and setters ---------------------------------------------===//

const uint8_t* CIPAddress::_bytes() const {
  if (type_ == kTypeV4)
    return v4_;
  if (type_ == kTypeV6)
    return v6_;
  return nullptr;
}

// 4 or 16, or 0 for the unknown type.
std::size_t CIPAddress::raw_len() const {
  if (type_ == kTypeV4)
    return sizeof v4_;
  if (type_ == kTypeV6)
    return sizeof v6_;
  return 0;
}

const uint8_t* CIPAddress::raw_addr() const {
  const uint8_t* bytes = _bytes();
  if (bytes == nullptr)
    TERN_THROW_SITE("standard", "CIPAddress::raw_addr")
        .message("Illegal operation.")
        .reason("Unknown address types cannot provide raw address values.")
        .raise();
  return bytes;
}

// Shares the const form's type check and throw, then hands back writable bytes.
uint8_t* CIPAddress::raw_addr() {
  return const_cast<uint8_t*>(static_cast<const CIPAddress*>(this)->raw_addr());
}

int CIPAddress::addr_family() const {
  if (type_ == kTypeV4)
    return AF_INET;
  if (type_ == kTypeV6)
    return AF_INET6;
  TERN_THROW_SITE("standard", "CIPAddress::addr_family")
      .message("Illegal operation.")
      .reason("Unknown address types do not have an address family.")
      .raise();
}

// Resets first, so a wrong length throws with the object left unknown; on success the result is
// always true.
bool CIPAddress::set(const void* raw, std::size_t length) {
  reset(kTypeUnknown);
  if (length == sizeof v4_) {
    std::memcpy(v4_, raw, length);
    type_ = kTypeV4;
  } else if (length == sizeof v6_) {
    std::memcpy(v6_, raw, length);
    type_ = kTypeV6;
  } else {
    TERN_THROW_SITE("standard", "CIPAddress::set")
        .message("Illegal operation.")
        .reason("Address length does not match any known address type.")
        .raise();
  }
  return true;
}

// Keeps the type and zeroes its bytes; the other field is left as it is.
void CIPAddress::set_inaddr_any() {
  if (type_ == kTypeV4)
    std::memset(v4_, 0, sizeof v4_);
  else if (type_ == kTypeV6)
    std::memset(v6_, 0, sizeof v6_);
  else
    TERN_THROW_SITE("standard", "CIPAddress::set_inaddr_any")
        .message("Illegal operation.")
        .reason("Unknown address types do not have an 'any' value.")
        .raise();
}

void CIPAddress::setLoopback() {
  if (type_ == kTypeV4) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(v4_, loopback, sizeof v4_);
  } else if (type_ == kTypeV6) {
    std::memcpy(v6_, v6Loopback(), sizeof v6_);
  } else {
    TERN_THROW_SITE("standard", "CIPAddress::setLoopback")
        .message("Illegal operation.")
        .reason("Unknown address types do not have a loopback value.")
        .raise();
  }
}

//===-- Text --------------------------------------------------------------===//

int32_t CIPAddress::_set(const char* text) {
  // Resetting first leaves the object unknown on failure; a null text is read as empty, which
  // neither reader accepts.
  reset(kTypeUnknown);
  if (text == nullptr)
    text = "";
  // Any ':' sends the text to the IPv6 reader; everything else must be a strict dotted quad.
  if (std::strchr(text, ':') != nullptr) {
    // The platform's reader takes no port, brackets or scope: "1.2.3.4:80"
    // is refused here rather than read as an address and a port.
    in6_addr address;
    if (inet_pton(AF_INET6, text, &address) == 1)
      set(&address, sizeof address);
  } else if (readDottedQuad(text, v4_)) {
    type_ = kTypeV4;
  }
  if (type_ == kTypeUnknown)
    TERN_THROW_SITE("standard", "CIPAddress::_set")
        .message("Cannot create an ip address.")
        .reason("Text '%1' is not a valid IP address.", text)
        .raise();
  return type_;
}

bool CIPAddress::isValidText(const std::string& text) {
  // The same readers as _set, without building an exception for a refusal.
  const char* p = text.c_str();
  if (std::strchr(p, ':') != nullptr) {
    in6_addr address;
    return inet_pton(AF_INET6, p, &address) == 1;
  }
  uint8_t bytes[4];
  return readDottedQuad(p, bytes);
}

// Returns only true, because a text that _set refuses throws instead.
bool CIPAddress::fromString(const std::string& text) {
  _set(text.c_str());
  return true;
}

std::string CIPAddress::string() const {
  if (type_ == kTypeV4)
    return _v4string();
  if (type_ == kTypeV6)
    return _v6string();
  TERN_THROW_SITE("standard", "CIPAddress::string")
      .message("Illegal operation.")
      .reason("Unknown address types cannot be serialized.")
      .raise();
}

std::string CIPAddress::text() const { return string(); }

std::string CIPAddress::_v4string() const {
  // inet_ntop needs at most 16 characters for IPv4 and 46 for IPv6, so 512 leaves ample room.
  char buffer[512] = {};
  if (inet_ntop(AF_INET, v4_, buffer, sizeof buffer) == nullptr) {
    const int error = errno;
    TERN_THROW_SITE("standard", "CIPAddress::_v4string")
        .message("Failed to convert ipv4 address to text.")
        .code(error)
        .raise();
  }
  return buffer;
}

std::string CIPAddress::_v6string() const {
  char buffer[512] = {};
  if (inet_ntop(AF_INET6, v6_, buffer, sizeof buffer) == nullptr) {
    const int error = errno;
    TERN_THROW_SITE("standard", "CIPAddress::_v6string")
        .message("Failed to convert ipv6 address to text.")
        .code(error)
        .raise();
  }
  return buffer;
}

std::string CIPAddress::fat_string() const {
  char buffer[64];
  if (type_ == kTypeV4) {
    std::snprintf(buffer, sizeof buffer, "%03u.%03u.%03u.%03u", v4_[0], v4_[1], v4_[2], v4_[3]);
    return buffer;
  }
  if (type_ == kTypeV6) {
    unsigned groups[8];
    for (std::size_t i = 0; i < 8; ++i)
      groups[i] = static_cast<unsigned>(v6_[2 * i] << 8 | v6_[2 * i + 1]);
    std::snprintf(buffer, sizeof buffer, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", groups[0],
                  groups[1], groups[2], groups[3], groups[4], groups[5], groups[6], groups[7]);
    return buffer;
  }
  TERN_THROW_SITE("standard", "CIPAddress::fat_string")
      .message("Illegal operation.")
      .reason("Unknown address types cannot be serialized.")
      .raise();
}

//===-- Classification ----------------------------------------------------===//

bool CIPAddress::is_inaddr_any() const {
  // Only the address's own bytes: after mapTo the former field still holds
  // its bytes, which are not part of the value.
  if (const uint8_t* bytes = _bytes())
    return allBytesAre(bytes, raw_len(), 0);
  return allBytesAre(v4_, sizeof v4_, 0) && allBytesAre(v6_, sizeof v6_, 0);
}

// The unknown type counts as broadcast, since it has no bytes to reject.
bool CIPAddress::isBroadcast() const {
  const uint8_t* bytes = _bytes();
  return bytes == nullptr || allBytesAre(bytes, raw_len(), 0xFF);
}

// The checks run in order: all-zero gives 3, then all-0xFF or the unknown type gives 2, then IPv4
// within the multicast bounds, or IPv6 with first byte 0xFF, gives 1, else 0; an all-0xFF IPv6
// address reports 2, because the broadcast test comes first.
int32_t CIPAddress::castKind() const {
  if (is_inaddr_any())
    return 3;
  if (isBroadcast())
    return 2;
  if (type_ == kTypeV4)
    return *this >= lowestMulticast() && *this <= highestMulticast() ? 1 : 0;
  return v6_[0] == 0xFF ? 1 : 0;
}

int32_t CIPAddress::scope() const {
  const int32_t kind = castKind();
  if (type_ == kTypeV4) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    return kind == 0 && std::memcmp(v4_, loopback, sizeof v4_) == 0 ? 0 : 4;
  }
  switch (kind) {
  case 0: {
    if (std::memcmp(v6_, v6Loopback(), sizeof v6_) == 0 || *this == v4MappedLoopback())
      return 0;
    // The 0xFFC0 mask keeps the top ten bits: fe80::1 and febf::1 both give 0xFE80 and scope 1,
    // while fec0::1 gives 2.
    const unsigned head = static_cast<unsigned>(v6_[0] << 8 | v6_[1]) & 0xFFC0u;
    if (head == 0xFE80)
      return 1;
    if (head == 0xFEC0)
      return 2;
    // Top three bits 001, that is a first byte from 0x20 to 0x3F, give 5; the rest give 4.
    return (v6_[0] & 0xE0) == 0x20 ? 5 : 4;
  }
  case 1:
    // The low four bits of the second byte choose: ff02::1 has 0x02 and gives 1, and values not
    // listed give 6.
    switch (v6_[1] & 0x0F) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 5:
      return 2;
    case 8:
      return 3;
    case 14:
      return 4;
    default:
      return 6;
    }
  case 2:
    return 6;
  default:
    return 4;
  }
}

bool CIPAddress::isLoopback() const { return castKind() == 0 && scope() == 0; }

bool CIPAddress::isLinkLocal() const { return castKind() == 0 && scope() == 1; }

bool CIPAddress::isSiteLocal() const { return castKind() == 0 && scope() == 2; }

// Only the first 12 bytes are compared, against ten zero bytes and two 0xFF bytes, so the last
// four may hold anything.
bool CIPAddress::isV4Mapped() const {
  return type_ == kTypeV6 && std::memcmp(v6_, v4MappedPrefix().v6_, 12) == 0;
}

//===-- Comparison --------------------------------------------------------===//

bool CIPAddress::operator==(const CIPAddress& other) const {
  if (type_ != other.type_)
    return false;
  const uint8_t* theirs = other.raw_addr();
  return std::memcmp(raw_addr(), theirs, raw_len()) == 0;
}

bool CIPAddress::operator!=(const CIPAddress& other) const { return !(*this == other); }

bool CIPAddress::operator>(const CIPAddress& other) const {
  if (!isValid() || !other.isValid())
    TERN_THROW_SITE("standard", "CIPAddress::operator>")
        .message("Illegal operation.")
        .reason("Cannot compare ip addresses of unknown type.")
        .raise();
  // Across types, IPv6 orders above IPv4; within a type, memcmp on network-order bytes matches
  // numeric order.
  if (type_ != other.type_)
    return type_ == kTypeV6;
  return std::memcmp(raw_addr(), other.raw_addr(), raw_len()) > 0;
}

bool CIPAddress::operator<(const CIPAddress& other) const {
  // Built from == and >, so it throws in the same cases they do.
  return !(*this == other) && !(*this > other);
}

bool CIPAddress::operator<=(const CIPAddress& other) const {
  return *this < other || *this == other;
}

bool CIPAddress::operator>=(const CIPAddress& other) const {
  return *this > other || *this == other;
}

//===-- Arithmetic --------------------------------------------------------===//

double CIPAddress::toDouble() const {
  if (type_ == kTypeV4) {
    uint32_t value;
    std::memcpy(&value, v4_, sizeof value);
    return static_cast<double>(CByteOrderConversion::ntoh(value));
  }
  // IPv6 becomes the high 64 bits times 2^64 plus the low 64 bits, rounded to double precision.
  uint64_t high;
  uint64_t low;
  std::memcpy(&high, v6_, sizeof high);
  std::memcpy(&low, v6_ + 8, sizeof low);
  return static_cast<double>(CByteOrderConversion::ntoh(high)) * 18446744073709551616.0 +
         static_cast<double>(CByteOrderConversion::ntoh(low));
}

CIPAddress& CIPAddress::operator+=(const CIPAddress& other) {
  if (type_ != other.type_)
    TERN_THROW_SITE("standard", "CIPAddress::operator+=")
        .message("Illegal operation.")
        .reason("Type mismatch between ip addresses.")
        .raise();
  if (type_ == kTypeV4) {
    // Both values are below 2^32, so the double sum is exact.
    const int64_t sum = static_cast<int64_t>(toDouble() + other.toDouble());
    const uint32_t value = CByteOrderConversion::hton(static_cast<uint32_t>(sum));
    std::memcpy(v4_, &value, sizeof value);
    return *this;
  }
  // IPv6 adds byte by byte from the last, carrying into the byte before; a carry out of the first
  // byte is dropped, so the sum wraps at 2^128.
  const uint8_t* theirs = other.raw_addr();
  uint8_t* mine = raw_addr();
  uint8_t result[16];
  unsigned carry = 0;
  for (std::size_t i = sizeof result; i-- > 0;) {
    const unsigned sum = mine[i] + theirs[i] + carry;
    result[i] = static_cast<uint8_t>(sum);
    carry = sum > 0xFF ? 1 : 0;
  }
  std::memcpy(mine, result, sizeof result);
  return *this;
}

CIPAddress& CIPAddress::operator-=(const CIPAddress& other) {
  if (type_ != other.type_)
    TERN_THROW_SITE("standard", "CIPAddress::operator-=")
        .message("Illegal operation.")
        .reason("Type mismatch between ip addresses.")
        .raise();
  if (type_ == kTypeV4) {
    const int64_t difference = static_cast<int64_t>(toDouble() - other.toDouble());
    const uint32_t value = CByteOrderConversion::hton(static_cast<uint32_t>(difference));
    std::memcpy(v4_, &value, sizeof value);
    return *this;
  }
  // Two's complement: this + (~other + 1).
  CIPAddress negated(other);
  // operator~ flips negated's own bytes in place; the copy it returns is not used.
  ~negated;
  negated++;
  return *this += negated;
}

CIPAddress& CIPAddress::operator|=(const CIPAddress& other) {
  combineBytes(*this, other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a | b); });
  return *this;
}

CIPAddress& CIPAddress::operator&=(const CIPAddress& other) {
  combineBytes(*this, other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a & b); });
  return *this;
}

CIPAddress& CIPAddress::operator^=(const CIPAddress& other) {
  combineBytes(*this, other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a ^ b); });
  return *this;
}

CIPAddress& CIPAddress::operator<<=(int64_t bits) {
  CBitShift::left(raw_addr(), raw_len(), bits);
  return *this;
}

CIPAddress& CIPAddress::operator>>=(int64_t bits) {
  CBitShift::right(raw_addr(), raw_len(), bits);
  return *this;
}

CIPAddress CIPAddress::operator~() {
  uint8_t* bytes = raw_addr();
  for (std::size_t i = 0; i < raw_len(); ++i)
    bytes[i] = static_cast<uint8_t>(~bytes[i]);
  return *this;
}

CIPAddress& CIPAddress::operator++() { return *this += oneOfType(type_); }

// Returns the value from before the step.
CIPAddress CIPAddress::operator++(int) {
  CIPAddress former(*this);
  ++*this;
  return former;
}

CIPAddress& CIPAddress::operator--() { return *this -= oneOfType(type_); }

CIPAddress CIPAddress::operator--(int) {
  CIPAddress former(*this);
  --*this;
  return former;
}

CIPAddress CIPAddress::operator+(const CIPAddress& other) const {
  CIPAddress result(*this);
  result += other;
  return result;
}

CIPAddress CIPAddress::operator-(const CIPAddress& other) const {
  CIPAddress result(*this);
  result -= other;
  return result;
}

CIPAddress CIPAddress::operator|(const CIPAddress& other) const {
  CIPAddress result(*this);
  result |= other;
  return result;
}

CIPAddress CIPAddress::operator&(const CIPAddress& other) const {
  CIPAddress result(*this);
  result &= other;
  return result;
}

CIPAddress CIPAddress::operator^(const CIPAddress& other) const {
  CIPAddress result(*this);
  result ^= other;
  return result;
}

//===-- Prefixes and masks ------------------------------------------------===//

CIPAddress CIPAddress::createPrefix(uint32_t bits) const {
  // width is 32 or 128; the unknown type has width 0, so any bits above 0 throw here.
  const uint64_t width = 8 * static_cast<uint64_t>(raw_len());
  if (bits > width)
    TERN_THROW_SITE("standard", "CIPAddress::createPrefix")
        .message("Cannot create prefix from ip address.")
        .reason("Address contains less than %1 bits.", bits)
        .raise();
  CIPAddress prefix(*this);
  // Shifting right, then left by the same count, drops the low bits: IPv4 with bits 24 shifts by
  // 8, and bits equal to width shifts by 0, keeping the whole address.
  const int64_t cleared = static_cast<int64_t>(width - bits);
  prefix >>= cleared;
  prefix <<= cleared;
  return prefix;
}

uint32_t CIPAddress::prefixLenFromMask(const CIPAddress& mask) {
  // Kinds 2 and 3 cover all-zero, all-ones and the unknown type, so those masks are refused before
  // raw_addr is reached.
  const int32_t kind = mask.castKind();
  if (kind == 2 || kind == 3)
    TERN_STATIC_THROW_SITE("standard", "CIPAddress::prefixLenFromMask")
        .message("Cannot calculate prefix length from subnet mask.")
        .reason("Subnet mask is invalid.")
        .raise();
  uint32_t value;
  // Only the first four bytes are read, as one 32-bit value in network order.
  std::memcpy(&value, mask.raw_addr(), sizeof value);
  const uint32_t m = CByteOrderConversion::ntoh(value);
  const uint32_t ones = static_cast<uint32_t>(__builtin_popcount(m));
  const uint32_t rest = ones == 32 ? 0 : m << ones;
  if (rest != 0)
    TERN_STATIC_THROW_SITE("standard", "CIPAddress::prefixLenFromMask")
        .message("Cannot calculate prefix length from subnet mask.")
        .reason("Subnet mask is invalid.")
        .raise();
  return ones;
}

void CIPAddress::mapTo(int32_t type) {
  // Mapping to the type the address already has changes nothing.
  if (type == type_)
    return;
  if (type == kTypeV4) {
    if (!isV4Mapped()) {
      // string() throws its own failure for an unknown type.
      const std::string text = string();
      TERN_THROW_SITE("standard", "CIPAddress::mapTo")
          .message("Cannot map address %1 to ipv4.", text)
          .reason("Address is not a v6-mapped-v4 address.")
          .raise();
    }
    std::memcpy(v4_, v6_ + 12, sizeof v4_);
    type_ = kTypeV4;
  } else if (type == kTypeV6) {
    // Writes ten zero bytes, two 0xFF bytes and then the IPv4 bytes, the form isV4Mapped accepts.
    std::memset(v6_, 0, 10);
    v6_[10] = 0xFF;
    v6_[11] = 0xFF;
    std::memcpy(v6_ + 12, v4_, sizeof v4_);
    type_ = kTypeV6;
  } else {
    TERN_THROW_SITE("standard", "CIPAddress::mapTo")
        .message("Illegal operation.")
        .reason("Unknown address type cannot be mapped to another type.")
        .raise();
  }
}

CMessage& operator<<(CMessage& message, const CIPAddress& address) {
  // string() throws for an unknown address before anything is written to the message.
  return message << address.string();
}

} // namespace tern
