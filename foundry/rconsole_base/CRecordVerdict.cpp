//===- CRecordVerdict.cpp - The verdict of one response record ------------===//

#include "rconsole_base/CRecordVerdict.h"

#include <cstring>

namespace tern {

namespace {

// A piece of the record, as offsets into it.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool empty() const { return begin == end; }
};

// Removes one run of `c` from the front (the trimming steps of the map's
// parser each remove a single run).
inline void trimFront(const char* text, Span& span, char c) {
  while (span.begin < span.end && text[span.begin] == c)
    ++span.begin;
}
inline void trimBack(const char* text, Span& span, char c) {
  while (span.end > span.begin && text[span.end - 1] == c)
    --span.end;
}

// Key or value of a key=value entry: trailing blanks, trailing tabs,
// leading blanks, leading tabs, in this order.
inline void trimPart(const char* text, Span& span) {
  trimBack(text, span, ' ');
  trimBack(text, span, '\t');
  trimFront(text, span, ' ');
  trimFront(text, span, '\t');
}

inline bool spanEquals(const char* text, const Span& span, const char* word, std::size_t length) {
  if (span.end - span.begin != length)
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (text[span.begin + i] != word[i])
      return false;
  return true;
}

// The first entries of up to two keys. A found key with an empty value is
// reported found with an empty span, as the map would hold it.
struct FirstEntries {
  bool found[2] = {false, false};
  Span value[2];
};

FirstEntries findFirst(const std::string& record, const std::string* keys, int keyCount) {
  FirstEntries result;
  const char* text = record.data();
  const std::size_t size = record.size();
  std::size_t pos = 0;
  int remaining = keyCount;
  while (pos < size && remaining > 0) {
    const void* hit = std::memchr(text + pos, '\n', size - pos);
    const std::size_t lineEnd =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text) : size;
    Span token{pos, lineEnd};
    pos = lineEnd + 1;

    // The whole line: leading zero bytes, leading blanks, trailing zero
    // bytes, trailing blanks. An empty line is no entry.
    trimFront(text, token, '\0');
    trimFront(text, token, ' ');
    trimBack(text, token, '\0');
    trimBack(text, token, ' ');
    if (token.empty())
      continue;

    // A line without '=' is a key with an empty value.
    Span key = token;
    Span value{token.end, token.end};
    const void* found = std::memchr(text + token.begin, '=', token.end - token.begin);
    if (found != nullptr) {
      const std::size_t eq = static_cast<std::size_t>(static_cast<const char*>(found) - text);
      key.end = eq;
      value.begin = eq + 1;
      trimPart(text, key);
    }
    for (int i = 0; i < keyCount; ++i) {
      if (!result.found[i] && spanEquals(text, key, keys[i].data(), keys[i].size())) {
        // Only the values asked for are trimmed.
        trimPart(text, value);
        result.found[i] = true;
        result.value[i] = value;
        --remaining;
      }
    }
  }
  return result;
}

// The value of a key's first entry, or nothing when it is absent or empty
// (the string map's get with an empty default).
inline Span valueOf(const FirstEntries& entries, int index) {
  return entries.found[index] ? entries.value[index] : Span{};
}

// equal_nocase on the value as a C text: it ends at its first zero byte, and
// only the letters A to Z fold.
inline bool equalsNoCase(const char* text, const Span& span, const char* word) {
  std::size_t i = span.begin;
  for (; *word != '\0'; ++word, ++i) {
    if (i == span.end)
      return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != *word)
      return false;
  }
  return i == span.end || text[i] == '\0';
}

} // namespace

std::string CRecordVerdict::lookup(const std::string& record, const std::string& key,
                                   const std::string& fallback) {
  const Span value = valueOf(findFirst(record, &key, 1), 0);
  if (value.empty())
    return fallback;
  return record.substr(value.begin, value.end - value.begin);
}

int32_t CRecordVerdict::judge(const std::string& record, std::string& lastMessage) {
  static const std::string keys[2] = {"code", "message"};
  const FirstEntries entries = findFirst(record, keys, 2);
  const Span code = valueOf(entries, 0);
  const bool nak = equalsNoCase(record.data(), code, "nak");
  if (!nak && !equalsNoCase(record.data(), code, "ack"))
    return NONE;
  // Assigned in place: every record of a listing may carry a message.
  const Span message = valueOf(entries, 1);
  lastMessage.assign(record, message.begin, message.end - message.begin);
  if (nak)
    return NAK;
  return lastMessage.empty() ? NONE : ACK;
}

} // namespace tern
