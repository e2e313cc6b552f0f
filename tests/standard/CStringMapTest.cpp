//===- CStringMapTest.cpp - Tests of the string map -----------------------===//
#include "standard/CStringMap.h"

#include "standard/CNumberConversionException.h"
#include "standard/CTimeT.h"
#include "standard/tern_text.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using tern::CNumberConversionException;
using tern::test::thrownBy;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Copying in iteration order lets one comparison check the order, the values and any duplicate
// keys at once.
Entries entries(const tern::CStringMap& map) { return Entries(map.begin(), map.end()); }

// Zero bytes, newlines and tabs are escaped so that trace messages show them readably.
std::string shown(const std::string& text) { return tern::escape_control_chars(text); }

//===-- Key order ---------------------------------------------------------===//

TEST(CStringMapTest, KeyOrderBothWays) {
  // -1: a sorts first, 1: b sorts first, 0: equivalent.
  struct Row {
    // The expected results use order's encoding: -1, 1 or 0 for case-sensitive and for
    // case-insensitive comparison.
    std::string a, b;
    int sensitive, insensitive;
  } rows[] = {
      {"Port", "port", -1, 0},
      {"A", "b", -1, -1},
      {"a", "B", 1, -1},
      {"a", "ab", -1, -1},
      {"\xE9", "A", 1, -1}, // signed without case, unsigned with it
      {"\x80", "\xFF", -1, -1},
      {"_", "a", -1, 1}, // letters fold to capitals: 'A' < '_'
      {"", "\0"s, -1, -1},
      // A zero byte is an ordinary byte that no letter folds to.
      {"a\0x"s, "A\0y"s, 1, -1},
      {"a\0"s, "ab", -1, -1},
      {"ab", "a\0zz"s, 1, 1},
  };
  // For less_string, true means case-sensitive. This is the reverse of CStringMap's last
  // constructor argument, where true makes lookups ignore case.
  const less_string sensitive{true}, insensitive{false};
  // Two calls classify a pair. For example, "Port" against "port" case-insensitively is less
  // neither way round, which gives 0.
  auto order = [](const less_string& less, const std::string& a, const std::string& b) {
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(shown(row.a) + " | " + shown(row.b));
    // Asymmetry is checked first: no pair may be ordered both ways.
    EXPECT_FALSE(sensitive(row.a, row.b) && sensitive(row.b, row.a));
    EXPECT_FALSE(insensitive(row.a, row.b) && insensitive(row.b, row.a));
    EXPECT_EQ(order(sensitive, row.a, row.b), row.sensitive);
    EXPECT_EQ(order(insensitive, row.a, row.b), row.insensitive);
  }
}

// A multimap needs a strict weak order: irreflexive, transitive, and with
// "neither before the other" transitive too. Zero bytes are where a
// comparison that stops early breaks it.
TEST(CStringMapTest, KeyOrderIsAStrictWeakOrder) {
  // The keys cluster around zero bytes at the end and in the middle, case variants, a high byte
  // and '_', which is where folding to capitals and byte signedness matter.
  const std::vector<std::string> keys = {"",       "\0"s,   "\0\0"s, "a",      "A",  "a\0"s, "A\0"s,
                                         "a\0\0"s, "a\0x"s, "A\0y"s, "a\0zz"s, "ab", "AB",   "abc",
                                         "abd",    "aaa",   "\xE9",  "_",      "b"};
  for (bool caseSensitive : {true, false}) {
    const less_string less{caseSensitive};
    auto same = [&](const std::string& a, const std::string& b) {
      return !less(a, b) && !less(b, a);
    };
    for (const std::string& a : keys) {
      EXPECT_FALSE(less(a, a)) << shown(a);
      for (const std::string& b : keys)
        for (const std::string& c : keys) {
          const std::string row = (caseSensitive ? "case-sensitive: " : "case-insensitive: ") +
                                  shown(a) + " | " + shown(b) + " | " + shown(c);
          // All 19³ triples are checked for transitivity of both "less" and "equivalent", once per
          // comparison mode.
          EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << row;
          EXPECT_FALSE(same(a, b) && same(b, c) && !same(a, c)) << row;
        }
    }
  }

  // Lookups then find a key whatever else the map holds, and an update
  // reaches only the key it names.
  tern::CStringMap map("a\0\0=0\nab=1\naaa=2\n"s, "\n", 0, true);
  // The map was built with true, so it ignores case, and "AAA" finds the stored "aaa" even though
  // a key with zero bytes sits beside it.
  EXPECT_TRUE(map.exists("aaa"));
  EXPECT_EQ(map.get("AAA"), "2");
  map["aaa"] = "3";
  // Only "aaa" changes; the key with zero bytes and "ab" keep their values.
  EXPECT_EQ(entries(map), (Entries{{"a\0\0"s, "0"}, {"aaa", "3"}, {"ab", "1"}}));
}

