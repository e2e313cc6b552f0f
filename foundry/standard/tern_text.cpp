//===- tern_text.cpp - Byte-text utilities shared across the library ------===//
#include "standard/tern_text.h"

#include "standard/CStat.h"
#include "standard/CThrowSite.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tern {

namespace {

// Only A to Z fold: the C library's folding would depend on the locale.
inline unsigned char fold(unsigned char c) {
  // Bytes above 0x7F pass unchanged, so only ASCII letters compare without case.
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Compares at most n bytes without case, ending early where both texts hold a
// zero byte at the same position (the C library's strncasecmp contract).
bool equal_nocase_n(const char* a, const char* b, std::size_t n) {
  // A zero byte in only one text differs from the other's byte and returns false, so neither text
  // is read past its end.
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = fold(static_cast<unsigned char>(a[i]));
    unsigned char cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb)
      return false;
    if (ca == 0)
      return true;
  }
  return true;
}

// The first `delimiter` at or after `from` outside quote pairs; the quoted
// state starts off at `from`. A quote byte switches the state before its own
// position is tested as a delimiter.
std::size_t find_unquoted(const std::string& text, std::size_t from, char delimiter, char quote) {
  // A quote of 0 turns quoting off. Example: in a'b,c',d with delimiter ',' and quote ', the comma
  // at 3 lies inside quotes and the result is 6.
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0 && c == quote)
      quoted = !quoted;
    if (!quoted && c == delimiter)
      return i;
  }
  return std::string::npos;
}

const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

bool equal_nocase(const char* a, const char* b) {
  // Both texts end at a zero byte, which stops the walk before the limit.
  return equal_nocase_n(a, b, std::numeric_limits<std::size_t>::max());
}

// Each string counts only up to its first zero byte, so "ab\0x" equals "AB".
bool equal_nocase(const std::string& a, const std::string& b) {
  return equal_nocase(a.c_str(), b.c_str());
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  return wildcardMatch(name.c_str(), pattern.c_str());
}

bool contains(char c, const std::string& text) { return text.find(c) != std::string::npos; }

// Tab and every other byte below 0x20 except line feed and carriage return fail, as does every
// byte from 0x80; 0x7F passes here although has_control_chars counts it. The empty text is true.
bool is_ascii_text(const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c != 0x0A && c != 0x0D && (c < 0x20 || c > 0x7F))
      return false;
  }
  return true;
}

bool has_control_chars(const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F)
      return true;
  }
  return false;
}

// A limit of 0 removes the whole run. Example: "***ab" with limit 2 leaves "*ab" and returns 2.
std::size_t strip_leading(std::string& text, char c, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == c && (limit == 0 || n < limit))
    ++n;
  text.erase(0, n);
  return n;
}

std::size_t strip_trailing(std::string& text, char c, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == c && (limit == 0 || n < limit))
    ++n;
  text.erase(text.size() - n);
  return n;
}

void strip_leading_any(std::string& text, const std::string& set) {
  std::size_t n = 0;
  while (n < text.size() && contains(text[n], set))
    ++n;
  text.erase(0, n);
}

void strip_trailing_any(std::string& text, const std::string& set) {
  std::size_t end = text.size();
  while (end > 0 && contains(text[end - 1], set))
    --end;
  text.erase(end);
}

// Leading dots and separators are trimmed, not refused: "../a" becomes "a" and returns true, while
// "a/../b" keeps its ".." and returns false; "..." trims to empty and is false.
bool clean_relative_path(std::string& path) {
  static const std::string kEdge("/\\.");
  strip_leading_any(path, kEdge);
  strip_trailing_any(path, kEdge);
  return !path.empty() && path.find("..") == std::string::npos;
}

// Example: "a/b\c" gives dir "a/b" and file "c"; "/x" gives an empty dir; a trailing separator
// gives an empty file.
void split_path(const std::string& path, std::string& dir, std::string& file) {
  dir.clear();
  file.clear();
  std::size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) {
    file = path;
    return;
  }
  dir.assign(path, 0, at);
  file.assign(path, at + 1, std::string::npos);
}

