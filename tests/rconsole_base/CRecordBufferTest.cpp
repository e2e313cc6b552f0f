//===- CRecordBufferTest.cpp - Tests of response record cutting -----------===//
#include "rconsole_base/CRecordBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tern::CRecordBuffer;

struct Cut {
  std::vector<std::string> records;
  int endAt = -1; // index of the record whose marker was the empty line
  std::string pending;
};

// Feeds `text` in pieces of `piece` bytes and cuts after every piece, as the
// client does after every received chunk.
Cut cutInPieces(const std::string& text, std::size_t piece) {
  CRecordBuffer buffer;
  Cut cut;
  std::string record;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    buffer.append(text.data() + at, std::min(piece, text.size() - at));
    bool end = false;
    while (buffer.extract(record, end)) {
      cut.records.push_back(record);
      if (end && cut.endAt < 0)
        cut.endAt = static_cast<int>(cut.records.size()) - 1;
    }
  }
  cut.pending = std::to_string(buffer.pending());
  return cut;
}

struct Row {
  const char* name;
  std::string text;
  std::vector<std::string> records;
  int endAt;
  std::size_t pending;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"one record", "code=ack\nmessage=done\n\n", {"code=ack\nmessage=done\n"}, 0, 0},
      {"separator line keeps its line feed",
       "code=nak\nmessage=a\n-\ncode=ack\nmessage=b\n\n",
       {"code=nak\nmessage=a\n", "\ncode=ack\nmessage=b\n"},
       1,
       0},
      {"rest of a separator line begins the next record",
       "a=1\n--- next\nb=2\n\n",
       {"a=1\n", "-- next\nb=2\n"},
       1,
       0},
      {"a dash line inside a record ends it", "a=1\nb=2\n-c=3\n\n", {"a=1\nb=2\n", "c=3\n"}, 1, 0},
      {"records after the end marker are still cut", "a=1\n\nb=2\n-c", {"a=1\n", "b=2\n"}, 0, 1},
      {"empty response line", "\n\n", {"\n"}, 0, 0},
      {"zero bytes stay in records",
       std::string("a=1\0\0\n-b\0\n\n", 11),
       {std::string("a=1\0\0\n", 6), std::string("b\0\n", 3)},
       1,
       0},
      {"carriage returns are plain bytes", "a=1\r\n\r\n\n", {"a=1\r\n\r\n"}, 0, 0},
      {"a trailing line feed waits for the next byte", "a=1\nb=2\n", {}, -1, 8},
      {"no line feed at all", "code=ack", {}, -1, 8},
      {"nothing", "", {}, -1, 0},
  };
  return table;
}

TEST(CRecordBufferTest, CutsRecordsAtTheirMarkers) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const Cut cut = cutInPieces(row.text, row.text.size() + 1);
    EXPECT_EQ(cut.records, row.records);
    EXPECT_EQ(cut.endAt, row.endAt);
    EXPECT_EQ(cut.pending, std::to_string(row.pending));
  }
}

TEST(CRecordBufferTest, AnyChunkingGivesTheSameRecords) {
  for (const Row& row : rows()) {
    const Cut whole = cutInPieces(row.text, row.text.size() + 1);
    for (std::size_t piece = 1; piece <= row.text.size(); ++piece) {
      SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
      const Cut cut = cutInPieces(row.text, piece);
      EXPECT_EQ(cut.records, whole.records);
      EXPECT_EQ(cut.endAt, whole.endAt);
      EXPECT_EQ(cut.pending, whole.pending);
    }
  }
}

TEST(CRecordBufferTest, NoRecordLeavesTheOutputsUntouched) {
  CRecordBuffer buffer;
  std::string record = "before";
  bool end = false;
  EXPECT_FALSE(buffer.extract(record, end));
  buffer.append("a=1\n", 4);
  EXPECT_FALSE(buffer.extract(record, end));
  EXPECT_EQ(record, "before");
  EXPECT_FALSE(end);
  buffer.append("\n", 1);
  ASSERT_TRUE(buffer.extract(record, end));
  EXPECT_EQ(record, "a=1\n");
  EXPECT_TRUE(end);
  EXPECT_TRUE(buffer.empty());
}

