//===- CStringMap.h - Ordered multimap of texts with a key=value form -----===//
//
// CStringMap is a std::multimap from text keys to text values (its base is
// public: iterate, take the bounds of a key or clear it directly) ordered
// case-sensitively or not, and a CObject whose text form is key=value
// entries, one per separator ("\n" by default):
//
//   tern::CStringMap m("a=1\nb=2\na=3\n");
//   m.get("a");              // "1": lookups reach the FIRST entry of a key
//   m["a"] = "9";            // changes that first entry only
//   m.add("a", "4");         // a third "a", after the other two
//   m.toString(",", false, "");  // "a=9,a=3,a=4,b=2"
//
// Entries with equivalent keys are kept in insertion order; every insertion
// goes after the entries whose key is equivalent to its own.
//
// Typed getters convert the first entry's value; one with a default returns
// the default when the key is absent OR its value is empty (getBool and
// getInterval: only when absent). Integers go through CNumberConversion in
// base 10 and throw CNumberConversionException for a text it rejects:
//
//   m.set("port", "70000");
//   m.getUShort("port", 67);   // 4464: the low 16 bits of getULong
//   m.getShort("port");        // throws: "Value '70000' overflows 16 bits."
//
// Typed setters write the value's text form into the first entry of a key.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSTRINGMAP_H
#define FOUNDRY_STANDARD_CSTRINGMAP_H

#include "standard/CObject.h"
#include "standard/CTimeT.h"

#include <cstdint>
#include <map>
#include <string>

/// The key order of CStringMap. Case-sensitive: bytes compared unsigned, the
/// shorter text first on a common prefix. Otherwise lessNoCase: A to Z fold,
/// bytes compared SIGNED, so 0x80..0xFF sort before every ASCII byte.
struct less_string {
  bool caseSensitive;

  bool operator()(const std::string& a, const std::string& b) const {
    return caseSensitive ? a < b : lessNoCase(a, b);
  }

  /// Whether a sorts before b ignoring the case of A to Z. Bytes are
  /// compared one by one over the common length, a zero byte like any other
  /// (so the order stays a strict weak order for keys that hold one); texts
  /// equal up to there put the shorter first:
  ///   lessNoCase("\xE9x", "A") is true;  lessNoCase("a\0y", "A\0z") is true.
  static bool lessNoCase(const std::string& a, const std::string& b);
};

namespace tern {

class CStringMap : public std::multimap<std::string, std::string, less_string>, public CObject {
public:
  using Base = std::multimap<std::string, std::string, less_string>;

  /// An empty map with separator "\n" and terminator 0.
  explicit CStringMap(bool ignoreCase = false);
  /// A map parsed from `text` (see parse) with the given separator and
  /// terminator; whether the parse succeeded is not reported.
  explicit CStringMap(const std::string& text, const char* separator = "\n", char terminator = 0,
                      bool ignoreCase = false);
  explicit CStringMap(const char* text, const char* separator = "\n", char terminator = 0,
                      bool ignoreCase = false);
  CStringMap(const CStringMap& other);
  ~CStringMap() override;

  /// Copies the entries, the separator and the terminator.
  CStringMap& operator=(const CStringMap& other);
  /// Removes every entry (separator and terminator stay) and parses `text`.
  CStringMap& operator=(const std::string& text);
  CStringMap& operator=(const char* text);
  /// Parses `text` into the map, keeping what is there.
  void operator+=(const std::string& text);
  /// Inserts a copy of every entry `other` holds now (adding a map to itself
  /// doubles it), then takes its separator and terminator.
  void operator+=(const CStringMap& other);
  /// A copy of this map with `other` added as by operator+=.
  CStringMap operator+(const CStringMap& other) const;
  /// Assigns each entry of `other` through operator[]: the first entry of the
  /// key is overwritten or a new one made. A key repeated in `other` ends
  /// with its last value.
  void set(const CStringMap& other);
  /// add(key, value) for every entry of `other`; separator and terminator stay.
  void add(const CStringMap& other);

  //===-- Text form -------------------------------------------------------===//

  /// Parses a copy of `text` into the map (nothing is removed); true unless
  /// storage ran out.
  bool fromString(const std::string& text) override;
  /// Every entry as key=value followed by "\n" (not the map's separator).
  std::string string() const override;

  /// Adds the entries of `text`. The text is cut at each separator that
  /// counts (with a non-zero terminator only one directly after it), each
  /// token loses its leading terminators, leading blanks, trailing
  /// terminators and trailing blanks, in that order, and an empty token is
  /// dropped. A token's first '=' splits key from value, each then losing
  /// one trailing run of blanks, one of tabs, one leading run of blanks and
  /// one of tabs, in that order; a token without '=' is a key with an empty
  /// value. Duplicate keys give several entries. False only when storage
  /// runs out; the entries added until then stay.
  ///   "k \t=v" gives the key "k " (the tabs go, the blank before them stays)
  bool parse(std::string text);

