//===- tern_text.h - Byte-text utilities shared across the library --------===//
//
// Free functions over 8-bit byte texts: comparison without case, trimming,
// paths and brackets, backslash escapes, quoting, tokenising with a quote
// character, and UTF-8 <-> UTF-16 conversion. No locale is involved: a text
// is a sequence of bytes and "without case" folds the letters A to Z only.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_TERN_TEXT_H
#define FOUNDRY_STANDARD_TERN_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tern {

//===-- Comparison and character tests ------------------------------------===//

/// True when a and b are equal ignoring the case of A to Z. The comparison
/// ends at the first zero byte, also in the std::string form:
///   equal_nocase(std::string("ab\0x", 4), std::string("AB\0y", 4))  // true
bool equal_nocase(const char* a, const char* b);
bool equal_nocase(const std::string& a, const std::string& b);

/// True when `name` matches the glob `pattern` of the directory listings
/// (see CStat.h). Pattern first, name second, unlike the zero-terminated
/// form in CStat.h, which takes the name first; both texts end at their
/// first zero byte. Two string literals pick that other form where both
/// are declared, so pass text objects here:
///   wildcardMatch(std::string("*.txt"), std::string("a.txt"))  // true
///   wildcardMatch("*.txt", "a.txt")  // false: the name "*.txt", pattern "a.txt"
bool wildcardMatch(const std::string& pattern, const std::string& name);

/// True when `text` holds `c`.
bool contains(char c, const std::string& text);

/// True when every byte is a line feed, a carriage return or in 0x20..0x7F;
/// true for the empty text.
bool is_ascii_text(const std::string& text);

/// True when some byte is below 0x20, is 0x7F or is 0x80 or above; false for
/// the empty text. (Line feeds count here although is_ascii_text allows them.)
bool has_control_chars(const std::string& text);

//===-- Trimming (in place) -----------------------------------------------===//

/// Removes the run of `c` at the front, at most `limit` bytes (0 = no limit);
/// returns the number of bytes removed.
std::size_t strip_leading(std::string& text, char c, std::size_t limit = 0);
/// Removes the run of `c` at the end, at most `limit` bytes (0 = no limit);
/// returns the number of bytes removed.
std::size_t strip_trailing(std::string& text, char c, std::size_t limit = 0);
/// Removes bytes from the front while the first byte is one of `set`.
void strip_leading_any(std::string& text, const std::string& set);
/// Removes bytes from the end while the last byte is one of `set`.
void strip_trailing_any(std::string& text, const std::string& set);

//===-- Paths and brackets ------------------------------------------------===//

/// Removes every '/', '\' and '.' from the front, then from the end. False
/// when nothing is left or the rest holds "..":
///   "./a/b/" -> "a/b", true;   "a/../b" -> false
bool clean_relative_path(std::string& path);

/// Splits `path` at its last '/' or '\' into `dir` and `file` (both set
/// empty first). Without a separator the whole path is the file name.
///   "/x" -> dir "", file "x";   "a/b/" -> dir "a/b", file ""
void split_path(const std::string& path, std::string& dir, std::string& file);

/// True when the text, without blanks (0x20) at either end, begins with '['
/// and ends with ']': "[]" and " [a] " are bracketed, "[" is not.
bool is_bracketed(const std::string& text);

//===-- Escapes, replacement, quoting -------------------------------------===//

/// Expands backslash escapes, reading up to the first zero byte: \\ \n \r,
/// \xHH (exactly two bytes read as hexadecimal, low byte appended), any other
/// escaped byte stands for itself ("\t" gives "t"), a lone final backslash
/// stays. Throws CException when "\x" is followed by fewer than two bytes.
///   "\x415" -> "A5";   "\xg1" -> one zero byte
std::string process_control_chars(const std::string& text);

/// The inverse of process_control_chars: line feed, carriage return, '"' and
/// '\' as \n \r \" \\, other bytes below 0x20 or from 0x80 as \xHH (upper
/// case); zero bytes are escaped too. process_control_chars(
/// escape_control_chars(t)) == t for every t.
std::string escape_control_chars(const std::string& text);

/// Every `c` of `text` replaced by `replacement`.
std::string replace_char(const std::string& text, char c, const std::string& replacement);

/// Replaces the first case-insensitive occurrence of `pattern` that does not
/// begin at a byte escaped by a backslash; false when there is none.
///   "\abc ab" with pattern "ab" -> "\abc X" (the first "ab" is escaped)
bool replace_first_nocase(std::string& text, const std::string& pattern,
                          const std::string& replacement);

/// Removes the double quotes at both ends, then adds one pair:
///   "abc" and "\"abc\"" both give "\"abc\"".
std::string quote(const std::string& text);

/// Removes blanks, line feeds and tabs (not carriage returns) from the end,
/// then from the front, then the double quotes at the front and at the end;
/// the quotes need not pair.
std::string unquote(const std::string& text);

//===-- Tokens ------------------------------------------------------------===//

/// Takes the token before the first `delimiter` outside `quote` pairs from
/// the front of `text` (the delimiter is dropped; quotes stay in the token).
/// Without such a delimiter the whole text is the token. False, with `token`
/// untouched, when `text` is empty. A `quote` of 0 quotes nothing.
///   "a,\"b,c\",d" -> "a", then "\"b,c\"", then "d"
bool next_token(std::string& text, char delimiter, std::string& token, char quote = 0);

/// Takes the token before the first occurrence of `separator` that counts:
/// with `terminator` 0 every occurrence, otherwise only one at the front of
/// `text` or directly after the terminator, which stays in the token.
///   text "a=x\ny;\nb=2", separator "\n", terminator ';' -> "a=x\ny;" then "b=2"
/// An empty separator takes the whole text as the token.
bool next_token(std::string& text, const std::string& separator, std::string& token,
                char terminator = 0);

/// Takes the token after the last `delimiter` outside `quote` pairs and cuts
/// `text` there (the delimiter is dropped); without one the whole text is the
/// token. False when `text` is empty.   "a/b/c" -> token "c", text "a/b"
bool last_token(std::string& text, char delimiter, std::string& token, char quote = 0);

/// Appends the tokens of the character-delimited next_token to `list`, in
/// order; the list is not cleared. "a,,b" gives "a", "", "b"; "a," gives "a".
void split(const std::string& text, std::vector<std::string>& list, char delimiter, char quote = 0);

//===-- Wide texts --------------------------------------------------------===//

/// One 16-bit unit per byte, the byte taken as signed: 0xE9 gives 0xFFE9.
std::u16string widen(const std::string& text);
/// UTF-16 to UTF-8; text that is not well-formed UTF-16 gives "".
std::string to_utf8(const std::u16string& text);
/// UTF-8 to UTF-16; text that is not well-formed UTF-8 (overlong forms,
/// surrogates, values above U+10FFFF, cut sequences) gives u"".
std::u16string from_utf8(const std::string& text);

namespace detail {
/// The position of the first occurrence of `separator` at or after `from`
/// that ends a token in the text-delimited next_token, `from` being the front
/// of the remaining text; npos when none counts. Shared with parsers that
/// walk a text by position so their tokens stay those of next_token.
std::size_t find_separator(std::string_view text, std::size_t from, std::string_view separator,
                           char terminator);
} // namespace detail

} // namespace tern

#endif
