//===- tern_textTest.cpp - Tests of the byte-text utilities ---------------===//
#include "standard/tern_text.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every byte value from 0 to 255 in order, the zero byte included, so that a round trip touches
// each byte once.
std::string allBytes() {
  std::string all;
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  return all;
}

//===-- Comparison and character tests ------------------------------------===//

TEST(TernTextTest, EqualNoCase) {
  // Case-insensitive equality is checked in both argument orders and through the C-string
  // overload. Only ASCII letters fold: '[' and '{', and '@' and '`', differ only in the bit that
  // separates upper from lower case, yet they stay unequal.
  struct Row {
    std::string a, b;
    bool equal;
  } rows[] = {
      // clang-format off
      {"Port", "pORT", true},
      {"", "", true},
      {"a", "", false},
      {"abc", "abd", false},
      {"ab\0x"s, "AB\0y"s, true},      // the comparison ends at the first zero byte
      {"ab"s, "ab\0zz"s, true},
      {"\xE9", "\xC9", false},         // only A to Z fold
      {"[", "{", false},
      {"@", "`", false},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " | " + row.b);
    EXPECT_EQ(tern::equal_nocase(row.a, row.b), row.equal);
    EXPECT_EQ(tern::equal_nocase(row.b, row.a), row.equal);
    EXPECT_EQ(tern::equal_nocase(row.a.c_str(), row.b.c_str()), row.equal);
  }
}

// The text form takes the pattern first; swapping the two texts asks
// another question.
TEST(TernTextTest, WildcardMatchTakesThePatternFirst) {
  // Each row is tried twice, so that matching is shown to treat only the first argument as a
  // pattern. A backslash escapes a wildcard, and "*" matches even the empty name.
  struct Row {
    std::string pattern, name;
    bool matches, swappedMatches;
  } rows[] = {
      {"*.txt", "a.txt", true, false},
      {"a?c", "abc", true, false},
      {"[a-c]x", "bx", true, false},
      {"\\?", "?", true, false},
      {"abc", "a*c", false, true},
      {"*", "", true, false},
      {"abc", "abc", true, true},
      {"a*", "b", false, false},
      // Both texts end at their first zero byte.
      {"a*"s, "a\0b"s, true, false},
      {"ab\0x"s, "ab"s, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.pattern) + " | " +
                 tern::escape_control_chars(row.name));
    EXPECT_EQ(tern::wildcardMatch(row.pattern, row.name), row.matches);
    EXPECT_EQ(tern::wildcardMatch(row.name, row.pattern), row.swappedMatches);
  }
}

// is_ascii_text accepts printable bytes, CR, LF and DEL, but not tab, the zero byte, other bytes
// below space or bytes above 0x7F. has_control_chars flags all of those as well as CR, LF and DEL.
// Empty text is ASCII and has no control bytes.
TEST(TernTextTest, CharacterClasses) {
  struct Row {
    std::string text;
    bool ascii, control;
  } rows[] = {
      // clang-format off
      {"", true, false},
      {"plain text ~", true, false},
      {"line\r\n", true, true},     // allowed in ASCII text, yet control bytes
      {"\x7F", true, true},
      {"tab\t", false, true},
      {"\0"s, false, true},
      {"caf\xC3\xA9", false, true},
      {"\x1F", false, true},
      {" ", true, false},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.text));
    EXPECT_EQ(tern::is_ascii_text(row.text), row.ascii);
    EXPECT_EQ(tern::has_control_chars(row.text), row.control);
  }
  // contains looks at the whole std::string, so it finds a zero byte in the middle.
  EXPECT_TRUE(tern::contains('\0', "a\0b"s));
  EXPECT_TRUE(tern::contains('b', "abc"));
  EXPECT_FALSE(tern::contains('d', "abc"));
  EXPECT_FALSE(tern::contains('a', ""));
}

//===-- Trimming ----------------------------------------------------------===//