  /// quote + key + "=" + value + quote per entry, followed by `separator`
  /// (the map's own when empty) except after the last one unless `trailing`.
  virtual std::string toString(std::string separator, bool trailing,
                               const std::string& quote) const;
  /// Sets `out` to key=value per entry, each followed by the map's separator.
  virtual void toString(std::string& out) const;

  std::string getSeparator() const { return separator_; }

  /// What get(key) answers for a key without an entry: by default a
  /// reference to one shared empty text.
  virtual const std::string& missing(const std::string& key) const;

  //===-- Lookups (all reach the first entry of a key) --------------------===//

  bool exists(const char* key) const { return exists(std::string(key)); }
  bool exists(const std::string& key) const;
  /// True when the first entry of the key exists and its value is not empty.
  bool hasValue(const std::string& key) const;
  /// The first entry's value, or missing(key).
  const std::string& get(const char* key) const { return get(std::string(key)); }
  const std::string& get(const std::string& key) const;
  /// The first entry's value unless it is absent or EMPTY; then `def`.
  std::string get(const char* key, const char* def) const;
  const std::string& get(const std::string& key, const std::string& def) const;

  /// The first entry's value, inserting (key, "") when there is none.
  std::string& operator[](const std::string& key);
  /// operator[](key) = value.
  void set(const char* key, const std::string& value) { (*this)[key] = value; }
  void set(const std::string& key, const std::string& value) { (*this)[key] = value; }
  // A literal value must not turn into the bool setter.
  void set(const char* key, const char* value) { (*this)[key] = value; }
  void set(const std::string& key, const char* value) { (*this)[key] = value; }
  /// Inserts (key, value) after every entry of an equivalent key.
  iterator add(std::string key, std::string value);

  //===-- Typed getters ---------------------------------------------------===//
  // Without a default: the first entry's value converted, or missing(key)
  // converted when there is none ("" converts to 0).

  int16_t getShort(const char* key) const { return getShort(std::string(key)); }
  int16_t getShort(const std::string& key) const;
  int16_t getShort(const char* key, int16_t def) const { return getShort(std::string(key), def); }
  int16_t getShort(const std::string& key, int16_t def) const;

  /// A long: 32 bits.
  int32_t getLong(const char* key) const { return getLong(std::string(key)); }
  int32_t getLong(const std::string& key) const;
  int32_t getLong(const char* key, int32_t def) const { return getLong(std::string(key), def); }
  int32_t getLong(const std::string& key, int32_t def) const;

  /// An unsigned long: 32 bits.
  uint32_t getULong(const char* key) const { return getULong(std::string(key)); }
  uint32_t getULong(const std::string& key) const;
  uint32_t getULong(const char* key, uint32_t def) const { return getULong(std::string(key), def); }
  uint32_t getULong(const std::string& key, uint32_t def) const;

  int64_t getInt64(const char* key) const { return getInt64(std::string(key)); }
  int64_t getInt64(const std::string& key) const;
  int64_t getInt64(const char* key, int64_t def) const { return getInt64(std::string(key), def); }
  int64_t getInt64(const std::string& key, int64_t def) const;

  uint64_t getUInt64(const char* key) const { return getUInt64(std::string(key)); }
  uint64_t getUInt64(const std::string& key) const;
  uint64_t getUInt64(const char* key, uint64_t def) const {
    return getUInt64(std::string(key), def);
  }
  uint64_t getUInt64(const std::string& key, uint64_t def) const;

  /// getLong, and its low 16 or 8 bits, without any range check of their own.
  int32_t getInt(const char* key) const { return getLong(key); }
  int32_t getInt(const std::string& key) const { return getLong(key); }
  int16_t getInt16(const char* key) const { return static_cast<int16_t>(getLong(key)); }
  int16_t getInt16(const std::string& key) const { return static_cast<int16_t>(getLong(key)); }
  int8_t getChar(const char* key) const { return static_cast<int8_t>(getLong(key)); }
  int8_t getChar(const std::string& key) const { return static_cast<int8_t>(getLong(key)); }

  uint32_t getUInt(const char* key) const { return getULong(key); }
  uint32_t getUInt(const std::string& key) const { return getULong(key); }
  uint32_t getUInt(const char* key, uint32_t def) const { return getULong(key, def); }
  uint32_t getUInt(const std::string& key, uint32_t def) const { return getULong(key, def); }

  /// The low 16 bits of getULong: 70000 gives 4464, 65536 gives 0.
  uint16_t getUShort(const char* key) const { return static_cast<uint16_t>(getULong(key)); }
  uint16_t getUShort(const std::string& key) const { return static_cast<uint16_t>(getULong(key)); }
  uint16_t getUShort(const char* key, uint16_t def) const {
    return static_cast<uint16_t>(getULong(key, def));
  }
  uint16_t getUShort(const std::string& key, uint16_t def) const {
    return static_cast<uint16_t>(getULong(key, def));
  }
  /// The low 8 bits of getULong.
  uint8_t getUChar(const char* key) const { return static_cast<uint8_t>(getULong(key)); }
  uint8_t getUChar(const std::string& key) const { return static_cast<uint8_t>(getULong(key)); }
  uint8_t getUChar(const char* key, uint8_t def) const {
    return static_cast<uint8_t>(getULong(key, def));
  }
  uint8_t getUChar(const std::string& key, uint8_t def) const {
    return static_cast<uint8_t>(getULong(key, def));
  }