// Equivalent keys in a multimap keep insertion order. Case-insensitively, port, Port and PORT stay
// 1, 2, 6, and 0xE9 comes first as a negative signed byte. Case-sensitively, 'O' sorts before 'o',
// so PORT precedes Port, and 0xE9 sorts last as an unsigned byte.
TEST(CStringMapTest, IterationFollowsTheKeyOrderThenInsertion) {
  const std::string text = "port=1\nb=5\n\xE9=3\nPort=2\nA=4\nPORT=6\n";
  tern::CStringMap insensitive(text, "\n", 0, true);
  EXPECT_EQ(
      entries(insensitive),
      (Entries{
          {"\xE9", "3"}, {"A", "4"}, {"b", "5"}, {"port", "1"}, {"Port", "2"}, {"PORT", "6"}}));
  tern::CStringMap sensitive(text, "\n", 0, false);
  EXPECT_EQ(
      entries(sensitive),
      (Entries{
          {"A", "4"}, {"PORT", "6"}, {"Port", "2"}, {"b", "5"}, {"port", "1"}, {"\xE9", "3"}}));
}

//===-- Parsing -----------------------------------------------------------===//

TEST(CStringMapTest, Parse) {
  // Trimming strips terminators before blanks, so in " ;a=1; " only the outer blanks go, and the
  // key and value become ";a" and "1;". Tabs are cut only beside the '=' after blanks.
  struct Row {
    const char* name;
    std::string text;
    const char* separator;
    char terminator;
    Entries expected; // in iteration order of a case-sensitive map
  } rows[] = {
      {"lines", "a=1\nb=2\n", "\n", 0, {{"a", "1"}, {"b", "2"}}},
      {"blank lines dropped", "\n  a = 1 \n\n=\nx", "\n", 0, {{"", ""}, {"a", "1"}, {"x", ""}}},
      {"first = splits", "k=v=w", "\n", 0, {{"k", "v=w"}}},
      {"duplicates kept", "a=2\nb=0\na=1", "\n", 0, {{"a", "2"}, {"a", "1"}, {"b", "0"}}},
      {"terminator joins lines", "a=x\ny;\nb=2", "\n", ';', {{"a", "x\ny"}, {"b", "2"}}},
      {"terminator runs trimmed", ";;a=1;;\n;b=2;", "\n", ';', {{"a", "1"}, {"b", "2"}}},
      {"terminator before blanks", " ;a=1; ", "\n", ';', {{";a", "1;"}}},
      {"zero bytes trimmed", "\0a=1\0\0\nb\0=2"s, "\n", 0, {{"a", "1"}, {"b\0"s, "2"}}},
      {"blank before tab stays", "k \t=v", "\n", 0, {{"k ", "v"}}},
      {"no = keeps tabs", "\tx", "\n", 0, {{"\tx", ""}}},
      {"one run each", " \t a \t = \t b \t ", "\n", 0, {{" a ", " b "}}},
      {"tab before blank", "k\t =\t v", "\n", 0, {{"k", " v"}}},
      {"own separator", "a=1;b=2;", ";", 0, {{"a", "1"}, {"b", "2"}}},
      {"two-byte separator", "a=1\r\nb=2\r\n", "\r\n", 0, {{"a", "1"}, {"b", "2"}}},
      {"empty separator", "a=1\nb=2", "", 0, {{"a", "1\nb=2"}}},
      {"empty text", "", "\n", 0, {}},
      {"only blanks", "  \n \n", "\n", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tern::CStringMap map(row.text, row.separator, row.terminator, false);
    EXPECT_EQ(entries(map), row.expected);
    // A map is also built from empty text, to carry the same separator and terminator, and is then
    // filled through parse. It must report success and give the same entries as the constructor.
    tern::CStringMap viaParse(false);
    viaParse = tern::CStringMap(std::string(), row.separator, row.terminator, false);
    EXPECT_TRUE(viaParse.parse(row.text));
    EXPECT_EQ(entries(viaParse), row.expected);
  }
}

// What parse must give, built the slow way from the text-delimited
// next_token and the trimming functions.
Entries reference(std::string text, const std::string& separator, char terminator) {
  // Each token is stripped at both ends, first of terminators and then of blanks, and a token that
  // ends up empty is dropped.
  std::vector<std::string> tokens;
  std::string token;
  while (tern::next_token(text, separator, token, terminator)) {
    tern::strip_leading(token, terminator);
    tern::strip_leading(token, ' ');
    tern::strip_trailing(token, terminator);
    tern::strip_trailing(token, ' ');
    if (!token.empty())
      tokens.push_back(token);
  }
  // Each field loses one run of blanks and then one run of tabs at each end. Thus "\t a \t "
  // becomes "\t a \t", then "\t a ", then " a ".
  auto trim = [](std::string field) {
    tern::strip_trailing(field, ' ');
    tern::strip_trailing(field, '\t');
    tern::strip_leading(field, ' ');
    tern::strip_leading(field, '\t');
    return field;
  };
  // A token without '=' becomes a key with an empty value; otherwise the token is split at its
  // first '='.
  tern::CStringMap map(false);
  for (const std::string& t : tokens) {
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
      map.add(t, "");
    else
      map.add(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
  }
  return entries(map);
}

// Random texts built from the bytes that matter to parsing are checked against reference. The
// fixed seed makes any failure repeat.
TEST(CStringMapTest, ParseCutsTheTokensOfNextToken) {
  struct Setting {
    std::string separator;
    char terminator;
  } settings[] = {{"\n", 0}, {"\n", ';'}, {";\n", 0}, {"\n\n", ';'}, {"==", '='}};
  // This is a char array with no trailing NUL, so sizeof is 8 and pick spans indices 0 to 7,
  // including the zero byte.
  const char alphabet[] = {'a', 'b', '=', ' ', '\t', ';', '\n', '\0'};
  std::mt19937 random(1104);
  // Lengths run from 0 to 40, so the empty text is drawn as well.
  std::uniform_int_distribution<int> length(0, 40), pick(0, sizeof alphabet - 1);
  for (const Setting& setting : settings) {
    for (int i = 0; i < 1500; ++i) {
      std::string text(static_cast<std::size_t>(length(random)), ' ');
      for (char& c : text)
        c = alphabet[pick(random)];
      tern::CStringMap map(text, setting.separator.c_str(), setting.terminator, false);
      ASSERT_EQ(entries(map), reference(text, setting.separator, setting.terminator))
          << shown(text) << " separator " << shown(setting.separator);
    }
  }
}

//===-- Lookups and updates -----------------------------------------------===//

TEST(CStringMapTest, LookupsReachTheFirstEntry) {
  tern::CStringMap map("a=1\na=2\nempty=\n", "\n", 0, false);
  EXPECT_EQ(map.get("a"), "1");
  EXPECT_EQ(map.get("a"s), "1");

  // operator[] writes to the first "a", while add appends a new "a" behind the existing ones.
  map["a"] = "3";
  map.add("a", "4");
  // The toString arguments are a separator, whether to end with one, and a quote for each entry.
  EXPECT_EQ(map.toString(",", false, ""), "a=3,a=2,a=4,empty=");
  map.set("a", "5");
  map.set("a"s, "6"s);
  EXPECT_EQ(map.toString(",", false, ""), "a=6,a=2,a=4,empty=");

  // A stored empty value exists but has no value; the default replaces it.
  EXPECT_TRUE(map.exists("empty"));
  EXPECT_FALSE(map.hasValue("empty"));
  EXPECT_EQ(map.get("empty"), "");
  // The default replaces both an absent value and a stored empty one.
  EXPECT_EQ(map.get("empty", "dflt"), "dflt");
  const std::string dflt = "dflt";
  // With a std::string default, get returns a reference to that default object itself when no
  // value is stored, and otherwise a reference to the first stored value.
  EXPECT_EQ(&map.get("empty"s, dflt), &dflt);
  EXPECT_EQ(&map.get("a"s, dflt), &map.lower_bound("a")->second);

  // An absent key: nothing is inserted by the lookups, operator[] inserts.
  EXPECT_FALSE(map.exists("none"));
  EXPECT_FALSE(map.hasValue("none"));
  EXPECT_EQ(map.get("none"), "");
  // Absent keys all answer with the same empty string object.
  EXPECT_EQ(&map.get("none"), &map.get("other"s)); // the one shared empty text
  EXPECT_EQ(map.get("none", "127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(map.size(), 4u);
  // operator[] inserts an empty value for an absent key, which is why the size grows from 4 to 5.
  EXPECT_EQ(map["none"], "");
  EXPECT_TRUE(map.exists("none"));
  EXPECT_EQ(map.size(), 5u);
}

TEST(CStringMapTest, CaseInsensitiveLookups) {
  // Ignoring case does not merge keys on insertion: both entries are kept, and lookups and
  // operator[] reach the first one, "Port".
  tern::CStringMap map("Port=1\nport=2", "\n", 0, true);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_TRUE(map.exists("PORT"));
  EXPECT_EQ(map.get("PORT"), "1");
  map["pOrT"] = "9";
  EXPECT_EQ(entries(map), (Entries{{"Port", "9"}, {"port", "2"}}));

  tern::CStringMap sensitive("Port=1\nport=2", "\n", 0, false);
  EXPECT_FALSE(sensitive.exists("PORT"));
  EXPECT_EQ(sensitive.get("port"), "2");
}

// set also has a bool overload, and a string literal reaches a bool parameter by a standard
// conversion. This test checks that a literal is still stored as its text.
TEST(CStringMapTest, LiteralValueIsStoredAsText) {
  tern::CStringMap map(false);
  map.set("server", "127.0.0.1");
  map.set("host"s, "h");
  EXPECT_EQ(map.get("server"), "127.0.0.1");
  EXPECT_EQ(map.get("host"), "h");
}

// A map whose absent keys answer with a text of their own.
class Defaulting : public tern::CStringMap {
public:
  // get without a default answers an absent key with whatever missing returns; a default passed to
  // get takes priority, as "d" shows below.
  const std::string& missing(const std::string&) const override { return fallback_; }

private:
  std::string fallback_ = "n/a";
};

TEST(CStringMapTest, GetAnswersAbsentKeysThroughMissing) {
  Defaulting map;
  map["x"] = "1";
  EXPECT_EQ(map.get("x"), "1");
  EXPECT_EQ(map.get("y"), "n/a");
  EXPECT_EQ(map.get("y", "d"), "d");
}

//===-- Text form ---------------------------------------------------------===//

TEST(CStringMapTest, TextForms) {
  // string() always joins entries with "\n" and ends with one. toString(out) uses the map's own
  // separator and ends with it too.
  tern::CStringMap map("a=1;b=2", ";", 0, false);
  EXPECT_EQ(map.getSeparator(), ";");
  EXPECT_EQ(map.string(), "a=1\nb=2\n");
  std::string out = "stale";
  map.toString(out);
  EXPECT_EQ(out, "a=1;b=2;");
  // An empty separator falls back to the map's own ";".
  EXPECT_EQ(map.toString("", true, ""), "a=1;b=2;");
  EXPECT_EQ(map.toString(",", false, "\""), "\"a=1\",\"b=2\"");
  EXPECT_EQ(map.toString(", ", true, "'"), "'a=1', 'b=2', ");

  tern::CStringMap empty(false);
  EXPECT_EQ(empty.string(), "");
  EXPECT_EQ(empty.toString(",", true, "\""), "");
  empty.toString(out);
  EXPECT_EQ(out, "");

  // The constructor that takes only text cuts at "\n".
  tern::CStringMap lines("a=1\nb=2\n");
  EXPECT_EQ(lines.string(), "a=1\nb=2\n");
  tern::CObject& object = lines;
  EXPECT_EQ(object.asText(), "a=1\nb=2\n");
  // assignText, like fromString and +=, adds the parsed entries to those already present.
  EXPECT_TRUE(object.assignText("c=3"));
  EXPECT_EQ(lines.string(), "a=1\nb=2\nc=3\n");
}

//===-- Construction, assignment, combination -----------------------------===//

TEST(CStringMapTest, AssignmentKeepsOrReplaces) {
  // The terminator ';' is trimmed off each value, and "|" is the separator.
  tern::CStringMap map("a=1;|b=2;", "|", ';', false);
  EXPECT_EQ(entries(map), (Entries{{"a", "1"}, {"b", "2"}}));
  tern::CStringMap copy(map);
  EXPECT_EQ(entries(copy), entries(map));
  EXPECT_EQ(copy.getSeparator(), "|");

  // Entries replaced; separator and terminator kept, so "|" still cuts and
  // the terminator still goes.
  map = "c=3;|d=4";
  // Assigning text replaces the entries but keeps the separator and terminator.
  EXPECT_EQ(entries(map), (Entries{{"c", "3"}, {"d", "4"}}));
  map = std::string();
  EXPECT_TRUE(map.empty());
  // "f" has no '=', so it is stored with an empty value and prints as "f=".
  map += "e=5;|e=6";
  map += "f";
  EXPECT_EQ(map.toString("", false, ""), "e=5|e=6|f=");

  // Assigning a map copies its separator as well as its entries, and self-assignment leaves both
  // intact.
  tern::CStringMap lines("x=1\n");
  lines = map;
  EXPECT_EQ(entries(lines), entries(map));
  EXPECT_EQ(lines.getSeparator(), "|");
  const tern::CStringMap& same = lines;
  lines = same;
  EXPECT_EQ(entries(lines), entries(map));
  EXPECT_TRUE(lines.fromString("g=7"));
  EXPECT_EQ(lines.toString("", false, ""), "e=5|e=6|f=|g=7");
}

TEST(CStringMapTest, AddingMaps) {
  tern::CStringMap left("a=1\nb=2\n");
  tern::CStringMap right("a=3;c=4", ";", 0, false);

  // The sum holds both maps' entries, with duplicates kept in left-then-right order.
  tern::CStringMap sum = left + right;
  EXPECT_EQ(entries(sum), (Entries{{"a", "1"}, {"a", "3"}, {"b", "2"}, {"c", "4"}}));
  EXPECT_EQ(sum.getSeparator(), ";"); // the added map's separator
  EXPECT_EQ(entries(left), (Entries{{"a", "1"}, {"b", "2"}}));

  // Adding a map to itself appends each of its original entries once, giving two of each.
  left += left; // doubles, and ends
  EXPECT_EQ(entries(left), (Entries{{"a", "1"}, {"a", "1"}, {"b", "2"}, {"b", "2"}}));

  tern::CStringMap added("a=0\n");
  // add(map) appends the other map's entries but keeps the receiving map's separator; adding the
  // map to itself turns 3 entries into 6.
  added.add(right);
  EXPECT_EQ(entries(added), (Entries{{"a", "0"}, {"a", "3"}, {"c", "4"}}));
  EXPECT_EQ(added.getSeparator(), "\n"); // add keeps its own
  added.add(added);
  EXPECT_EQ(added.size(), 6u);
}

// set(map) applies each source entry in order with set's rules, so a key that repeats in the
// source keeps its last value.
TEST(CStringMapTest, SetFromAnotherMapWritesFirstEntries) {
  tern::CStringMap map("a=1\na=2\nb=3\n");
  map.set(tern::CStringMap("a=5\nc=6\nc=7\n"));
  // The first a is overwritten, c is made once and ends with its last value.
  EXPECT_EQ(entries(map), (Entries{{"a", "5"}, {"a", "2"}, {"b", "3"}, {"c", "7"}}));
  // Setting a map from itself, iteration reaches the second "a" (value 2) after the first, and
  // writes 2 into the first "a".
  map.set(map);
  EXPECT_EQ(entries(map), (Entries{{"a", "2"}, {"a", "2"}, {"b", "3"}, {"c", "7"}}));
}

//===-- Typed values ------------------------------------------------------===//

// The text of the number failure that `call` throws, or "" when it throws
// none.
template <class F>
std::string numberFailureText(F&& call) {
  // thrownText returns the text of a CNumberConversionException thrown by the call, or "" when
  // none is thrown.
  return tern::test::thrownText<CNumberConversionException>(call);
}

TEST(CStringMapTest, IntegerGettersAndTheirDefaults) {
  // Each row holds either getULong's result with default 3 as text or the exception text, so one
  // comparison covers both outcomes.
  const tern::CStringMap map("n=12\nbad=12x\nempty=\nneg=-5\n", "\n", 0, false);
  struct Row {
    const char* key;
    const char* expected; // getULong(key, 3) as text, or the exception's text
  } rows[] = {
      {"n", "12"},
      {"absent", "3"},
      {"empty", "3"}, // an empty value counts as absent for a default
      {"bad", "Cannot deserialize number '12x' from text."},
      {"neg", "Cannot deserialize number from text. (Invalid format '-5' appears signed.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    std::string result;
    const std::string thrown =
        numberFailureText([&] { result = std::to_string(map.getULong(row.key, 3)); });
    EXPECT_EQ(thrown.empty() ? result : thrown, row.expected);
  }
  // Without a default an absent or empty value converts as "", which is 0.
  EXPECT_EQ(map.getULong("absent"), 0u);
  EXPECT_EQ(map.getULong("empty"), 0u);
  EXPECT_EQ(map.getLong("absent"s), 0);
  // The signed getters accept "-5"; only the unsigned ones reject a sign.
  EXPECT_EQ(map.getShort("neg"), -5);
  EXPECT_EQ(map.getShort("neg"s, 7), -5);
  EXPECT_EQ(map.getLong("neg"), -5);
  EXPECT_EQ(map.getInt("neg"), -5);
  EXPECT_EQ(map.getInt64("neg", 1), -5);
  EXPECT_EQ(map.getUInt("n"), 12u);
  EXPECT_EQ(map.getUInt("empty", 9), 9u);
  EXPECT_NE(numberFailureText([&] { map.getLong("bad"); }), "");
  EXPECT_NE(numberFailureText([&] { map.getInt64("bad", 0); }), "");
}

TEST(CStringMapTest, NarrowingKeepsTheLowBits) {
  tern::CStringMap map("big=70000\nedge=65536\nminus=-70000\nc=200\nhuge=4294967296\n"
                       "top=18446744073709551615\n",
                       "\n", 0, false);
  // 70000 − 65536 = 4464: getUShort keeps the low 16 bits rather than rejecting the value, and
  // 65536 becomes 0.
  EXPECT_EQ(map.getUShort("big"), 4464);
  EXPECT_EQ(map.getUShort("big", 67), 4464);
  EXPECT_EQ(map.getUShort("edge"), 0);
  EXPECT_EQ(map.getUShort("absent", 67), 67);
  EXPECT_EQ(map.getUChar("big"), 112); // 70000 = 0x11170
  EXPECT_EQ(map.getUChar("absent"s, 200), 200);
  EXPECT_EQ(map.getInt16("big"), 4464);
  // −70000 keeps the same low bits read as signed 16-bit, which is −4464.
  EXPECT_EQ(map.getInt16("minus"), -4464);
  // 200 exceeds a signed byte, and 200 − 256 gives −56.
  EXPECT_EQ(map.getChar("c"), -56);
  // getShort checks the range itself; the 32-bit getters check 32 bits.
  EXPECT_EQ(numberFailureText([&] { map.getShort("big"); }),
            "Cannot deserialize number from text. (Value '70000' overflows 16 bits.)");
  // getUShort only refuses values wider than 32 bits, and 4294967296 is 2³².
  EXPECT_EQ(numberFailureText([&] { map.getUShort("huge"); }),
            "Cannot deserialize number from text. (Value '4294967296' overflows 32 bits.)");
  EXPECT_NE(numberFailureText([&] { map.getInt16("huge"); }), "");
  EXPECT_EQ(map.getInt64("huge"), 4294967296);
  EXPECT_EQ(map.getUInt64("top"), UINT64_MAX);
  EXPECT_EQ(map.getUInt64("absent", 5), 5u);
}

// A map whose absent keys read as "7".
class Seven : public tern::CStringMap {
public:
  const std::string& missing(const std::string&) const override { return seven_; }

private:
  std::string seven_ = "7";
};

// Getters without a default convert the text returned by missing, so an absent key reads as 7.
TEST(CStringMapTest, GettersWithoutDefaultConvertMissing) {
  Seven map;
  EXPECT_EQ(map.getLong("absent"), 7);
  EXPECT_EQ(map.getUShort("absent"), 7);
  // A given default wins over missing.
  EXPECT_EQ(map.getLong("absent", 3), 3);
  map["empty"] = "";
  // A stored empty value is not absent, so missing is not asked and "" converts to 0.
  EXPECT_EQ(map.getLong("empty"), 0);
}

// Only "true", "TRUE" and "True" read as true. A stored value, even an empty one, never falls back
// to the default; only an absent key does.
TEST(CStringMapTest, GetBool) {
  struct Row {
    const char* value; // nullptr: the key is absent
    bool plain, withTrue, withFalse;
  } rows[] = {
      {"true", true, true, true},     {"TRUE", true, true, true},   {"True", true, true, true},
      {"tRUE", false, false, false},  {"yes", false, false, false}, {"1", false, false, false},
      {"true ", false, false, false}, {"", false, false, false}, // stored empty: not the default
      {nullptr, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(absent)");
    tern::CStringMap map(false);
    if (row.value != nullptr)
      map["k"] = row.value;
    EXPECT_EQ(map.getBool("k"), row.plain);
    EXPECT_EQ(map.getBool("k", true), row.withTrue);
    EXPECT_EQ(map.getBool("k"s, false), row.withFalse);
  }
}

// Digits and unit letters are gathered separately. "1m2s" yields 12 with the unit "ms", which is
// 12000 µs, and "ms5" yields 5 ms. A value with no unit counts as seconds. A blank, dot, minus
// sign, capital letter or unknown unit gives the default, and a result above 32 bits throws.
TEST(CStringMapTest, GetInterval) {
  const uint32_t dflt = 42;
  struct Row {
    const char* value;    // nullptr: the key is absent
    const char* expected; // microseconds, or the exception's text
  } rows[] = {
      {"250ms", "250000"},
      {"3", "3000000"},
      {"3s", "3000000"},
      {"7us", "7"},
      {"1m2s", "12000"}, // digits and unit are gathered apart
      {"ms5", "5000"},
      {"s", "0"},
      {"", "0"}, // stored empty: not the default
      {nullptr, "42"},
      {"5 s", "42"},
      {"1.5s", "42"},
      {"-5s", "42"},
      {"5MS", "42"}, // units are case-sensitive
      {"5min", "42"},
      {"4294s", "4294000000"},
      {"4294967295us", "4294967295"},
      {"4295s", "Cannot deserialize number from text. (Value '4295s' overflows 32 bits.)"},
      {"4294967296us",
       "Cannot deserialize number from text. (Value '4294967296' overflows 32 bits.)"},
  };
  // The value is compared as text, so the exception messages and the microsecond counts share one
  // column.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(absent)");
    tern::CStringMap map(false);
    if (row.value != nullptr)
      map["k"] = row.value;
    std::string result;
    const std::string thrown =
        numberFailureText([&] { result = std::to_string(map.getInterval("k", dflt)); });
    EXPECT_EQ(thrown.empty() ? result : thrown, row.expected);
  }
}

// getFloat reads the leading number and ignores the rest, so "2.5kg" gives 2.5. The two getters
// differ only when no number is found at all.
TEST(CStringMapTest, FloatingGetters) {
  const tern::CStringMap map("w=2.5kg\nunit=kg\nempty=\nexp=1e3\n", "\n", 0, false);
  EXPECT_EQ(map.getFloat("w", 9), 2.5f);
  EXPECT_EQ(map.getDouble("w", 9), 2.5);
  EXPECT_EQ(map.getFloat("unit", 9), 0.0f); // atof: not a number is 0
  EXPECT_EQ(map.getDouble("unit", 9), 9.0); // nothing scanned: the default
  EXPECT_EQ(map.getFloat("empty", 9), 9.0f);
  EXPECT_EQ(map.getDouble("empty"s, 9), 9.0);
  EXPECT_EQ(map.getDouble("absent", 9), 9.0);
  EXPECT_EQ(map.getDouble("exp", 9), 1000.0);
}

TEST(CStringMapTest, GetPath) {
  struct Row {
    const char* value; // nullptr: the key is absent
    std::string expected;
  } rows[] = {
      // clang-format off
      {"dir/sub/\\", "dir/sub"},
      {"/", ""},
      {"\\/\\", ""},
      {"a\\b", "a\\b"},
      {"/root", "/root"},
      {nullptr, "default"},
      {"", "default"},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(absent)");
    tern::CStringMap map(false);
    if (row.value != nullptr)
      map["k"] = row.value;
    // Trailing slashes and backslashes are stripped from the stored value and from the default
    // alike, so "default//" and "default\\" both give "default". Stripping "/" entirely leaves "",
    // and a backslash inside the path stays.
    EXPECT_EQ(map.getPath("k", "default//"), row.expected);
    EXPECT_EQ(map.getPath("k"s, "default\\"s), row.expected);
  }
}

TEST(CStringMapTest, TypedSettersWriteTextForms) {
  tern::CStringMap map(false);
  map.set("b1", true);
  map.set("b0"s, false);
  map.set("short", static_cast<int16_t>(-32768));
  map.setInt16("int16", static_cast<int16_t>(-5));
  map.set("schar", static_cast<signed char>(-3));
  map.set("long", INT32_MIN);
  map.set("int"s, 12);
  map.set("ushort", static_cast<uint16_t>(65535));
  map.set("uchar", static_cast<unsigned char>(255));
  map.set("ulong", UINT32_MAX);
  map.set("i64", INT64_MIN);
  map.set("u64"s, UINT64_MAX);
  map.set("float", 0.1f);
  map.set("double", 0.1);
  map.set("big"s, 1e300);
  map.setMicroseconds("us", 250);
  map.setMilliseconds("ms"s, 250);
  map.setSeconds("s", 250);
  map.setTime("time", tern::CTimeT(-86400));
  // The keys print in case-sensitive byte order, which puts "b0" first and "ushort" last.
  EXPECT_EQ(map.toString(",", false, ""),
            "b0=false,b1=true,big=1.0000000000000001e+300,double=0.10000000000000001,"
            "float=0.1,i64=-9223372036854775808,int=12,int16=-5,long=-2147483648,ms=250ms,"
            "s=250s,schar=-3,short=-32768,time=-86400,u64=18446744073709551615,uchar=255,"
            "ulong=4294967295,us=250us,ushort=65535");
  // And back.
  EXPECT_TRUE(map.getBool("b1"));
  EXPECT_FALSE(map.getBool("b0", true));
  EXPECT_EQ(map.getShort("short"), -32768);
  EXPECT_EQ(map.getLong("long"), INT32_MIN);
  EXPECT_EQ(map.getULong("ulong"), UINT32_MAX);
  EXPECT_EQ(map.getInt64("i64"), INT64_MIN);
  EXPECT_EQ(map.getUInt64("u64"), UINT64_MAX);
  EXPECT_EQ(map.getDouble("double", 0), 0.1);
  EXPECT_EQ(map.getFloat("float", 0), 0.1f);
  EXPECT_EQ(map.getInterval("us", 0), 250u);
  EXPECT_EQ(map.getInterval("ms", 0), 250000u);
  EXPECT_EQ(map.getInterval("s", 0), 250000000u);
  EXPECT_EQ(map.getTime("time", tern::CTimeT(5)).seconds(), -86400);
  EXPECT_EQ(map.getTime("absent", tern::CTimeT(5)).seconds(), 5);
}

// Typed setters change the first "a" only and create "b", which is absent.
TEST(CStringMapTest, TypedSettersWriteTheFirstEntryOnly) {
  tern::CStringMap map("a=1\na=2\n");
  map.set("a", 5);
  map.set("b", 6u);
  EXPECT_EQ(map.toString(",", false, ""), "a=5,a=2,b=6");
}

// Each entry replaces %key% across the text once, in map order, after escapes in the text are
// processed. For a=%b% and b=B, "%a%" becomes "%b%" and then "B". A placeholder is matched exactly
// even in a map that ignores case.
TEST(CStringMapTest, Expand) {
  struct Row {
    const char* name;
    std::string entries;
    bool ignoreCase;
    std::string text, expanded;
  } rows[] = {
      {"every occurrence", "name=world", false, "hi %name%, %name%!", "hi world, world!"},
      {"own placeholder", "self=%self%", false, "x %self% y", "x %self% y"},
      {"case-sensitive", "name=world", true, "%NAME% %name%", "%NAME% world"},
      {"escapes first", "name=world", false, "a\\n%name%", "a\nworld"},
      {"values not expanded", "v=\\n", false, "%v%", "\\n"},
      {"later entry sees earlier value", "a=%b%\nb=B", false, "%a%", "B"},
      {"earlier entry misses later value", "a=A\nb=%a%", false, "%b%", "%a%"},
      {"first of duplicates", "a=1\na=2", false, "%a%", "1"},
      {"left alone", "a=1", false, "100% %b% %a", "100% %b% %a"},
      {"adjacent", "a=1", false, "%a%%a%", "11"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tern::CStringMap map(row.entries, "\n", 0, row.ignoreCase);
    EXPECT_EQ(map.expand(row.text), row.expanded);
  }
  // A malformed escape in the text throws before any placeholder is replaced.
  tern::CStringMap map("a=1");
  EXPECT_EQ(thrownBy([&] { map.expand("%a%\\x4"); }).text(),
            "Cannot process control characters in text '%a%\\x4'. "
            "(Insufficient digits for a hex escape sequence.)");
}

} // namespace