TEST(TernTextTest, StripLeadingAndTrailing) {
  // A limit caps how many bytes are removed, and 0 means no cap. Each call returns the number of
  // bytes it removed. Stripping stops at the first other byte, so "ab\n\n\n" loses nothing from
  // the front.
  struct Row {
    std::string text;
    char c;
    std::size_t limit;
    std::string leading; // after strip_leading
    std::size_t leadingRemoved;
    std::string trailing; // after strip_trailing
    std::size_t trailingRemoved;
  } rows[] = {
      {"ab\n\n\n", '\n', 2, "ab\n\n\n", 0, "ab\n", 2},
      {"ab\n\n\n", '\n', 0, "ab\n\n\n", 0, "ab", 3},
      {"\n\n\nab", '\n', 2, "\nab", 2, "\n\n\nab", 0},
      {"xxxx", 'x', 0, "", 4, "", 4},
      {"xxxx", 'x', 9, "", 4, "", 4},
      {"xaxx", 'x', 1, "axx", 1, "xax", 1},
      {"", 'x', 0, "", 0, "", 0},
      {"\0\0a\0"s, '\0', 0, "a\0"s, 2, "\0\0a"s, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.text) + " limit " + std::to_string(row.limit));
    std::string text = row.text;
    EXPECT_EQ(tern::strip_leading(text, row.c, row.limit), row.leadingRemoved);
    EXPECT_EQ(text, row.leading);
    text = row.text;
    EXPECT_EQ(tern::strip_trailing(text, row.c, row.limit), row.trailingRemoved);
    EXPECT_EQ(text, row.trailing);
  }
}

// The second argument is a set of bytes, any of which is stripped; an empty set strips nothing,
// and a zero byte in the set counts.
TEST(TernTextTest, StripAny) {
  struct Row {
    std::string text, set, leading, trailing;
  } rows[] = {
      {" \t#a b# \t", " \t#", "a b# \t", " \t#a b"},
      {"abc", "", "abc", "abc"},
      {"aaa", "a", "", ""},
      {"", "a", "", ""},
      {"\0x\0"s, "\0"s, "x\0"s, "\0x"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.text));
    std::string text = row.text;
    tern::strip_leading_any(text, row.set);
    EXPECT_EQ(text, row.leading);
    text = row.text;
    tern::strip_trailing_any(text, row.set);
    EXPECT_EQ(text, row.trailing);
  }
}

//===-- Paths and brackets ------------------------------------------------===//

