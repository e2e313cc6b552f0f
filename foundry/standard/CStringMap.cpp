//===- CStringMap.cpp - Ordered multimap of texts with a key=value form ---===//
#include "standard/CStringMap.h"

#include "standard/CNumberConversion.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

bool less_string::lessNoCase(const std::string& a, const std::string& b) {
  // A zero byte is compared like any other byte. Stopping at it, as the
  // functions on zero-terminated texts do, would make "a\0x" equivalent to
  // both "abc" and "abd" while these two are ordered: no strict weak order,
  // and the multimap would then find or update the wrong entries.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    signed char ca = static_cast<signed char>(a[i]);
    signed char cb = static_cast<signed char>(b[i]);
    if (ca >= 'a' && ca <= 'z')
      ca = static_cast<signed char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z')
      cb = static_cast<signed char>(cb - 'a' + 'A');
    if (ca != cb)
      return ca < cb;
  }
  // One text is the start of the other.
  return a.size() < b.size();
}

namespace tern {

namespace {

// The trims of one key or value: one run each, in this order.
void trimField(std::string& field) {
  strip_trailing(field, ' ');
  strip_trailing(field, '\t');
  strip_leading(field, ' ');
  strip_leading(field, '\t');
}

// The trims of one token: leading terminators, leading blanks, trailing
// terminators, trailing blanks (with terminator 0, runs of zero bytes).
std::string_view trimToken(std::string_view token, char terminator) {
  auto dropFront = [&token](char c) {
    std::size_t n = 0;
    while (n < token.size() && token[n] == c)
      ++n;
    token.remove_prefix(n);
  };
  auto dropBack = [&token](char c) {
    std::size_t n = 0;
    while (n < token.size() && token[token.size() - 1 - n] == c)
      ++n;
    token.remove_suffix(n);
  };
  dropFront(terminator);
  dropFront(' ');
  dropBack(terminator);
  dropBack(' ');
  return token;
}

// The first entry of `key`, or end(). A multimap's find may stop at any
// entry of the key, and lookups here always mean the first one.
CStringMap::const_iterator firstEntry(const CStringMap& map, const std::string& key) {
  const auto it = map.lower_bound(key);
  return it == map.end() || map.key_comp()(key, it->first) ? map.end() : it;
}

} // namespace

CStringMap::CStringMap(bool ignoreCase) : Base(less_string{!ignoreCase}) {}

CStringMap::CStringMap(const std::string& text, const char* separator, char terminator,
                       bool ignoreCase)
    : Base(less_string{!ignoreCase}), separator_(separator), terminator_(terminator) {
  parse(text);
}

CStringMap::CStringMap(const char* text, const char* separator, char terminator, bool ignoreCase)
    : CStringMap(std::string(text), separator, terminator, ignoreCase) {}

CStringMap::CStringMap(const CStringMap& other)
    : Base(other), CObject(other), separator_(other.separator_), terminator_(other.terminator_) {}

CStringMap::~CStringMap() = default;

CStringMap& CStringMap::operator=(const CStringMap& other) {
  if (this != &other) {
    Base::operator=(other);
    separator_ = other.separator_;
    terminator_ = other.terminator_;
  }
  return *this;
}

CStringMap& CStringMap::operator=(const std::string& text) {
  clear();
  parse(text);
  return *this;
}

CStringMap& CStringMap::operator=(const char* text) { return *this = std::string(text); }

void CStringMap::operator+=(const std::string& text) { parse(text); }

void CStringMap::operator+=(const CStringMap& other) {
  if (this == &other) {
    // A real copy: walking this map while adding to it would not end.
    const CStringMap copy(other); // NOLINT(performance-unnecessary-copy-initialization)
    *this += copy;
    return;
  }
  for (const auto& entry : other)
    insert(entry);
  separator_ = other.separator_;
  terminator_ = other.terminator_;
}

CStringMap CStringMap::operator+(const CStringMap& other) const {
  CStringMap result(*this);
  result += other;
  return result;
}

void CStringMap::set(const CStringMap& other) {
  // Only values change here, never the set of entries, so walking `other`
  // stays valid when it is this map.
  for (const auto& entry : other)
    (*this)[entry.first] = entry.second;
}

void CStringMap::add(const CStringMap& other) {
  if (this == &other) {
    // A real copy: walking this map while adding to it would not end.
    const CStringMap copy(other); // NOLINT(performance-unnecessary-copy-initialization)
    add(copy);
    return;
  }
  for (const auto& entry : other)
    add(entry.first, entry.second);
}

bool CStringMap::fromString(const std::string& text) { return parse(text); }

std::string CStringMap::string() const { return toString("\n", true, std::string()); }

bool CStringMap::parse(std::string text) {
  if (text.empty())
    return true;
  try {
    // The tokens are cut by position: consuming the text from its front
    // would cost time quadratic in its size. find_separator is the rule of
    // the text-delimited next_token, so the tokens are the same.
    const std::string_view all(text);
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t at = detail::find_separator(all, pos, separator_, terminator_);
      std::string_view token;
      if (at == std::string_view::npos) {
        token = all.substr(pos);
        pos = all.size();
      } else {
        token = all.substr(pos, at - pos);
        pos = at + separator_.size();
      }
      token = trimToken(token, terminator_);
      if (!token.empty())
        tokens.push_back(token);
    }
    for (std::string_view token : tokens) {
      std::size_t eq = token.find('=');
      if (eq == std::string_view::npos) {
        emplace(std::string(token), std::string());
        continue;
      }
      std::string key(token.substr(0, eq));
      std::string value(token.substr(eq + 1));
      trimField(key);
      trimField(value);
      emplace(std::move(key), std::move(value));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string CStringMap::toString(std::string separator, bool trailing,
                                 const std::string& quote) const {
  if (separator.empty())
    separator = separator_;
  std::string out;
  for (auto it = begin(); it != end();) {
    out += quote;
    out += it->first;
    out += '=';
    out += it->second;
    out += quote;
    if (++it != end() || trailing)
      out += separator;
  }
  return out;
}

void CStringMap::toString(std::string& out) const {
  out.clear();
  for (const auto& entry : *this) {
    out += entry.first;
    out += '=';
    out += entry.second;
    out += separator_;
  }
}

const std::string& CStringMap::missing(const std::string& /*key*/) const {
  static const std::string empty;
  return empty;
}

bool CStringMap::exists(const std::string& key) const { return find(key) != end(); }

bool CStringMap::hasValue(const std::string& key) const {
  const auto it = firstEntry(*this, key);
  return it != end() && !it->second.empty();
}

const std::string& CStringMap::get(const std::string& key) const {
  const auto it = firstEntry(*this, key);
  return it == end() ? missing(key) : it->second;
}

std::string CStringMap::get(const char* key, const char* def) const {
  const std::string k(key);
  return hasValue(k) ? get(k) : std::string(def);
}

const std::string& CStringMap::get(const std::string& key, const std::string& def) const {
  const auto it = firstEntry(*this, key);
  return it == end() || it->second.empty() ? def : it->second;
}

std::string& CStringMap::operator[](const std::string& key) {
  auto it = lower_bound(key);
  if (it == end() || key_comp()(key, it->first))
    it = emplace_hint(it, key, std::string());
  return it->second;
}

CStringMap::iterator CStringMap::add(std::string key, std::string value) {
  return emplace(std::move(key), std::move(value));
}

//===-- Typed getters -----------------------------------------------------===//

int16_t CStringMap::getShort(const std::string& key) const {
  return CNumberConversion::toShort(get(key), 10);
}

int16_t CStringMap::getShort(const std::string& key, int16_t def) const {
  return hasValue(key) ? CNumberConversion::toShort(get(key), 10) : def;
}

int32_t CStringMap::getLong(const std::string& key) const {
  return CNumberConversion::toLong(get(key), 10);
}

int32_t CStringMap::getLong(const std::string& key, int32_t def) const {
  return hasValue(key) ? CNumberConversion::toLong(get(key), 10) : def;
}

uint32_t CStringMap::getULong(const std::string& key) const {
  return CNumberConversion::toULong(get(key), 10);
}

uint32_t CStringMap::getULong(const std::string& key, uint32_t def) const {
  return hasValue(key) ? CNumberConversion::toULong(get(key), 10) : def;
}

int64_t CStringMap::getInt64(const std::string& key) const {
  return CNumberConversion::toInt64(get(key), 10);
}

int64_t CStringMap::getInt64(const std::string& key, int64_t def) const {
  return hasValue(key) ? CNumberConversion::toInt64(get(key), 10) : def;
}

uint64_t CStringMap::getUInt64(const std::string& key) const {
  return CNumberConversion::toUInt64(get(key), 10);
}

uint64_t CStringMap::getUInt64(const std::string& key, uint64_t def) const {
  return hasValue(key) ? CNumberConversion::toUInt64(get(key), 10) : def;
}

float CStringMap::getFloat(const std::string& key, float def) const {
  return hasValue(key) ? static_cast<float>(std::atof(get(key).c_str())) : def;
}

double CStringMap::getDouble(const std::string& key, double def) const {
  if (!hasValue(key))
    return def;
  double value = 0;
  return std::sscanf(get(key).c_str(), "%lf", &value) == 1 ? value : def;
}

bool CStringMap::getBool(const std::string& key) const {
  const std::string& text = get(key);
  return text == "true" || text == "TRUE" || text == "True";
}

bool CStringMap::getBool(const std::string& key, bool def) const {
  return exists(key) ? getBool(key) : def;
}

uint32_t CStringMap::getInterval(const std::string& key, uint32_t def) const {
  if (!exists(key))
    return def;
  const std::string& text = get(key);
  std::string digits, unit;
  for (char c : text)
    (c >= '0' && c <= '9' ? digits : unit) += c;
  const uint64_t count = CNumberConversion::toULong(digits, 10);
  uint64_t factor;
  if (unit.empty() || unit == "s")
    factor = 1000000;
  else if (unit == "ms")
    factor = 1000;
  else if (unit == "us")
    factor = 1;
  else
    return def;
  const uint64_t micros = count * factor;
  // A count that fits but whose product does not is refused like a count
  // beyond 32 bits, rather than wrapped into a wrong, shorter interval.
  if (micros > UINT32_MAX)
    TERN_THROW_SITE("standard", "CStringMap::getInterval")
        .message("Cannot deserialize number from text.")
        .reason("Value '%1' overflows %2 bits.", text, static_cast<int32_t>(32))
        .raise<CNumberConversionException>();
  return static_cast<uint32_t>(micros);
}

CTimeT CStringMap::getTime(const std::string& key, const CTimeT& def) const {
  return CTimeT(getInt64(key, def.seconds()));
}

std::string CStringMap::getPath(const std::string& key, const std::string& def) const {
  std::string path = get(key, def);
  strip_trailing_any(path, "/\\");
  return path;
}

//===-- Typed setters -----------------------------------------------------===//

namespace {

template <class... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

} // namespace

void CStringMap::set(const std::string& key, bool value) {
  (*this)[key] = value ? "true" : "false";
}

void CStringMap::set(const std::string& key, int16_t value) {
  (*this)[key] = CNumberConversion::toString(value);
}

void CStringMap::set(const std::string& key, int32_t value) {
  (*this)[key] = CNumberConversion::toString(value);
}

void CStringMap::set(const std::string& key, uint32_t value) {
  (*this)[key] = CNumberConversion::toString(value);
}

void CStringMap::set(const std::string& key, int64_t value) {
  (*this)[key] = format("%lli", static_cast<long long>(value));
}

void CStringMap::set(const std::string& key, uint64_t value) {
  (*this)[key] = format("%llu", static_cast<unsigned long long>(value));
}

void CStringMap::set(const std::string& key, float value) {
  (*this)[key] = format("%g", static_cast<double>(value));
}

void CStringMap::set(const std::string& key, double value) {
  // "%.17g" of a double is at most 24 bytes, well inside the buffer.
  (*this)[key] = format("%.17g", value);
}

void CStringMap::setMicroseconds(const std::string& key, uint32_t count) {
  (*this)[key] = format("%luus", static_cast<unsigned long>(count));
}

void CStringMap::setMilliseconds(const std::string& key, uint32_t count) {
  (*this)[key] = format("%lums", static_cast<unsigned long>(count));
}

void CStringMap::setSeconds(const std::string& key, uint32_t count) {
  (*this)[key] = format("%lus", static_cast<unsigned long>(count));
}

void CStringMap::setTime(const std::string& key, const CTimeT& time) {
  (*this)[key] = format("%lli", static_cast<long long>(time.seconds()));
}

std::string CStringMap::expand(const std::string& text) const {
  std::string result = process_control_chars(text);
  std::string next;
  for (const auto& entry : *this) {
    const std::string placeholder = '%' + entry.first + '%';
    std::size_t at = result.find(placeholder);
    if (at == std::string::npos)
      continue;
    // Rebuilt in one pass per entry, continuing after each inserted value so
    // that a value holding its own placeholder is inserted once.
    next.clear();
    std::size_t from = 0;
    for (; at != std::string::npos; at = result.find(placeholder, from)) {
      next.append(result, from, at - from);
      next += entry.second;
      from = at + placeholder.size();
    }
    next.append(result, from, std::string::npos);
    result.swap(next);
  }
  return result;
}

} // namespace tern
