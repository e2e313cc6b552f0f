//===- CArgParserFreedMemoryTest.cpp - No parsed text left in freed memory ===//
//
// The parser promises that no copy of an element goes back to the heap as it
// is: an element may be a password. This binary replaces the global
// allocation functions so that, while a search is on, every block given back
// is searched for a text before it is freed. The allocation functions are
// replaced as well as the deallocation ones, so that both sides are the C
// library's malloc and free in every build: a sanitizer's own operator new
// would not match a free() here. A control shows that the search sees blocks
// given back in this very build, so a build whose deallocation bypassed the
// replacement could not pass by seeing nothing.
//
//===----------------------------------------------------------------------===//
#include "standard/CArgParser.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using tern::CArgParser;

namespace {

// What the replaced deallocation functions found. Only the test's own thread
// allocates while a search is on.
struct Search {
  const char* text = nullptr; // null: no search on
  std::size_t blocks = 0;     // blocks searched
  std::size_t holding = 0;    // of them, blocks that held the text
};

Search& search() {
  static Search current;
  return current;
}

void inspect(void* block) {
  Search& now = search();
  if (block == nullptr || now.text == nullptr)
    return;
  // The whole block as the C library hands it out, which is at least what
  // was asked for: a shorter text may have been written over a longer one.
  const std::size_t size = malloc_usable_size(block);
  ++now.blocks;
  if (memmem(block, size, now.text, std::strlen(now.text)) != nullptr)
    ++now.holding;
}

void* allocate(std::size_t size) {
  void* const block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}

void* allocate(std::size_t size, std::align_val_t alignment) {
  const auto bytes = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  if (posix_memalign(&block, bytes < sizeof(void*) ? sizeof(void*) : bytes, size == 0 ? 1 : size) !=
      0)
    throw std::bad_alloc();
  return block;
}

void release(void* block) {
  inspect(block);
  std::free(block);
}

// What was given back while `run` ran, searched for `text`.
template <class Run>
Search freedDuring(const char* text, Run run) {
  search() = Search{text, 0, 0};
  run();
  const Search seen = search();
  search() = Search{};
  return seen;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*tag*/) noexcept {
  return operator new(size, alignment, std::nothrow);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
void operator delete(void* block, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t /*alignment*/,
                       const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}

namespace {

// Longer than a string's inline storage, so that every copy is on the heap.
constexpr const char* kSecret = "correct-horse-battery-staple";

} // namespace

// The control: a string holding the text, given back, is found. Its storage
// escapes into an empty asm statement so that the allocation is not left out.
TEST(CArgParserFreedMemoryTest, SearchFindsATextGivenBack) {
  const Search seen = freedDuring(kSecret, [] {
    std::string copy(kSecret);
    asm volatile("" : : "r"(copy.data()) : "memory");
  });
  EXPECT_GE(seen.blocks, 1U);
  EXPECT_EQ(seen.holding, 1U);
}

// An element that starts with two dashes but names no option becomes the
// value of the bare parameter. Looking it up as a long name, parsing it and
// ending the parser give back blocks, none of which may hold the text.
TEST(CArgParserFreedMemoryTest, ElementTakenForALongNameLeavesNoCopyInFreedMemory) {
  const std::string dashed = std::string("--") + kSecret;
  const std::string withEquals = dashed + "=more";
  const char* const rows[] = {dashed.c_str(), withEquals.c_str()};
  for (const char* element : rows) {
    SCOPED_TRACE(element);
    auto* parser = new CArgParser();
    parser->addParam("The server to connect to", "server", CArgParser::ARG_REQUIRED, 0);
    parser->addParam("Show help information", "help", 'h', CArgParser::ARG_OPTIONAL, -1);
    const char* const argv[] = {"prog", element, nullptr};
    bool stored = false;
    const Search seen = freedDuring(kSecret, [&] {
      parser->parse(2, argv);
      // Compared in place: a copy of the value would be given back as well.
      const auto found = parser->find("server");
      stored = found != parser->end() && found->second == element;
      delete parser;
    });
    EXPECT_TRUE(stored);
    EXPECT_GE(seen.blocks, 1U);
    EXPECT_EQ(seen.holding, 0U);
  }
}
