//===- CBufferTest.cpp - Growable array with inline storage ---------------===//
#include "standard/CBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Buffer = tern::CBuffer<unsigned char, 64>;

namespace {

// True when data() points into the buffer object's own bytes, that is, into the inline storage
// rather than a separate block; the range ends just before the object's address plus its sizeof.
bool usesInlineStorage(const Buffer& buffer) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(buffer.data());
  const uintptr_t object = reinterpret_cast<uintptr_t>(&buffer);
  return at >= object && at < object + sizeof buffer;
}

// Copies only the bytes in use, so contents can be compared against a vector with EXPECT_EQ.
std::vector<unsigned char> bytesOf(const Buffer& buffer) {
  return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
}

void fill(Buffer& buffer, std::vector<unsigned char> bytes) {
  for (unsigned char byte : bytes)
    buffer.push_back(byte);
}

} // namespace

// The constructor argument is a capacity, not a size, so every row starts empty. Requests up to
// the 64 inline bytes keep capacity 64; larger ones get exactly what was asked (65, 1000) with no
// rounding. data() is not null in any row, even for 0.
TEST(CBufferTest, SmallRequestsStayInlineAndLargerOnesGetExactHeapBlocks) {
  struct Row {
    size_t requested;
    size_t capacity;
    bool inlineStorage;
  };
  const Row rows[] = {
      {0, 64, true}, {10, 64, true}, {64, 64, true}, {65, 65, false}, {1000, 1000, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    Buffer buffer(row.requested);
    EXPECT_EQ(buffer.capacity(), row.capacity);
    EXPECT_EQ(usesInlineStorage(buffer), row.inlineStorage);
    EXPECT_TRUE(buffer.empty());
    EXPECT_NE(buffer.data(), nullptr);
  }
}

TEST(CBufferTest, GrowsByDoublingAndKeepsTheBytes) {
  Buffer buffer;
  for (int i = 0; i < 64; ++i)
    buffer.push_back(static_cast<unsigned char>(i));
  EXPECT_TRUE(usesInlineStorage(buffer));
  // The 65th byte overflows the 64 inline bytes, so capacity doubles to 128 and the data moves to
  // a separate block.
  buffer.push_back(64);
  EXPECT_EQ(buffer.capacity(), 128u);
  EXPECT_FALSE(usesInlineStorage(buffer));
  ASSERT_EQ(buffer.size(), 65u);
  for (size_t i = 0; i < 65; ++i)
    EXPECT_EQ(buffer[i], i) << "at " << i;

  Buffer hundred(100);
  // Capacity 100 doubles until it covers 250: 200 is short, so it goes on to 400.
  hundred.reserve(250);
  EXPECT_EQ(hundred.capacity(), 400u);
  hundred.reserve(10); // never shrinks
  EXPECT_EQ(hundred.capacity(), 400u);

  // Appending a buffer's own bytes while it grows reads them before the old
  // block goes.
  Buffer self;
  for (int i = 0; i < 40; ++i)
    self.push_back(static_cast<unsigned char>(i));
  // 40 plus 40 is 80, past the 64 inline bytes, so append must grow while its source points into
  // the buffer itself; the result is 0 to 39 twice.
  self.append(self.data(), self.size());
  ASSERT_EQ(self.size(), 80u);
  for (size_t i = 0; i < 80; ++i)
    EXPECT_EQ(self[i], i % 40) << "at " << i;
}

TEST(CBufferTest, ClearZeroesTheWholeCapacityAndPopBackStopsAtEmpty) {
  Buffer buffer;
  buffer.append(0xAB, 100);
  const size_t capacity = buffer.capacity();
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.capacity(), capacity);
  // Checks up to the capacity, not the old size of 100, so stale 0xAB bytes past the size would
  // also fail.
  for (size_t i = 0; i < capacity; ++i)
    ASSERT_EQ(buffer.data()[i], 0) << "at " << i;

  // Popping an empty buffer returns 0 and leaves the size at 0 rather than going below zero.
  EXPECT_EQ(buffer.pop_back(), 0u);
  EXPECT_EQ(buffer.size(), 0u);
  fill(buffer, {1, 2, 3});
  // Removing the 3 from {1, 2, 3} returns 2 and leaves {1, 2}.
  EXPECT_EQ(buffer.pop_back(), 2u);
  EXPECT_EQ(bytesOf(buffer), (std::vector<unsigned char>{1, 2}));
}