TEST(TernTextTest, CleanRelativePath) {
  // A path is cleaned by dropping a leading separator, "." parts, a trailing separator and
  // trailing dots. Any "..", even inside a name, root alone and empty input are refused, and a
  // refused path may still have been partly cleaned.
  struct Row {
    std::string path, cleaned;
    bool ok;
  } rows[] = {
      {"./a/b/", "a/b", true},
      {"..", "", false},
      {"a/../b", "a/../b", false},
      {"\\.\\dir\\file.txt.", "dir\\file.txt", true},
      {"/", "", false},
      {"", "", false},
      {"a..b", "a..b", false},
      {"a.b", "a.b", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string path = row.path;
    EXPECT_EQ(tern::clean_relative_path(path), row.ok);
    EXPECT_EQ(path, row.cleaned);
  }
}

// The path is cut at its last separator, either '/' or '\\'. The separator goes to neither side,
// and both outputs are overwritten even when they come out empty.
TEST(TernTextTest, SplitPath) {
  struct Row {
    std::string path, dir, file;
  } rows[] = {
      {"a/b/c.txt", "a/b", "c.txt"},
      {"a\\b/c", "a\\b", "c"},
      {"a/b\\c", "a/b", "c"},
      {"dir/", "dir", ""},
      {"/file", "", "file"},
      {"file", "", "file"},
      {"", "", ""},
      {"/", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string dir = "stale", file = "stale";
    tern::split_path(row.path, dir, file);
    EXPECT_EQ(dir, row.dir);
    EXPECT_EQ(file, row.file);
  }
}

// Surrounding spaces are allowed but a tab is not, and nothing may follow the closing bracket.
TEST(TernTextTest, IsBracketed) {
  struct Row {
    std::string text;
    bool bracketed;
  } rows[] = {
      {"[a]", true}, {"  [::1]  ", true}, {"[]", true},     {"[", false},     {"]", false},
      {"", false},   {"   ", false},      {"\t[a]", false}, {"[a] x", false}, {"a]", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(tern::is_bracketed(row.text), row.bracketed);
  }
}

//===-- Escapes -----------------------------------------------------------===//

TEST(TernTextTest, ProcessControlChars) {
  // A \x escape always takes the next two characters, so "\x415" is 'A' then '5'. They are read as
  // a number that may have leading space and a sign, stopping at the first non-hex character, and
  // the low byte is kept, so "-1" gives 0xFF. \r and \n give CR and LF, while \t or any other
  // letter gives the letter itself.
  struct Row {
    std::string text, expanded;
  } rows[] = {
      {"\\na\\\\", "\na\\"},
      {"\\x415", "A5"},
      {"\\x41\\x42", "AB"},
      {"\\xg1", "\0"s}, // nothing readable is 0; both bytes consumed
      {"\\x4g", "\x04"},
      {"\\x 4", "\x04"}, // leading white space is accepted
      {"\\x-1", "\xFF"}, // a sign too; the low byte of the result
      {"\\x+f", "\x0F"},
      {"\\xfF", "\xFF"},
      {"ab\\", "ab\\"}, // a lone final backslash stays, once
      {"\\", "\\"},
      {"\\t\\\"\\q", "t\"q"},
      {"\\r\\n", "\r\n"},
      {"\\\\x41", "\\x41"},
      {"", ""},
      {"no escapes", "no escapes"},
      {"a\0\\x4"s, "a"}, // the text ends at its first zero byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(tern::process_control_chars(row.text), row.expanded);
  }
}

// Fewer than two characters after \x throws. A zero byte ends the text first, so "\x4" followed by
// a zero byte has only one digit. The message shows the text up to its first zero byte, and the
// thrower is a free function, so it reports no object.
TEST(TernTextTest, ProcessControlCharsShortHexFails) {
  for (std::string text : {"ab\\x4"s, "\\x"s, "\\x4\0"s + "1"}) {
    SCOPED_TRACE(text);
    tern::CException e = tern::test::thrownBy([&] { tern::process_control_chars(text); });
    // Built from c_str so that the expected message stops at the first zero byte.
    const std::string shown(text.c_str());
    EXPECT_EQ(e.text(), "Cannot process control characters in text '" + shown +
                            "'. (Insufficient digits for a hex escape sequence.)");
    EXPECT_EQ(e.className(), "static");
    EXPECT_EQ(e.function(), "::process_control_chars");
    EXPECT_EQ(e.module(), "standard");
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(e.severity(), tern::CException::SEVERITY_ERROR);
    EXPECT_EQ(e.object(), nullptr);
    EXPECT_EQ(e.file(), "foundry/standard/tern_text.cpp");
  }
}

// Bytes below space and above 0x7F become \xHH in upper case, except CR and LF, which become \r
// and \n. A quote and a backslash are escaped with a backslash, while DEL (0x7F) is left as it is.
TEST(TernTextTest, EscapeControlChars) {
  struct Row {
    std::string text, escaped;
  } rows[] = {
      {"\x01\x7F\xE9", "\\x01\x7F\\xE9"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"\r\n\t", "\\r\\n\\x09"},
      {"\0"s, "\\x00"},
      {"\xFF\x80\x1F", "\\xFF\\x80\\x1F"},
      {"plain ~ text", "plain ~ text"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.escaped);
    EXPECT_EQ(tern::escape_control_chars(row.text), row.escaped);
  }
}

// Escaping and then processing must give the input back, for every byte value, for tricky edge
// texts and for 2000 random texts. The fixed seed makes any failure repeatable.
TEST(TernTextTest, EscapeThenProcessGivesTheTextBack) {
  std::vector<std::string> texts = {allBytes(), "\\x", "\\", "\"\"", "\0\0"s, "a\\nb"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 40), byte(0, 255);
  for (int i = 0; i < 2000; ++i) {
    std::string text(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : text)
      c = static_cast<char>(byte(random));
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::string escaped = tern::escape_control_chars(text);
    ASSERT_EQ(tern::process_control_chars(escaped), text) << escaped;
  }
}

//===-- Replacement and quoting -------------------------------------------===//

TEST(TernTextTest, ReplaceChar) {
  // Each occurrence is replaced by a whole text, which may be empty, and a zero byte can be the
  // target.
  EXPECT_EQ(tern::replace_char("a,b,,c", ',', ";;"), "a;;b;;;;c");
  EXPECT_EQ(tern::replace_char("a,b", ',', ""), "ab");
  EXPECT_EQ(tern::replace_char("a\0b"s, '\0', "0"), "a0b");
  EXPECT_EQ(tern::replace_char("", ',', "x"), "");
}

// Only the first case-insensitive match is replaced, and a match cannot start at a byte that
// follows a backslash. An escaped backslash uses up both bytes, so the next byte may start a
// match. An empty pattern inserts at the first position that is not escaped, so "\x" has none and
// returns false.
TEST(TernTextTest, ReplaceFirstNoCase) {
  struct Row {
    std::string text, pattern, replacement;
    bool replaced;
    std::string result;
  } rows[] = {
      {"Hello World", "WORLD", "there", true, "Hello there"},
      {"%NAME% and %name%", "%name%", "x", true, "x and %name%"},
      {"\\abc ab", "ab", "X", true, "\\abc X"}, // no match at an escaped byte
      {"\\\\ab", "ab", "X", true, "\\\\X"},     // an escaped backslash ends there
      {"a\\bc", "a\\b", "X", true, "Xc"},       // a match may hold a backslash
      {"\\ab", "ab", "X", false, "\\ab"},
      {"ab", "abc", "X", false, "ab"},
      {"xyz", "", "-", true, "-xyz"}, // empty pattern: first free position
      {"\\xyz", "", "-", true, "\\x-yz"},
      {"\\x", "", "-", false, "\\x"},
      {"", "", "-", false, ""},
      {"abcab", "b", "", true, "acab"},
      {"\xE9t\xE9", "\xC9T\xC9", "x", false, "\xE9t\xE9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " / " + row.pattern);
    std::string text = row.text;
    EXPECT_EQ(tern::replace_first_nocase(text, row.pattern, row.replacement), row.replaced);
    EXPECT_EQ(text, row.result);
  }
}

// quote adds a quote only to an end that lacks one, and collapses runs of quotes at the ends to
// one. unquote trims spaces, tabs and newlines but not CR, then removes every quote at each end
// while keeping inner spaces.
TEST(TernTextTest, QuoteAndUnquote) {
  struct Row {
    std::string text, quoted, unquoted;
  } rows[] = {
      {"abc", "\"abc\"", "abc"},
      {"\"abc\"", "\"abc\"", "abc"},
      {"\"abc", "\"abc\"", "abc"}, // the quotes need not pair
      {"\"\"x\"\"\"", "\"x\"", "x"},
      {"", "\"\"", ""},
      {"a\"b", "\"a\"b\"", "a\"b"},
      {" \n\t\"v\" \t\n", "\" \n\t\"v\" \t\n\"", "v"},
      {"\r\"v\"\r", "\"\r\"v\"\r\"", "\r\"v\"\r"}, // carriage returns are kept
      {"\" v \"", "\" v \"", " v "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.text));
    EXPECT_EQ(tern::quote(row.text), row.quoted);
    EXPECT_EQ(tern::unquote(row.text), row.unquoted);
  }
}

//===-- Tokens ------------------------------------------------------------===//

std::vector<std::string> allTokens(std::string text, char delimiter, char quote) {
  // Collects tokens by calling next_token until it returns false. The text is taken by value
  // because next_token consumes it.
  std::vector<std::string> tokens;
  std::string token;
  while (tern::next_token(text, delimiter, token, quote))
    tokens.push_back(token);
  return tokens;
}

// Delimiters inside quotes do not split, and the quotes stay in the token; a zero quote character
// turns quoting off, and an unclosed quote runs to the end. A trailing delimiter adds no empty
// token, but a lone "," gives one. split appends to the list instead of clearing it.
TEST(TernTextTest, NextTokenWithDelimiterAndQuote) {
  struct Row {
    std::string text;
    char delimiter, quote;
    std::vector<std::string> tokens;
  } rows[] = {
      {"a,\"b,c\",d", ',', '"', {"a", "\"b,c\"", "d"}},
      {"a,\"b,c\",d", ',', '\0', {"a", "\"b", "c\"", "d"}},
      {"a,,b", ',', '"', {"a", "", "b"}},
      {",a", ',', '"', {"", "a"}},
      {"a,", ',', '"', {"a"}},
      {",", ',', '"', {""}},
      {"\"open,end", ',', '"', {"\"open,end"}},
      {"x'a b' y", ' ', '\'', {"x'a b'", "y"}},
      {"a\0b,c"s, ',', '\0', {"a\0b"s, "c"}}, // a zero byte is no quote
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(allTokens(row.text, row.delimiter, row.quote), row.tokens);
    std::vector<std::string> list = {"kept"};
    tern::split(row.text, list, row.delimiter, row.quote);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), row.tokens.begin(), row.tokens.end());
    EXPECT_EQ(list, expected);
  }
}

// Empty text returns false from every token reader and leaves the output token as it was.
TEST(TernTextTest, NextTokenOnEmptyTextLeavesTheTokenAlone) {
  std::string text, token = "untouched";
  EXPECT_FALSE(tern::next_token(text, ',', token, '"'));
  EXPECT_FALSE(tern::next_token(text, "\n"s, token, ';'));
  EXPECT_FALSE(tern::last_token(text, '/', token, 0));
  EXPECT_EQ(token, "untouched");
}

// Random texts of 0 to 30 characters drawn from letters, commas, quotes and spaces; the fixed seed
// makes any failure repeatable.
TEST(TernTextTest, SplitMatchesNextToken) {
  // split walks by position; its tokens must stay those of next_token.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 30), pick(0, 4);
  const char alphabet[] = {'a', ',', '"', ' ', 'b'};
  for (int i = 0; i < 2000; ++i) {
    std::string text(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : text)
      c = alphabet[pick(random)];
    std::vector<std::string> list;
    tern::split(text, list, ',', '"');
    ASSERT_EQ(list, allTokens(text, ',', '"')) << text;
  }
}

// With a nonzero terminator, the separator ends a token only right after that terminator, and the
// terminator stays in the token. An occurrence at the very front always ends an empty token.
// "a--b---c" gives "-c" last because the leftmost "--" is taken.
TEST(TernTextTest, NextTokenWithSeparatorText) {
  struct Row {
    std::string text, separator;
    char terminator;
    std::vector<std::string> tokens;
  } rows[] = {
      {"a\nb\n\nc", "\n", '\0', {"a", "b", "", "c"}},
      {"a=x\ny;\nb=2", "\n", ';', {"a=x\ny;", "b=2"}},
      {"a\nb", "\n", ';', {"a\nb"}},
      {"\na;\nb", "\n", ';', {"", "a;", "b"}}, // an occurrence at the front counts
      {"a;\n\nb", "\n", ';', {"a;", "", "b"}},
      {"k=1\r\nk=2\r\n", "\r\n", '\0', {"k=1", "k=2"}},
      {"a--b---c", "--", '\0', {"a", "b", "-c"}},
      {"abc", "", '\0', {"abc"}}, // an empty separator ends at once
      {"abc", "", ';', {"abc"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.text));
    std::string text = row.text, token;
    std::vector<std::string> tokens;
    while (tern::next_token(text, row.separator, token, row.terminator)) {
      tokens.push_back(token);
      // Caps the loop at one more token than expected, so that a next_token that stopped consuming
      // text fails here instead of looping for ever.
      ASSERT_LE(tokens.size(), row.tokens.size() + 1);
    }
    EXPECT_EQ(tokens, row.tokens);
  }
}

// The token after the last unquoted delimiter is split off; the text keeps what comes before,
// without that delimiter. A quote left open does not shield the space after it.
TEST(TernTextTest, LastToken) {
  struct Row {
    std::string text;
    char delimiter, quote;
    std::string token, rest;
  } rows[] = {
      // clang-format off
      {"a/b/c", '/', '\0', "c", "a/b"},
      {"abc", '/', '\0', "abc", ""},
      {"a/b/", '/', '\0', "", "a/b"},
      {"/a", '/', '\0', "a", ""},
      {"a \"b c\"", ' ', '"', "\"b c\"", "a"},
      {"a \"b c\"", ' ', '\0', "c\"", "a \"b"},
      {"\"x y", ' ', '"', "y", "\"x"},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string text = row.text, token = "stale";
    EXPECT_TRUE(tern::last_token(text, row.delimiter, token, row.quote));
    EXPECT_EQ(token, row.token);
    EXPECT_EQ(text, row.rest);
  }
}

//===-- Wide texts --------------------------------------------------------===//

TEST(TernTextTest, Widen) {
  // Each byte is widened as a signed char, so bytes from 0x80 up become 0xFF80 and above rather
  // than 0x0080.
  EXPECT_EQ(tern::widen("A\x7F\x80\xE9\xFF"), (std::u16string{0x41, 0x7F, 0xFF80, 0xFFE9, 0xFFFF}));
  EXPECT_EQ(tern::widen(""), u"");
  // The zero byte is converted like any other byte, so the size stays 3.
  EXPECT_EQ(tern::widen("a\0b"s).size(), 3u);
}

// Each row is converted in both directions, which covers one- to four-byte sequences, surrogate
// pairs for code points above U+FFFF, the highest code point and an embedded zero.
TEST(TernTextTest, Utf8Conversions) {
  struct Row {
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"", u""},
      {"fe80::1", u"fe80::1"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"a\0b"s, u"a\0b"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tern::escape_control_chars(row.utf8));
    EXPECT_EQ(tern::from_utf8(row.utf8), row.utf16);
    EXPECT_EQ(tern::to_utf8(row.utf16), row.utf8);
  }
}