// Only blanks are skipped, not tabs; "[]" counts as bracketed, and an empty or all-blank text does
// not.
bool is_bracketed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return false;
  std::size_t last = text.find_last_not_of(' ');
  return text[first] == '[' && text[last] == ']' && last > first;
}

std::string process_control_chars(const std::string& text) {
  // The text ends at its first zero byte, as a C string would.
  const std::string input(text.c_str());
  std::string out;
  out.reserve(input.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t slash = input.find('\\', pos);
    if (slash == std::string::npos) {
      out.append(input, pos, std::string::npos);
      return out;
    }
    out.append(input, pos, slash - pos);
    // A final lone backslash has nothing to escape and is kept as is.
    if (slash + 1 == input.size()) {
      out += '\\';
      return out;
    }
    char escaped = input[slash + 1];
    pos = slash + 2;
    switch (escaped) {
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 'x': {
      // Example: a text ending in "\x4" throws here instead of reading past its end.
      if (input.size() - pos < 2)
        TERN_STATIC_THROW_SITE("standard", "::process_control_chars")
            .message("Cannot process control characters in text '%1'.", input)
            .reason("Insufficient digits for a hex escape sequence.")
            .raise();
      // strtoul semantics on exactly these two bytes: " 4" is 4, "-1" is
      // 0xFF after the cut, "g1" is 0.
      char digits[3] = {input[pos], input[pos + 1], '\0'};
      out += static_cast<char>(std::strtoul(digits, nullptr, 16) & 0xFFu);
      pos += 2;
      break;
    }
    default: // the backslash itself, the double quote and any other byte
      out += escaped;
      break;
    }
  }
}

// process_control_chars turns this output back into the input. Example: byte 0x09 becomes \x09 and
// 0xE9 becomes \xE9, while 0x7F is written as is.
std::string escape_control_chars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      if (c < 0x20 || c >= 0x80) {
        out += "\\x";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0x0F];
      } else {
        out += ch;
      }
    }
  }
  return out;
}

std::string replace_char(const std::string& text, char c, const std::string& replacement) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == c)
      out += replacement;
    else
      out += ch;
  }
  return out;
}

// Each backslash skips itself and the next byte, so no match begins at an escaped byte. Example:
// in \ab ab with pattern "ab", the escaped "ab" is passed over and the match at 4 is replaced. An
// empty pattern matches at the first unescaped byte and inserts the replacement there.
bool replace_first_nocase(std::string& text, const std::string& pattern,
                          const std::string& replacement) {
  const std::size_t n = pattern.size();
  if (text.size() < n)
    return false;
  std::size_t i = 0;
  for (;;) {
    // A match begins at a byte of the text, so even an empty pattern finds
    // nothing in an empty text or after a final escape.
    if (i >= text.size() || text.size() - i < n)
      return false;
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    if (equal_nocase_n(text.data() + i, pattern.data(), n)) {
      text.replace(i, n, replacement);
      return true;
    }
    ++i;
  }
}

// Quotes already at the ends are stripped before one pair is added, so a quoted text is not quoted
// twice.
std::string quote(const std::string& text) {
  std::string inner(text);
  strip_leading(inner, '"');
  strip_trailing(inner, '"');
  return '"' + inner + '"';
}

// White space is trimmed before the quotes, so blanks inside the quotes stay: ' "a b" ' gives "a
// b". Carriage returns are not trimmed.
std::string unquote(const std::string& text) {
  static const std::string kSpace(" \n\t");
  std::string out(text);
  strip_trailing_any(out, kSpace);
  strip_leading_any(out, kSpace);
  strip_leading(out, '"');
  strip_trailing(out, '"');
  return out;
}

