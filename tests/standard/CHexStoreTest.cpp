//===- CHexStoreTest.cpp - Byte store with a hexadecimal text form --------===//
#include "standard/CHexStore.h"

#include "standard/CException.h"
#include "standard/CIPAddress.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tern::CException;
using tern::CHexStore;
using tern::CIPAddress;
using tern::test::thrownBy;

namespace {

using Bytes = std::vector<unsigned char>;

// Collects the bytes through the store's iterators rather than data(), so iteration is exercised
// too.
Bytes bytesOf(const CHexStore& store) {
  Bytes bytes;
  for (auto it = store.begin(); it != store.end(); ++it)
    bytes.push_back(*it);
  return bytes;
}

// A null separator leaves the store with its default "-".
CHexStore storeOf(const Bytes& bytes, const char* separator = nullptr) {
  return CHexStore(bytes.data(), bytes.size(), separator);
}

} // namespace

// Each byte becomes two upper-case digits, with the separator only between pairs. An embedded zero
// ends the rendered text where the first separator would start, leaving only "0A".
TEST(CHexStoreTest, TextFormIsUpperCasePairsWithTheSeparatorBetween) {
  struct Row {
    Bytes bytes;
    std::string separator;
    const char* text;
  };
  const Row rows[] = {
      {{}, "-", ""},
      {{0x0A}, "-", "0A"},
      {{0x0A, 0xFF, 0x00}, "-", "0A-FF-00"},
      {{0x0A, 0xFF, 0x00}, "", "0AFF00"},
      {{0x0A, 0xFF, 0x00}, ", ", "0A, FF, 00"},
      {{0x12, 0x34, 0xBC, 0xDE}, ":", "12:34:BC:DE"},
      {{0x0A, 0xFF}, std::string("\0x", 2), "0A"}, // a zero in the separator cuts the text
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CHexStore store = storeOf(row.bytes);
    store.setSeparator(row.separator);
    EXPECT_EQ(store.string(), row.text);
    EXPECT_EQ(store.asText(), row.text);
  }

  // Longer than any small local buffer.
  CHexStore big;
  // 300 bytes give 300 pairs and 299 separators: 600 + 299 = 899 = 300*3-1.
  big.append(0xC3, 300);
  const std::string text = big.string();
  ASSERT_EQ(text.size(), 300u * 3 - 1);
  EXPECT_EQ(text.substr(0, 6), "C3-C3-");
}