// Any ill-formed input gives an empty result rather than a partial one, as "ok" followed by a
// cut-short sequence shows. The cases are stray continuation bytes, overlong forms, encoded
// surrogates, values above U+10FFFF and bytes that never occur in UTF-8.
TEST(TernTextTest, IllFormedUtf8GivesEmptyText) {
  const std::string bad[] = {
      "\x80",
      "a\xC3",
      "\xC3(",
      "\xC0\x80", // overlong NUL
      "\xC1\xBF",
      "\xE0\x80\xAF",
      "\xED\xA0\x80", // a surrogate
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "ok\xE2\x82",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(tern::escape_control_chars(text));
    EXPECT_EQ(tern::from_utf8(text), u"");
  }
}

// Lone high or low surrogates, a low one first and a high one followed by a non-surrogate all give
// empty text.
TEST(TernTextTest, IllFormedUtf16GivesEmptyText) {
  const std::u16string bad[] = {
      {0xD800}, {u'a', 0xD83D}, {0xDE00, u'a'}, {0xD83D, u'x'}, {0xD83D, 0xD83D, 0xDE00},
  };
  for (const std::u16string& text : bad) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(tern::to_utf8(text), "");
  }
}

// Every code point except the surrogate range is encoded once into one text, and the test checks
// its UTF-8 size and then converts it back.
TEST(TernTextTest, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF)
      continue;
    if (cp < 0x10000) {
      all += static_cast<char16_t>(cp);
    } else {
      // Code points above the first plane become a surrogate pair. For U+1F600, 0x1F600 - 0x10000
      // = 0xF600; its top ten bits, 0x3D, give 0xD83D, and its low ten bits, 0x200, give 0xDE00.
      all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  // 0x80 to 0x7FF holds 1920 code points, 0x800 to 0xFFFF holds 63488 less 2048 surrogates, which
  // is 61440, and the sixteen upper planes hold 1048576.
  std::string utf8 = tern::to_utf8(all);
  // One byte below U+0080, two below U+0800, three for the rest of the first
  // plane without the 2048 surrogates, four above it.
  EXPECT_EQ(utf8.size(), 128u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
  EXPECT_EQ(tern::from_utf8(utf8), all);
}

} // namespace