TEST(CRecordBufferTest, ClearDropsWhatWasLeft) {
  CRecordBuffer buffer;
  buffer.append("a=1\n\nleft over", 14);
  std::string record;
  bool end = false;
  ASSERT_TRUE(buffer.extract(record, end));
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  buffer.append("b=2\n-", 5);
  end = false;
  ASSERT_TRUE(buffer.extract(record, end));
  EXPECT_EQ(record, "b=2\n");
  EXPECT_FALSE(end);
}

// The cutting rule read literally: the first line feed whose next byte has
// arrived and is '\n' or '-'.
Cut cutByTheRule(std::string text) {
  Cut cut;
  for (;;) {
    std::size_t lf = text.find('\n');
    while (lf != std::string::npos && lf + 1 < text.size() && text[lf + 1] != '\n' &&
           text[lf + 1] != '-')
      lf = text.find('\n', lf + 1);
    if (lf == std::string::npos || lf + 1 >= text.size())
      break;
    cut.records.push_back(text.substr(0, lf + 1));
    if (text[lf + 1] == '\n' && cut.endAt < 0)
      cut.endAt = static_cast<int>(cut.records.size()) - 1;
    text.erase(0, lf + 2);
  }
  cut.pending = std::to_string(text.size());
  return cut;
}

// Texts made of line feeds, dashes, zero bytes and letters, with lines long
// and short, cut in pieces of many sizes.
TEST(CRecordBufferTest, AgreesWithTheRuleOnMixedTexts) {
  uint32_t state = 2024;
  auto next = [&state](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  const char alphabet[] = {'\n', '-', '\0', 'a', '=', 'b'};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const uint32_t length = next(300);
    const uint32_t letterRun = 1 + next(40); // how long lines tend to be
    for (uint32_t i = 0; i < length; ++i)
      text += next(letterRun) == 0 ? alphabet[next(3)] : alphabet[3 + next(3)];
    const Cut expected = cutByTheRule(text);
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(16), std::size_t(17),
                              std::size_t(64), text.size() + 1}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", pieces of " + std::to_string(piece));
      const Cut cut = cutInPieces(text, piece);
      EXPECT_EQ(cut.records, expected.records);
      EXPECT_EQ(cut.endAt, expected.endAt);
      EXPECT_EQ(cut.pending, expected.pending);
    }
  }
}

// Only the unfinished record stays buffered, however long the response.
TEST(CRecordBufferTest, HoldsOnlyTheUnfinishedRecord) {
  const std::string record = "key=value\nother=value\n";
  const std::string unit = record + "-\n";
  CRecordBuffer buffer;
  std::string cut;
  bool end = false;
  std::size_t count = 0;
  for (int i = 0; i < 2000; ++i) {
    // Chunks that end in the middle of a record.
    const std::string chunk = unit.substr(5) + unit.substr(0, 5);
    if (i == 0)
      buffer.append(unit.data(), 5);
    buffer.append(chunk.data(), chunk.size());
    while (buffer.extract(cut, end))
      ++count;
    EXPECT_LE(buffer.pending(), unit.size());
  }
  EXPECT_EQ(count, 2000u);
  EXPECT_FALSE(end);
}

} // namespace

namespace {

// Large records leave the buffer by a different road than small ones; the
// records that share a chunk with them must come out the same either way.
TEST(CRecordBufferTest, LargeRecordsComeOutWhole) {
  const std::string large = "message=" + std::string(std::size_t{200} * 1024, 'x') + "\n";
  // The end marker is followed by the start of a further, unfinished record.
  const std::string text = large + "-small=1\n-" + large + "\nafter=1";
  const std::vector<std::string> expected = {large, "small=1\n", large};
  for (std::size_t piece : {std::size_t(16384), std::size_t(7), text.size() + 1}) {
    SCOPED_TRACE(piece);
    const Cut cut = cutInPieces(text, piece);
    ASSERT_EQ(cut.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      // Not EXPECT_EQ: a failure would print 200 KiB.
      EXPECT_EQ(cut.records[i].size(), expected[i].size());
      EXPECT_TRUE(cut.records[i] == expected[i]);
    }
    EXPECT_EQ(cut.endAt, 2);
    EXPECT_EQ(cut.pending, "7");
  }
}

} // namespace
