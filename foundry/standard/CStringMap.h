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
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSTRINGMAP_H
#define FOUNDRY_STANDARD_CSTRINGMAP_H

#include "standard/CObject.h"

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

  /// Whether a sorts before b ignoring the case of A to Z. The walk stops at
  /// the first zero byte of either text (the end of a text counts as one);
  /// texts equal up to there are ordered by their whole length alone:
  ///   lessNoCase("\xE9x", "A") is true;  "a\0x" and "A\0y" are equivalent.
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
  virtual std::string toString(std::string separator, bool trailing, const std::string& quote) const;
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

private:
  std::string separator_ = "\n";
  char terminator_ = 0;
};

} // namespace tern

#endif
