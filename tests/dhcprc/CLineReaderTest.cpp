//===- CLineReaderTest.cpp - Where a line of input ends -------------------===//
#include "CLineReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readAll(const std::string& input) {
  std::istringstream in(input);
  std::vector<std::string> lines;
  std::string line = "stale";
  while (CLineReader::read(in, line) && lines.size() < 100)
    lines.push_back(line);
  // The end is told as std::getline tells it, and leaves no stale text.
  EXPECT_TRUE(in.eof() && in.fail() && !in.bad());
  EXPECT_EQ(line, "");
  return lines;
}

TEST(CLineReaderTest, LineEnds) {
  const std::string longLine(1000, 'x');
  struct Row {
    std::string input;
    std::vector<std::string> lines;
  } rows[] = {
      // clang-format off
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      // Only a carriage return right before a line feed is a line end.
      {"a\r", {"a\r"}},
      {"a\rb\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {longLine + "\r\n" + longLine, {longLine, longLine}},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.substr(0, 20));
    EXPECT_EQ(readAll(row.input), row.lines);
  }
}

} // namespace
