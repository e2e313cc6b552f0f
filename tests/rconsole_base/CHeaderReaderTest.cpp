//===- CHeaderReaderTest.cpp - Tests of the login header reader -----------===//
#include "rconsole_base/CHeaderReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tern::CHeaderReader;

// A server sends nothing before it has a command to answer, so the header
// is every byte up to a read that leaves the text ending with an empty line;
// an inner empty line is part of it.
TEST(CHeaderReaderTest, EndsWhenWhatArrivedEndsWithAnEmptyLine) {
  struct Row {
    const char* name;
    std::vector<std::string> reads;
    CHeaderReader::Status status; // after the last read
    std::string header;
  };
  const std::string z(1, '\0');
  const std::string banner = "Welcome\n\nType help for commands.\n\n";
  const Row rows[] = {
      // clang-format off
      {"one read", {"Welcome\n\n"}, CHeaderReader::DONE, "Welcome\n\n"},
      {"the empty line across reads", {"Hello\n", "\n"}, CHeaderReader::DONE, "Hello\n\n"},
      {"in many reads", {"He", "llo\nwor", "ld\n", "\n"}, CHeaderReader::DONE,
       "Hello\nworld\n\n"},
      {"an empty header", {"\n\n"}, CHeaderReader::DONE, "\n\n"},
      {"two paragraphs in one read", {banner}, CHeaderReader::DONE, banner},
      {"cut inside the second paragraph", {"Welcome\n\nType", " help for commands.\n\n"},
       CHeaderReader::DONE, banner},
      {"more empty lines at the end", {"Welcome\n\n\n\n"}, CHeaderReader::DONE,
       "Welcome\n\n\n\n"},
      {"zero bytes are data", {"a" + z + "b\n", "\n"}, CHeaderReader::DONE, "a" + z + "b\n\n"},
      {"a zero byte after the empty line is more header", {"Hi\n\n" + z}, CHeaderReader::MORE,
       "Hi\n\n" + z},
      {"no empty line yet", {"Hello\n", "world\n"}, CHeaderReader::MORE, "Hello\nworld\n"},
      {"a line feed apart", {"Hello\n", "x\n"}, CHeaderReader::MORE, "Hello\nx\n"},
      {"nothing read", {""}, CHeaderReader::MORE, ""},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CHeaderReader reader;
    CHeaderReader::Status status = CHeaderReader::MORE;
    for (const std::string& read : row.reads)
      status = reader.feed(read.data(), read.size());
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(reader.header(), row.header);
    // Once the header ended, more bytes change nothing.
    if (status == CHeaderReader::DONE) {
      EXPECT_EQ(reader.feed("more\n\n", 6), CHeaderReader::DONE);
      EXPECT_EQ(reader.header(), row.header);
    }
  }
}

TEST(CHeaderReaderTest, HeaderLongerThanTheLimitFails) {
  const std::string line(1023, 'x');
  struct Row {
    const char* name;
    std::size_t length; // header bytes before the empty line's last line feed
    CHeaderReader::Status status;
  };
  const Row rows[] = {
      {"just within", CHeaderReader::kLimit - 1, CHeaderReader::DONE},
      {"one byte over", CHeaderReader::kLimit, CHeaderReader::TOO_LONG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Lines of 1 KiB, in reads of 16 KiB as the client makes them.
    std::string header;
    while (header.size() < row.length)
      header += line + '\n';
    header.resize(row.length);
    header.back() = '\n';
    header += '\n';
    CHeaderReader reader;
    CHeaderReader::Status status = CHeaderReader::MORE;
    for (std::size_t at = 0; at < header.size() && status == CHeaderReader::MORE; at += 16384)
      status = reader.feed(header.data() + at, std::min<std::size_t>(16384, header.size() - at));
    EXPECT_EQ(status, row.status);
    EXPECT_LE(reader.header().size(), CHeaderReader::kLimit);
    EXPECT_EQ(reader.feed("\n\n", 2), row.status);
  }

  // Without any empty line the reader stops taking bytes at the limit.
  CHeaderReader reader;
  const std::string chunk(16384, 'x');
  CHeaderReader::Status status = CHeaderReader::MORE;
  std::size_t fed = 0;
  while (status == CHeaderReader::MORE && fed < 2 * CHeaderReader::kLimit) {
    status = reader.feed(chunk.data(), chunk.size());
    fed += chunk.size();
  }
  EXPECT_EQ(status, CHeaderReader::TOO_LONG);
  EXPECT_EQ(fed, CHeaderReader::kLimit + chunk.size());

  reader.clear();
  EXPECT_EQ(reader.feed("ok\n\n", 4), CHeaderReader::DONE);
  EXPECT_EQ(reader.header(), "ok\n\n");
}

} // namespace
