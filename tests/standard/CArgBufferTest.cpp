//===- CArgBufferTest.cpp - The argument store of a message ---------------===//
//
// To reach the store's failures for lack of memory, this program supplies its
// own array allocation functions: they count the array blocks alive and can
// make the nothrow form fail after a given number of allocations.
//
//===----------------------------------------------------------------------===//
#include "standard/CArgBuffer.h"

#include "standard/CException.h"
#include "standard/CMessage.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<long> liveArrays{0};
std::atomic<int> nothrowArraysLeft{-1}; // -1: no limit
} // namespace

void* operator new[](std::size_t n) {
  void* block = std::malloc(n == 0 ? 1 : n);
  if (block == nullptr)
    throw std::bad_alloc();
  ++liveArrays;
  return block;
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  int left = nothrowArraysLeft.load();
  if (left == 0)
    return nullptr;
  if (left > 0)
    --nothrowArraysLeft;
  void* block = std::malloc(n == 0 ? 1 : n);
  if (block != nullptr)
    ++liveArrays;
  return block;
}

void operator delete[](void* block) noexcept {
  if (block == nullptr)
    return;
  --liveArrays;
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }

using tern::CException;
using tern::CMessage;
using tern::test::thrownBy;

namespace {

TEST(CArgBufferTest, StringsOfMoreThan200BytesGoToTheHeap) {
  CMessage::Arguments args;
  args.push(std::string(199, 'a'));
  EXPECT_EQ(args.used(), 200u);
  args.push(std::string(200, 'b'));
  EXPECT_EQ(args.used(), 216u);
  EXPECT_EQ(args.arg(1), std::string(200, 'b'));
}

TEST(CArgBufferTest, StoreCanBeFilledExactlyButNotBeyond) {
  CMessage::Arguments args;
  for (int i = 0; i < 5; ++i)
    args.push(std::string(199, 'a'));
  EXPECT_EQ(args.used(), 1000u);

  EXPECT_EQ(thrownBy([&] { args.push(std::string(24, 'x')); }).text(),
            "Cannot process argument. (Not enough buffer space.)");
  EXPECT_EQ(args.count(), 5u);
  EXPECT_EQ(args.used(), 1000u);

  args.push(std::string(23, 'y'));
  EXPECT_EQ(args.used(), 1024u);
  EXPECT_EQ(args.arg(5), std::string(23, 'y'));
}

TEST(CArgBufferTest, TheHundredAndFirstArgumentIsRefused) {
  CMessage::Arguments args;
  for (int32_t i = 0; i < 100; ++i)
    args.push(i);
  EXPECT_EQ(thrownBy([&] { args.push(int32_t(100)); }).text(),
            "Cannot process argument. (Too many arguments.)");
  EXPECT_EQ(args.count(), 100u);
  EXPECT_EQ(args.arg(99), "99");
}

TEST(CArgBufferTest, FailuresOfTheStore) {
  CMessage::Arguments args;
  args.push(int32_t(3));
  EXPECT_EQ(thrownBy([&] { args.arg(1); }).text(), "Cannot access argument 1. (Out of bounds.)");
  EXPECT_EQ(thrownBy([&] { args.pushs(nullptr); }).text(),
            "Cannot push string argument. (Invalid pointer.)");
  EXPECT_EQ(thrownBy([&] { args._push(nullptr, 300); }).text(),
            "Cannot push string argument. (Invalid pointer.)");
  EXPECT_EQ(args.count(), 1u);

  CException e = thrownBy([&] { args.arg(5); });
  EXPECT_EQ(e.className(), "static");
  EXPECT_EQ(e.function(), "CArgBuffer::arg");
  EXPECT_EQ(e.module(), "standard");
  EXPECT_EQ(e.severity(), 4);
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.file(), "foundry/standard/CArgBufferErrors.cpp");
}

TEST(CArgBufferTest, ClearReleasesAndEmpties) {
  CMessage::Arguments args;
  args.push(std::string(300, 'h'));
  args.push(uint32_t(1));
  args.clear();
  EXPECT_EQ(args.count(), 0u);
  EXPECT_EQ(args.used(), 0u);
  args.push(std::string(300, 'i'));
  EXPECT_EQ(args.arg(0), std::string(300, 'i'));
}

// A copy that runs out of memory half-way keeps nothing: neither the blocks
// it copied before (a constructor that throws is never destroyed) nor a
// share of the source's.
TEST(CArgBufferTest, CopyThatRunsOutOfMemoryFreesWhatItCopied) {
  CMessage::Arguments source;
  for (char c : {'a', 'b', 'c'})
    source.push(std::string(300, c));
  source.push(int32_t(7));

  // The third copy of a long string fails.
  struct Row {
    const char* function;
    int allocations; // before that failure
    void (*copy)(const CMessage::Arguments& source);
  } rows[] = {
      {"CArgBuffer::CArgBuffer", 2,
       // The copy is what runs out of memory.
       [](const CMessage::Arguments& from) {
         CMessage::Arguments copy(from); // NOLINT(performance-unnecessary-copy-initialization)
       }},
      {"CArgBuffer::operator=", 3, // the target's own string first
       [](const CMessage::Arguments& from) {
         CMessage::Arguments target;
         target.push(std::string(250, 't'));
         try {
           target = from;
         } catch (const CException&) {
           EXPECT_EQ(target.count(), 0u); // emptied, and usable again
           target.push(int32_t(1));
           EXPECT_EQ(target.arg(0), "1");
           throw;
         }
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    const long before = liveArrays.load();
    CException e = thrownBy([&] {
      nothrowArraysLeft = row.allocations;
      row.copy(source);
    });
    nothrowArraysLeft = -1;
    EXPECT_EQ(e.text(), "Cannot push string argument. (Not enough memory.)");
    EXPECT_EQ(e.function(), row.function);
    EXPECT_EQ(liveArrays.load(), before);
  }
  EXPECT_EQ(source.arg(2), std::string(300, 'c'));
}

TEST(CArgBufferTest, HeapStringThatCannotBeAllocatedIsRefused) {
  CMessage::Arguments args;
  args.push(int32_t(1));
  nothrowArraysLeft = 0;
  CException e = thrownBy([&] { args.push(std::string(300, 'x')); });
  nothrowArraysLeft = -1;
  EXPECT_EQ(e.text(), "Cannot push string argument. (Not enough memory.)");
  EXPECT_EQ(e.function(), "CArgBuffer::_push");
  EXPECT_EQ(args.count(), 1u);
  EXPECT_EQ(args.used(), 4u);
}

// The byte count includes the terminating zero; none at all is still a text.
TEST(CArgBufferTest, HeapStringOfNoBytesRendersEmpty) {
  CMessage::Arguments args;
  args._push("", 0);
  EXPECT_EQ(args.arg(0), "");
  std::string text = "<%1>";
  args.substitute(text);
  EXPECT_EQ(text, "<>");
}

} // namespace