  /// atof of the value: "2.5kg" gives 2.5, "kg" gives 0; never throws.
  float getFloat(const char* key, float def) const { return getFloat(std::string(key), def); }
  float getFloat(const std::string& key, float def) const;
  /// The value scanned with "%lf": "2.5kg" gives 2.5, "kg" gives `def`.
  double getDouble(const char* key, double def) const { return getDouble(std::string(key), def); }
  double getDouble(const std::string& key, double def) const;

  /// True only for "true", "TRUE" and "True". With a default, the default
  /// answers an absent key only: a stored empty value gives false.
  bool getBool(const char* key) const { return getBool(std::string(key)); }
  bool getBool(const std::string& key) const;
  bool getBool(const char* key, bool def) const { return getBool(std::string(key), def); }
  bool getBool(const std::string& key, bool def) const;

  /// Microseconds from a count and a unit "us", "ms", "s" or none (seconds).
  /// The digits and the other bytes of the value are gathered apart, so
  /// "1m2s" reads as 12 ms. An absent key or another unit ("5 s", "1.5s")
  /// gives `def`; a stored empty value gives 0. Throws
  /// CNumberConversionException when the count or the result passes 32 bits.
  uint32_t getInterval(const char* key, uint32_t def) const {
    return getInterval(std::string(key), def);
  }
  uint32_t getInterval(const std::string& key, uint32_t def) const;

  /// The time of getInt64(key, def.seconds()).
  CTimeT getTime(const char* key, const CTimeT& def) const {
    return getTime(std::string(key), def);
  }
  CTimeT getTime(const std::string& key, const CTimeT& def) const;

  /// get(key, def) without its trailing '/' and '\' characters.
  std::string getPath(const char* key, const std::string& def) const {
    return getPath(std::string(key), def);
  }
  std::string getPath(const std::string& key, const std::string& def) const;

  //===-- Typed setters (write the first entry of the key) ----------------===//

  /// "true" or "false".
  void set(const char* key, bool value) { set(std::string(key), value); }
  void set(const std::string& key, bool value);
  void set(const char* key, int16_t value) { set(std::string(key), value); }
  void set(const std::string& key, int16_t value);
  void setInt16(const char* key, int16_t value) { set(key, static_cast<int32_t>(value)); }
  void setInt16(const std::string& key, int16_t value) { set(key, static_cast<int32_t>(value)); }
  void set(const char* key, signed char value) { set(key, static_cast<int32_t>(value)); }
  void set(const std::string& key, signed char value) { set(key, static_cast<int32_t>(value)); }
  /// A long or an int.
  void set(const char* key, int32_t value) { set(std::string(key), value); }
  void set(const std::string& key, int32_t value);
  void set(const char* key, uint16_t value) { set(key, static_cast<uint32_t>(value)); }
  void set(const char* key, unsigned char value) { set(key, static_cast<uint32_t>(value)); }
  /// An unsigned long or an unsigned int.
  void set(const char* key, uint32_t value) { set(std::string(key), value); }
  void set(const std::string& key, uint32_t value);
  void set(const char* key, int64_t value) { set(std::string(key), value); }
  void set(const std::string& key, int64_t value);
  void set(const char* key, uint64_t value) { set(std::string(key), value); }
  void set(const std::string& key, uint64_t value);
  /// "%g": 0.1f gives "0.1".
  void set(const char* key, float value) { set(std::string(key), value); }
  void set(const std::string& key, float value);
  /// "%.17g": 0.1 gives "0.10000000000000001".
  void set(const char* key, double value) { set(std::string(key), value); }
  void set(const std::string& key, double value);

  /// The count with its unit: 250 gives "250us", "250ms" or "250s".
  void setMicroseconds(const char* key, uint32_t count) {
    setMicroseconds(std::string(key), count);
  }
  void setMicroseconds(const std::string& key, uint32_t count);
  void setMilliseconds(const char* key, uint32_t count) {
    setMilliseconds(std::string(key), count);
  }
  void setMilliseconds(const std::string& key, uint32_t count);
  void setSeconds(const char* key, uint32_t count) { setSeconds(std::string(key), count); }
  void setSeconds(const std::string& key, uint32_t count);
  /// The time's seconds since 1970.
  void setTime(const char* key, const CTimeT& time) { setTime(std::string(key), time); }
  void setTime(const std::string& key, const CTimeT& time);

  /// The text with its backslash escapes expanded (process_control_chars),
  /// then each "%key%" replaced by the value, entry by entry in iteration
  /// order and case-sensitively. A replacement is not searched again for the
  /// same placeholder, but is for those of later entries:
  ///   {name=world}: "hi %name%\n" -> "hi world" + line feed
  std::string expand(const std::string& text) const;

private:
  std::string separator_ = "\n";
  char terminator_ = 0;
};

} // namespace tern

#endif
