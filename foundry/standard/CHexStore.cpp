//===- CHexStore.cpp - Byte store with a hexadecimal text form ------------===//
#include "standard/CHexStore.h"

#include "standard/CIPAddress.h"
#include "standard/CThrowSite.h"

#include <cstdint>

namespace tern {

CHexStore::CHexStore(size_t capacity, const std::string& separator)
    : bytes_(capacity), separator_(separator) {}

CHexStore::CHexStore(const std::string& text, const std::string& separator, size_t capacity)
    : bytes_(capacity), separator_(separator) {
  // A bad digit throws out of the constructor, so no object is made.
  _fromHex(text.c_str());
}

CHexStore::CHexStore(const char* text, const char* separator, size_t capacity)
    : bytes_(capacity), separator_(separator != nullptr ? separator : "-") {
  // A null text leaves the store empty, since _fromHex clears and then returns at once.
  _fromHex(text);
}

CHexStore::CHexStore(const unsigned char* bytes, size_t count, const char* separator,
                     size_t capacity)
    : bytes_(capacity), separator_(separator != nullptr ? separator : "-") {
  append(bytes, count);
}

CHexStore::CHexStore(const CHexStore& other)
    : CObject(other), bytes_(other.bytes_.capacity()), separator_(other.separator_) {
  bytes_.assign(other.bytes_);
}

CHexStore::~CHexStore() = default;

CHexStore& CHexStore::operator=(const CHexStore& other) {
  separator_ = other.separator_;
  bytes_.assign(other.bytes_);
  return *this;
}

CHexStore& CHexStore::operator=(const char* text) {
  // The separator is reset first, so the text is always read with one character skipped between
  // pairs, whatever separator the store had before.
  separator_ = "-";
  _fromHex(text);
  return *this;
}

CHexStore& CHexStore::operator=(const CIPAddress& address) {
  // raw_addr() throws for an address of unknown type before anything changes.
  const unsigned char* raw = address.raw_addr();
  assign(raw, address.raw_len());
  return *this;
}

CHexStore& CHexStore::operator+=(const CHexStore& other) {
  append(other.data(), other.size());
  return *this;
}

CHexStore CHexStore::operator+(const CHexStore& other) const {
  // The sum takes this store's separator; the other's separator is not used.
  CHexStore sum(*this);
  sum += other;
  return sum;
}

void CHexStore::assign(const unsigned char* bytes, size_t count) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
  const uintptr_t first = reinterpret_cast<uintptr_t>(bytes_.data());
  // The range test covers the whole capacity, not just size(), so a pointer into the store's
  // unused tail also goes through the copy.
  if (bytes != nullptr && count > 0 && at >= first && at < first + bytes_.capacity()) {
    // Clearing would zero the source: take a copy of the bytes first.
    Buffer copy(count);
    copy.append(bytes, count);
    // clear zeroes the whole capacity, which is why bytes taken from this store are copied out
    // before it.
    clear();
    bytes_.append(copy.data(), count);
    return;
  }
  clear();
  append(bytes, count);
}

void CHexStore::append(const unsigned char* bytes, size_t count) {
  // Because data() is null for an empty store, appending an empty store leaves this one unchanged.
  if (bytes == nullptr || count == 0)
    return;
  bytes_.append(bytes, count);
}

void CHexStore::insert(const iterator& position, unsigned char value) {
  // The shared end iterator walks nothing and holds index 0; inserting there
  // means behind the last byte, not before the first.
  if (position == bytes_.end())
    bytes_.push_back(value);
  else
    bytes_.insert(position.index(), value);
}

// Never returns false: a bad digit throws, and the pairs read before it stay in the store.
bool CHexStore::fromString(const std::string& text) { return _fromHex(text.c_str()); }

std::string CHexStore::string() const {
  const size_t count = bytes_.size();
  if (count == 0)
    return std::string();
  const size_t gap = separator_.size();
  // Two digits per byte plus one separator between neighbours: 3 bytes under "-" give 6 + 2 = 8
  // characters, "0A-1B-FF".
  std::string text(2 * count + gap * (count - 1), '\0');
  char* out = &text[0];
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      // copy writes exactly gap characters and no terminator; the zeros the string was filled with
      // are overwritten.
      separator_.copy(out, gap);
      out += gap;
    }
    _byte2Hex(bytes_[i], out);
    out += 2;
  }
  const size_t zero = text.find('\0');
  if (zero != std::string::npos)
    text.resize(zero);
  return text;
}

bool CHexStore::_fromHex(const char* text) {
  clear();
  if (text == nullptr)
    return true;
  const size_t gap = separator_.size();
  const char* at = text;
  // "0A-1B" under "-" reads 0A, skips '-' and reads 1B. "0A-" reads 0A and skips '-', which ends
  // the text. Under an empty separator, "0A1" reads 0A and then throws on the zero after '1'.
  while (*at != '\0') {
    // _hex2Byte stops at a terminating zero in the second place (it is no
    // digit), so nothing past the end is read.
    bytes_.push_back(_hex2Byte(at));
    at += 2;
    if (*at == '\0')
      break;
    // The skip stops at the terminator, so a text that ends inside a separator is never read past
    // its end.
    for (size_t i = 0; i < gap && *at != '\0'; ++i)
      ++at;
  }
  return true;
}

void CHexStore::_byte2Hex(unsigned char byte, char* out) const {
  static const char kDigits[] = "0123456789ABCDEF";
  // byte >> 4 is the high nybble, 0 to 15, and always a valid index into the 16 digits.
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0x0F];
}

unsigned char CHexStore::_hex2Byte(const char* in) const {
  const unsigned char high = _char2Nybble(in[0]);
  const unsigned char low = _char2Nybble(in[1]);
  // The largest value is 15 * 16 + 15 = 255, so the sum always fits in a byte.
  return static_cast<unsigned char>(high * 16 + low);
}

unsigned char CHexStore::_char2Nybble(char digit) const {
  if (digit >= '0' && digit <= '9')
    return static_cast<unsigned char>(digit - '0');
  if (digit >= 'A' && digit <= 'F')
    return static_cast<unsigned char>(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f')
    return static_cast<unsigned char>(digit - 'a' + 10);
  // The one character is made into a C string for %1; a zero character, met when the text ends
  // after a single digit, shows as empty quotes.
  const char shown[2] = {digit, '\0'};
  TERN_THROW_SITE("standard", "CHexStore::_char2Nybble")
      .message("Cannot convert character to nybble.")
      .reason("Invalid hexadecimal character '%1'.", static_cast<const char*>(shown))
      .raise();
}

} // namespace tern
