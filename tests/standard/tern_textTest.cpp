//===- tern_textTest.cpp - Tests of the byte-text utilities ---------------===//
#include "standard/tern_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TernTextTest, EscapesRoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  EXPECT_EQ(tern::process_control_chars(tern::escape_control_chars(all)), all);
}

} // namespace