// Both arguments are integers, so a call with count and value swapped still compiles; these checks
// pin the order each function expects.
TEST(CBufferTest, AppendAndAssignTakeTheirArgumentsInOppositeOrders) {
  Buffer buffer;
  buffer.push_back(7);
  buffer.append(0xFF, 3); // value, count
  EXPECT_EQ(bytesOf(buffer), (std::vector<unsigned char>{7, 0xFF, 0xFF, 0xFF}));
  buffer.assign(2, 0x11); // count, value
  EXPECT_EQ(bytesOf(buffer), (std::vector<unsigned char>{0x11, 0x11}));
  const unsigned char more[] = {1, 2};
  buffer.append(more, 2);
  EXPECT_EQ(bytesOf(buffer), (std::vector<unsigned char>{0x11, 0x11, 1, 2}));

  Buffer big(300);
  fill(big, {9, 8});
  Buffer copy;
  // The other buffer's capacity is 300, so the inline 64 doubles to 128, 256 and then 512, the
  // first step that holds 300.
  copy.assign(big);
  EXPECT_EQ(copy.capacity(), 512u); // grown to hold the other's capacity
  EXPECT_EQ(bytesOf(copy), (std::vector<unsigned char>{9, 8}));
}

TEST(CBufferTest, InsertMovesTheRestUp) {
  struct Row {
    size_t index;
    std::vector<unsigned char> expected;
  };
  const Row rows[] = {
      {0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}, {7, {1, 2, 9}}, // beyond: appends
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    Buffer buffer;
    fill(buffer, {1, 2});
    // Into {1, 2}, index 0 puts 9 in front, while index 2 equals the size and index 7 lies past
    // it, and both of those append.
    buffer.insert(row.index, 9);
    EXPECT_EQ(bytesOf(buffer), row.expected);
  }

  // Inserting into a full inline buffer grows it first.
  Buffer full;
  full.append(0x55, 64);
  // The 64 bytes fill the inline storage exactly, so inserting a 65th grows it first; the old last
  // 0x55 ends up at index 64.
  full.insert(0, 1);
  EXPECT_EQ(full.size(), 65u);
  EXPECT_EQ(full[0], 1);
  EXPECT_EQ(full[64], 0x55);
}

// Ordering is lexicographic over unsigned bytes: 0x80 sorts above 0x7F, and {0x00, 0xFF} sorts
// below {0x01} because the first byte decides.
TEST(CBufferTest, ComparesTheBytesInUseAsUnsigned) {
  struct Row {
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    int order; // -1: a < b, 0: equal, 1: a > b
  };
  const Row rows[] = {
      {{}, {}, 0},
      {{1, 2}, {1, 2}, 0},
      {{1, 2}, {1, 2, 0}, -1}, // a prefix is smaller
      {{}, {0}, -1},
      {{0x80}, {0x7F}, 1},    // unsigned bytes
      {{1, 3}, {1, 2, 9}, 1}, // the first difference decides before the length
      {{0x00, 0xFF}, {0x01}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << (&row - rows));
    Buffer a;
    Buffer b;
    fill(a, row.a);
    fill(b, row.b);
    EXPECT_EQ(a == b, row.order == 0);
    EXPECT_EQ(a != b, row.order != 0);
    EXPECT_EQ(a < b, row.order < 0);
    EXPECT_EQ(a > b, row.order > 0);
    EXPECT_EQ(a <= b, row.order <= 0);
    EXPECT_EQ(a >= b, row.order >= 0);
    // Swapping the operands must flip the result, so < is checked both ways.
    EXPECT_EQ((b < a), row.order > 0);
  }

  // Bytes beyond the size take no part.
  Buffer a;
  Buffer b;
  // After each pop both hold {1}, though the bytes removed were 2 and 3.
  fill(a, {1, 2});
  fill(b, {1, 3});
  b.pop_back();
  a.pop_back();
  EXPECT_TRUE(a == b);
}

// end() returns a reference to one object shared by all buffers. An iterator stepped past the last
// byte equals any end and the begin of any empty buffer. Iterators at the same index on different
// buffers are unequal, so equality also looks at the buffer.
TEST(CBufferTest, ForwardIteratorsReachTheSharedEnd) {
  Buffer empty;
  EXPECT_TRUE(empty.begin() == empty.end());

  Buffer one;
  one.push_back(5);
  auto it = one.begin();
  EXPECT_TRUE(it != one.end());
  EXPECT_EQ(*it, 5);
  auto before = it++;
  EXPECT_EQ(before.index(), 0u);
  EXPECT_TRUE(it == one.end());

  // Any two at-end iterators are equal, whatever they walked.
  Buffer other;
  EXPECT_TRUE(it == other.begin());
  EXPECT_EQ(&one.end(), &other.end());

  // Iterators on different buffers at the same index differ.
  other.push_back(5);
  EXPECT_TRUE(one.begin() != other.begin());

  Buffer buffer;
  fill(buffer, {1, 2, 3});
  // The non-const iterator writes through; the const walk below reads the scaled values back.
  for (auto walk = buffer.begin(); walk != buffer.end(); ++walk)
    *walk = static_cast<unsigned char>(*walk * 10);
  std::vector<unsigned char> seen;
  const Buffer& constant = buffer;
  for (auto walk = constant.begin(); walk != constant.end(); ++walk)
    seen.push_back(*walk);
  EXPECT_EQ(seen, (std::vector<unsigned char>{10, 20, 30}));
}