// Returns false only for an empty text, so "a," yields "a" and then nothing, while ",a" yields ""
// and then "a". Quote bytes stay in the token.
bool next_token(std::string& text, char delimiter, std::string& token, char quote) {
  if (text.empty())
    return false;
  std::size_t at = find_unquoted(text, 0, delimiter, quote);
  if (at == std::string::npos) {
    token.swap(text);
    text.clear();
    return true;
  }
  token.assign(text, 0, at);
  text.erase(0, at + 1);
  return true;
}

// An empty separator is never found, so the whole text becomes the token.
bool next_token(std::string& text, const std::string& separator, std::string& token,
                char terminator) {
  if (text.empty())
    return false;
  std::size_t at = detail::find_separator(text, 0, separator, terminator);
  if (at == std::string::npos) {
    token.swap(text);
    text.clear();
    return true;
  }
  token.assign(text, 0, at);
  text.erase(0, at + separator.size());
  return true;
}

// Scans from the end. Example: "1::5" yields "5", then "", then "1".
bool last_token(std::string& text, char delimiter, std::string& token, char quote) {
  if (text.empty())
    return false;
  bool quoted = false;
  std::size_t i = text.size();
  while (i-- > 0) {
    char c = text[i];
    // The first byte is tested with the state the walk brought to it.
    if (i > 0 && quote != 0 && c == quote)
      quoted = !quoted;
    if (!quoted && c == delimiter) {
      token.assign(text, i + 1, std::string::npos);
      text.erase(i);
      return true;
    }
  }
  token.swap(text);
  text.clear();
  return true;
}

// Appends without clearing the list; an empty text adds nothing, and a trailing delimiter adds no
// empty token.
void split(const std::string& text, std::vector<std::string>& list, char delimiter, char quote) {
  // Walks by position rather than consuming a copy with next_token, so a long
  // text costs linear time; the tokens are the same.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = find_unquoted(text, pos, delimiter, quote);
    if (at == std::string::npos) {
      list.emplace_back(text, pos, std::string::npos);
      return;
    }
    list.emplace_back(text, pos, at - pos);
    pos = at + 1;
  }
}

// Each byte is sign-extended, so 0x80 to 0xFF become 0xFF80 to 0xFFFF, not Latin-1 code points.
std::u16string widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text)
    out += static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(ch)));
  return out;
}

// A lone or reversed surrogate empties the whole result. Example: D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
std::string to_utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return std::string();
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::string();
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Any ill-formed or cut-off sequence empties the whole result; lead bytes C0, C1, F5 to FF and
// stray continuation bytes are refused.
std::u16string from_utf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto continuation = [&](std::size_t i) { return i < n && (byte(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < n;) {
    unsigned char lead = byte(i);
    uint32_t cp;
    std::size_t length;
    // The second byte's range excludes overlong forms, surrogates and values
    // above U+10FFFF, as the Unicode table of well-formed sequences does.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      cp = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      length = 3;
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      length = 4;
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    } else {
      return std::u16string();
    }
    // Example: E0 80 80, an overlong form, fails because 0x80 is below 0xA0; ED A0 80, a
    // surrogate, fails above 0x9F.
    if (length > 1 && (i + 1 >= n || byte(i + 1) < low || byte(i + 1) > high))
      return std::u16string();
    for (std::size_t k = 1; k < length; ++k) {
      if (!continuation(i + k))
        return std::u16string();
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // Example: 0x1F600 less 0x10000 is 0xF600, giving the pair D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

namespace detail {

// A match is accepted only at `from` or right after the terminator; a terminator of 0 accepts the
// first match. Example: in "x=1 =2" with "=" and blank, the result is 4.
std::size_t find_separator(std::string_view text, std::size_t from, std::string_view separator,
                           char terminator) {
  if (separator.empty())
    return std::string_view::npos;
  std::size_t at = text.find(separator, from);
  if (terminator == 0)
    return at;
  while (at != std::string_view::npos && at != from && text[at - 1] != terminator)
    at = text.find(separator, at + 1);
  return at;
}

} // namespace detail

} // namespace tern