// After each pair the parser skips as many characters as the separator is long, whatever they are,
// and digits may be either case. "0A--1B" with "--" reads 0A, skips two, and reads 1B. In "0Ax"
// the text ends inside the skip, which ends the parse.
TEST(CHexStoreTest, ParsingCountsTheSeparatorsLengthWithoutReadingIt) {
  struct Row {
    const char* text;
    const char* separator;
    Bytes bytes;
  };
  const Row rows[] = {
      {"0a-1B-ff", "-", {0x0A, 0x1B, 0xFF}},
      {"0A-1B-FF", "-", {0x0A, 0x1B, 0xFF}},
      {"0A:1B", "-", {0x0A, 0x1B}}, // the colon is skipped unread
      {"0A-", "-", {0x0A}},         // a trailing separator is accepted
      {"", "-", {}},
      {"0A1B", "", {0x0A, 0x1B}},
      {"0Ax", "--", {0x0A}}, // the text ends inside the separator
      {"0A--1B", "--", {0x0A, 0x1B}},
      {"00, 7f, 80", ", ", {0x00, 0x7F, 0x80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CHexStore store(row.text, row.separator);
    EXPECT_EQ(bytesOf(store), row.bytes);

    // fromString replaces whatever the store held.
    CHexStore again(std::string("FF"), row.separator);
    EXPECT_TRUE(again.fromString(row.text));
    EXPECT_EQ(bytesOf(again), row.bytes);
  }
}

// The old "EE-EE" is dropped first, and pairs parsed before the bad digit remain. In "0A1B", 0A is
// read, "1" is skipped as the separator, and "B" pairs with the terminator, which is the empty
// character quoted.
TEST(CHexStoreTest, BadDigitsThrowAndKeepThePairsReadBefore) {
  struct Row {
    const char* text;
    const char* shown; // the character named in the reason
    Bytes kept;
  };
  const Row rows[] = {
      // clang-format off
      {"0G", "G", {}},
      {"-0A", "-", {}},
      {"GZ", "G", {}},          // the first character is converted first
      {"0A1B", "", {0x0A}},     // B pairs with the end of the text
      {"0", "", {}},
      {"0A-1", "", {0x0A}},
      {"12-x4", "x", {0x12}},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CHexStore store("EE-EE");
    CException e = thrownBy([&] { store.fromString(row.text); });
    EXPECT_EQ(e.text(), "Cannot convert character to nybble. (Invalid hexadecimal character '" +
                            std::string(row.shown) + "'.)");
    EXPECT_EQ(bytesOf(store), row.kept);
  }

  CHexStore store;
  // Assigning text runs the same parse. The reported class is const because the digit conversion
  // is a const member.
  CException e = thrownBy([&] { store = "0G"; });
  EXPECT_EQ(e.function(), "CHexStore::_char2Nybble");
  EXPECT_EQ(e.className(), "tern::CHexStore const*");
  EXPECT_EQ(e.module(), "standard");
  EXPECT_EQ(e.file(), "foundry/standard/CHexStore.cpp");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
  EXPECT_EQ(e.object(), &store);

  // A constructor that fails to parse throws the same.
  EXPECT_EQ(thrownBy([] { CHexStore bad("0A-zz"); }).function(), "CHexStore::_char2Nybble");
}

TEST(CHexStoreTest, CopiesAreDeepAndAssignmentsTakeTheSeparator) {
  // A capacity of 200 is given explicitly, and the copy must keep it along with the separator.
  CHexStore a("01-02", nullptr, 200);
  a.setSeparator(":");
  CHexStore copy(a);
  EXPECT_EQ(copy.capacity(), 200u);
  EXPECT_EQ(copy.separator(), ":");
  // Changing the copy leaves the original's bytes alone.
  copy[0] = 0x99;
  EXPECT_EQ(a.string(), "01:02");
  EXPECT_EQ(copy.string(), "99:02");

  CHexStore assigned("FF FF FF", " ");
  assigned = a;
  EXPECT_EQ(assigned.string(), "01:02");

  // Assigning text goes back to the default separator.
  assigned = "0a:0b";
  EXPECT_EQ(assigned.separator(), "-");
  EXPECT_EQ(assigned.string(), "0A-0B");

  // The null separator is "-".
  EXPECT_EQ(CHexStore("0A", nullptr).separator(), "-");
  EXPECT_EQ(storeOf({1}, nullptr).separator(), "-");
}

// Comparison goes by bytes alone, unsigned and lexicographic. A shorter prefix is smaller, and
// "7F-FF" <= "80" because the first byte already decides.
TEST(CHexStoreTest, SumsKeepTheLeftSeparatorAndComparisonsIgnoreSeparators) {
  CHexStore a("01-02");
  CHexStore b("03", ", ");
  CHexStore sum = a + b;
  EXPECT_EQ(sum.string(), "01-02-03");
  EXPECT_EQ(a.string(), "01-02");

  a += a; // a store may append itself
  EXPECT_EQ(a.string(), "01-02-01-02");

  CHexStore dashes("0A-0B");
  CHexStore colons("0A:0B", ":");
  EXPECT_TRUE(dashes == colons);
  EXPECT_FALSE(dashes != colons);
  EXPECT_TRUE(CHexStore("0A") < CHexStore("0A-00"));
  EXPECT_TRUE(CHexStore("80") > CHexStore("7F"));
  EXPECT_TRUE(CHexStore("80") >= CHexStore("80"));
  EXPECT_TRUE(CHexStore("7F-FF") <= CHexStore("80"));
}

// An empty store has no buffer. Appending from a null pointer or with zero length leaves the bytes
// unchanged.
TEST(CHexStoreTest, EmptyStoresHaveNoDataAndAppendAsNothing) {
  CHexStore empty;
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_TRUE(empty.begin() == empty.end());

  CHexStore store("01");
  store.append(empty.data(), empty.size());
  store.append(nullptr, 5);
  const unsigned char two[] = {2, 3};
  store.append(two, 0);
  EXPECT_EQ(store.string(), "01");
  store += empty;
  EXPECT_EQ(store.string(), "01");
  store.assign(empty.data(), empty.size());
  EXPECT_TRUE(store.empty());
}

TEST(CHexStoreTest, EditsWorkOnTheBytes) {
  CHexStore store("01-02");
  // insert puts the byte before the given position.
  store.insert(store.begin(), 0x00);
  EXPECT_EQ(store.string(), "00-01-02");
  // end() walks nothing; inserting there appends.
  store.insert(store.end(), 0x03);
  EXPECT_EQ(store.string(), "00-01-02-03");
  auto third = store.begin();
  ++third;
  ++third;
  store.insert(third, 0xAA);
  EXPECT_EQ(store.string(), "00-01-AA-02-03");

  // Returns the size left after removing the last byte: 5 - 1 = 4.
  EXPECT_EQ(store.pop_back(), 4u);
  store.push_back(0xFF);
  store.append(0x0E, 2);
  EXPECT_EQ(store.string(), "00-01-AA-02-FF-0E-0E");
  // assign takes the count first and then the value, the reverse of append(value, count).
  store.assign(3, 0x7);
  EXPECT_EQ(store.string(), "07-07-07");

  // Assigning from the store's own bytes takes them before clearing.
  CHexStore self("01-02-03-04");
  self.assign(self.data() + 1, 2);
  EXPECT_EQ(self.string(), "02-03");

  self.clear();
  EXPECT_TRUE(self.empty());
  // clear empties the bytes but keeps this store's capacity of 64.
  EXPECT_EQ(self.capacity(), 64u);
}

TEST(CHexStoreTest, TakesAnAddressInNetworkOrder) {
  CHexStore store("EE");
  store = CIPAddress("192.168.1.10");
  EXPECT_EQ(store.string(), "C0-A8-01-0A");
  store = CIPAddress("2001:db8::1");
  EXPECT_EQ(store.size(), 16u);
  EXPECT_EQ(store.string(), "20-01-0D-B8-00-00-00-00-00-00-00-00-00-00-00-01");

  // An address of unknown type throws its own error and changes nothing.
  thrownBy([&] { store = CIPAddress(); });
  EXPECT_EQ(store.size(), 16u);
}
