//===- CSecretMemoryTest.cpp - Overwriting secrets tests ------------------===//
#include "standard/CSecretMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

using tern::CSecretMemory;

namespace {

// Whether every byte of the string's storage, up to its capacity, is zero.
// The storage is read through data(): the string owns all of it.
bool storageIsZero(const std::string& text) {
  const char* const bytes = text.data();
  for (std::size_t i = 0; i < text.capacity(); ++i) {
    if (bytes[i] != '\0')
      return false;
  }
  return true;
}

} // namespace

TEST(CSecretMemoryTest, WipeOverwritesTheWholeStorageAndKeepsIt) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t keep; // the size the text is cut to before the wipe
  };
  const Row rows[] = {
      {"heap storage, cut short", std::string(40, 'k'), 3},
      {"inline storage, cut short", "0123456789abc", 2},
      {"heap storage, whole", std::string(40, 'k'), 40},
      {"inline storage, emptied", "0123456789abc", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string secret = row.text;
    secret.resize(row.keep);
    const char* const storage = secret.data();
    const std::size_t capacity = secret.capacity();
    CSecretMemory::wipe(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(secret.data(), storage);
    EXPECT_EQ(secret.capacity(), capacity);
    EXPECT_TRUE(storageIsZero(secret));
  }
}

TEST(CSecretMemoryTest, GuardWipesEveryNamedStringWhenLeftByAnException) {
  std::string first(40, 'a');
  std::string second = "short";
  std::string third(20, 'c');
  std::string fourth(33, 'd');
  try {
    const CSecretMemory::Guard guard(first, second, third, fourth);
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  for (const std::string* secret : {&first, &second, &third, &fourth}) {
    EXPECT_TRUE(secret->empty());
    EXPECT_TRUE(storageIsZero(*secret));
  }
}
