//===- CRecordVerdict.cpp - The verdict of one response record ------------===//

#include "rconsole_base/CRecordVerdict.h"

#include "standard/tern_text.h"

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
void trimFront(const char* text, Span& span, char c) {
  while (span.begin < span.end && text[span.begin] == c)
    ++span.begin;
}
void trimBack(const char* text, Span& span, char c) {
  while (span.end > span.begin && text[span.end - 1] == c)
    --span.end;
}

// Key or value of a key=value entry: trailing blanks, trailing tabs,
// leading blanks, leading tabs, in this order.
void trimPart(const char* text, Span& span) {
  trimBack(text, span, ' ');
  trimBack(text, span, '\t');
  trimFront(text, span, ' ');
  trimFront(text, span, '\t');
}

bool spanEquals(const char* text, const Span& span, const char* word, std::size_t length) {
  return span.end - span.begin == length && std::memcmp(text + span.begin, word, length) == 0;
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
    const std::size_t lineEnd = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text)
                                    : size;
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

    Span key = token;
    Span value{token.end, token.end};
    const void* eq = std::memchr(text + token.begin, '=', token.end - token.begin);
    if (eq != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(eq) - text);
      key.end = at;
      value = Span{at + 1, token.end};
      trimPart(text, key);
      trimPart(text, value);
    }
    for (int i = 0; i < keyCount; ++i) {
      if (!result.found[i] && spanEquals(text, key, keys[i].data(), keys[i].size())) {
        result.found[i] = true;
        result.value[i] = value;
        --remaining;
      }
    }
  }
  return result;
}

std::string valueOr(const std::string& record, const FirstEntries& entries, int index,
                    const std::string& fallback) {
  if (!entries.found[index] || entries.value[index].empty())
    return fallback;
  const Span& span = entries.value[index];
  return record.substr(span.begin, span.end - span.begin);
}

} // namespace

std::string CRecordVerdict::lookup(const std::string& record, const std::string& key,
                                   const std::string& fallback) {
  return valueOr(record, findFirst(record, &key, 1), 0, fallback);
}

int32_t CRecordVerdict::judge(const std::string& record, std::string& lastMessage) {
  static const std::string keys[2] = {"code", "message"};
  const FirstEntries entries = findFirst(record, keys, 2);
  const std::string code = valueOr(record, entries, 0, std::string());
  if (equal_nocase(code, "nak")) {
    lastMessage = valueOr(record, entries, 1, std::string());
    return NAK;
  }
  if (equal_nocase(code, "ack")) {
    lastMessage = valueOr(record, entries, 1, std::string());
    return lastMessage.empty() ? NONE : ACK;
  }
  return NONE;
}

} // namespace tern
