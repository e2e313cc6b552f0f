//===- CHexStore.h - Byte store with a hexadecimal text form --------------===//
//
// A store of bytes (64 inline, growing by doubling) whose text form is the
// bytes as pairs of upper-case hexadecimal digits with a separator between
// two pairs, "-" unless given. It is built from such text, from raw bytes or
// from an IP address; the cipher's string operations hand back their cipher
// text in one.
//
//   CHexStore store("0a-1B-ff");     // bytes 0x0A 0x1B 0xFF
//   store.string();                  // "0A-1B-FF"
//   store.setSeparator(", ");
//   store.string();                  // "0A, 1B, FF"
//
// Parsing reads a pair, then skips as many characters as the separator has
// without looking at them, so "0A:1B" reads as 0x0A 0x1B under "-", and a
// trailing separator is accepted. A character that is no hexadecimal digit
// throws tern::CException; the store keeps the pairs read before it.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CHEXSTORE_H
#define FOUNDRY_STANDARD_CHEXSTORE_H

#include "standard/CBuffer.h"
#include "standard/CObject.h"

#include <cstddef>
#include <string>

namespace tern {

class CIPAddress;

class CHexStore : public CObject {
public:
  using Buffer = CBuffer<unsigned char, 64>;
  using iterator = Buffer::iterator;
  using const_iterator = Buffer::const_iterator;
  using reverse_iterator = Buffer::reverse_iterator;
  using const_reverse_iterator = Buffer::const_reverse_iterator;

  /// An empty store.
  explicit CHexStore(size_t capacity = 64, const std::string& separator = "-");
  /// The bytes that `text` gives under `separator`. Throws on a bad digit.
  explicit CHexStore(const std::string& text, const std::string& separator = "-",
                     size_t capacity = 64);
  /// As above; a null separator is "-" and a null text is empty.
  explicit CHexStore(const char* text, const char* separator = nullptr, size_t capacity = 64);
  /// A store holding `count` bytes copied from `bytes`.
  CHexStore(const unsigned char* bytes, size_t count, const char* separator = nullptr,
            size_t capacity = 64);
  /// The other's separator and bytes, in a buffer of the other's capacity.
  CHexStore(const CHexStore& other);
  ~CHexStore() override;

  /// Takes the other's separator and bytes.
  CHexStore& operator=(const CHexStore& other);
  /// Resets the separator to "-", then parses `text`.
  CHexStore& operator=(const char* text);
  /// The address's bytes in network order: 4 for IPv4, 16 for IPv6. An
  /// address of unknown type throws its own error and changes nothing.
  CHexStore& operator=(const CIPAddress& address);
  /// Appends the other's bytes (a store may append itself).
  CHexStore& operator+=(const CHexStore& other);
  /// A copy of this store, with its separator, followed by the other's bytes.
  CHexStore operator+(const CHexStore& other) const;

  void setSeparator(const std::string& separator) { separator_ = separator; }
  const std::string& separator() const { return separator_; }

  /// Empties the store, then appends.
  void assign(const unsigned char* bytes, size_t count);
  /// Appends `count` bytes; a null pointer or a count of 0 adds nothing.
  void append(const unsigned char* bytes, size_t count);
  /// Appends `count` copies of `value` (value first, count second).
  void append(unsigned char value, size_t count) { bytes_.append(value, count); }
  /// The store becomes `count` copies of `value` (count first, value second).
  void assign(size_t count, unsigned char value) { bytes_.assign(count, value); }
  void push_back(unsigned char value) { bytes_.push_back(value); }
  /// Puts `value` at the iterator's position; an at-end iterator (end()
  /// among them) appends.
  void insert(const iterator& position, unsigned char value);
  size_t pop_back() { return bytes_.pop_back(); }

  /// Zeroes the whole capacity and empties the store.
  void clear() { bytes_.clear(); }
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  size_t capacity() const { return bytes_.capacity(); }
  /// No bounds test: the caller passes an index below size().
  unsigned char& operator[](size_t index) { return bytes_[index]; }
  const unsigned char& operator[](size_t index) const { return bytes_[index]; }
  /// Null for an empty store, so an empty store appends as nothing.
  unsigned char* data() { return empty() ? nullptr : bytes_.data(); }
  const unsigned char* data() const { return empty() ? nullptr : bytes_.data(); }

  iterator begin() { return bytes_.begin(); }
  const_iterator begin() const { return bytes_.begin(); }
  const iterator& end() { return bytes_.end(); }
  const const_iterator& end() const { return bytes_.end(); }
  reverse_iterator rbegin() { return bytes_.rbegin(); }
  const_reverse_iterator rbegin() const { return bytes_.rbegin(); }
  const reverse_iterator& rend() { return bytes_.rend(); }
  const const_reverse_iterator& rend() const { return bytes_.rend(); }

  /// The bytes alone decide; the separators take no part.
  bool operator==(const CHexStore& other) const { return bytes_ == other.bytes_; }
  bool operator!=(const CHexStore& other) const { return bytes_ != other.bytes_; }
  bool operator<(const CHexStore& other) const { return bytes_ < other.bytes_; }
  bool operator>(const CHexStore& other) const { return bytes_ > other.bytes_; }
  bool operator<=(const CHexStore& other) const { return bytes_ <= other.bytes_; }
  bool operator>=(const CHexStore& other) const { return bytes_ >= other.bytes_; }

  /// Replaces the bytes by those parsed from `text`; true, or throws.
  bool fromString(const std::string& text) override;
  /// "0A-FF-00": the digit pairs with the separator between them, cut at the
  /// first zero character (which only a separator can hold); "" when empty.
  std::string string() const override;

protected:
  /// Clears the store and appends the bytes of `text`'s digit pairs,
  /// skipping the separator's length after each pair; true, or throws.
  virtual bool _fromHex(const char* text);
  /// Writes the byte's two upper-case digits to out[0] and out[1].
  virtual void _byte2Hex(unsigned char byte, char* out) const;
  /// The byte of the digits in[0] and in[1]; in[0] is converted first.
  virtual unsigned char _hex2Byte(const char* in) const;
  /// 0 to 15 for 0-9, A-F, a-f; any other character throws.
  unsigned char _char2Nybble(char digit) const;

private:
  Buffer bytes_;
  std::string separator_;
};

} // namespace tern

#endif
