//===- CRecordVerdictTest.cpp - Tests of response record verdicts ---------===//
#include "rconsole_base/CRecordVerdict.h"

#include "standard/CStringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tern::CRecordVerdict;
using namespace std::string_literals;

// Each row pins what judge returns and what it leaves in lastMessage. The rows show that ACK needs
// the code ack in any letter case plus a non-empty message, while NAK needs only the code nak.
// Either code writes lastMessage, even when the message is empty or missing. Any other code leaves
// lastMessage alone. The key "code" must match case and all, and a carriage return stays part of
// the value. Only the first line for a key counts, even when that line has no '='.
TEST(CRecordVerdictTest, JudgesByCodeAndMessage) {
  struct Row {
    const char* record;
    int32_t verdict;
    const char* lastMessage; // starts as "old"
  };
  const Row rows[] = {
      {"code=ack\nmessage=Lease added.\n", CRecordVerdict::ACK, "Lease added."},
      {"code=nak\nmessage=No such scope.\n", CRecordVerdict::NAK, "No such scope."},
      {"code=NAK\nmessage=x\n", CRecordVerdict::NAK, "x"},
      {"code=Ack\nmessage=y\n", CRecordVerdict::ACK, "y"},
      {"code=nak\n", CRecordVerdict::NAK, ""},
      {"code=ack\n", CRecordVerdict::NONE, ""},
      {"code=ack\nmessage=\n", CRecordVerdict::NONE, ""},
      {"code=ok\nmessage=z\n", CRecordVerdict::NONE, "old"},
      {"message=z\n", CRecordVerdict::NONE, "old"},
      {"\n", CRecordVerdict::NONE, "old"},
      {"Code=ack\nmessage=z\n", CRecordVerdict::NONE, "old"},
      {"code=ack\r\nmessage=z\r\n", CRecordVerdict::NONE, "old"},
      {" code = ack \n\tmessage\t=\t  hi \n", CRecordVerdict::ACK, "  hi"}, // one run each
      {"code=nak\nmessage=first\nmessage=second\n", CRecordVerdict::NAK, "first"},
      {"code=ok\ncode=ack\nmessage=m\n", CRecordVerdict::NONE, "old"},
      {"code\ncode=ack\nmessage=m\n", CRecordVerdict::NONE, "old"},
      {"message=a=b\ncode=ack\n", CRecordVerdict::ACK, "a=b"},
  };
  // A fresh "old" for each row, so a message written by an earlier row cannot make a later row
  // pass.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record);
    std::string lastMessage = "old";
    EXPECT_EQ(CRecordVerdict::judge(row.record, lastMessage), row.verdict);
    EXPECT_EQ(lastMessage, row.lastMessage);
  }
}

// The zero bytes sit at the start of a line here, and the message key is still found after them.
TEST(CRecordVerdictTest, ZeroBytesOfThePaddingDoNotHideKeys) {
  // An enciphered message's zero padding lands between two lines.
  const std::string record = "code=ack\n\0\0\0\0\0message=padded\n\0"s;
  std::string lastMessage;
  EXPECT_EQ(CRecordVerdict::judge(record, lastMessage), CRecordVerdict::ACK);
  EXPECT_EQ(lastMessage, "padded");
  // A code compares as a C text does: a zero byte ends it.
  const std::string cut("code=nak\0junk\n", 14);
  // The value "nak\0junk" counts as nak, because the comparison stops at the zero byte.
  EXPECT_EQ(CRecordVerdict::judge(cut, lastMessage), CRecordVerdict::NAK);
}

// The lookup walks the record in place; it must find what the string map
// read from the same record finds.
TEST(CRecordVerdictTest, LookupAgreesWithTheStringMap) {
  // The records cover spaces and tabs around keys and values, lines with no '=' or an empty value,
  // repeated keys, a last line with no line feed, and zero bytes at several places. They also
  // cover an upper-case key, an empty record and bytes above 0x7F.
  const std::vector<std::string> records = {
      "code=ack\nmessage=hi\n",
      "\n  code  =  ack  \n",
      " \tcode=ack\n",
      "code \t=ack\n",
      "code\t \t=x\n",
      "code= \t ack \t \n",
      "code=\t ack\t \n",
      "code\n",
      "code\ncode=second\n",
      "code=\ncode=second\n",
      "code=a=b=c\n",
      "=code\ncode=\n",
      "code=last line without line feed",
      std::string("\0\0 code=z \0\0\n", 13),
      std::string(" \0code=z\n", 9),
      std::string("code=z\0 \n", 9),
      std::string("code=z \0\n", 9),
      "message=m\nCODE=x\ncode=y\n",
      "\n\n\n",
      "",
      "code=\xE9t\xE9\n",
  };
  // The map is built from the same record, so every difference between lookup and the map shows up
  // as a failed expectation.
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    const tern::CStringMap map(record, "\n", 0, false);
    for (const char* key : {"code", "message", "CODE"}) {
      SCOPED_TRACE(key);
      // Asking with both "" and "default" tells a missing key apart from a key whose value is
      // empty.
      EXPECT_EQ(CRecordVerdict::lookup(record, key, ""), map.get(key, ""));
      EXPECT_EQ(CRecordVerdict::lookup(record, key, "default"), map.get(key, "default"));
    }
  }
}

} // namespace
