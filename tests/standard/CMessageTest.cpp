//===- CMessageTest.cpp - Messages and their argument store ---------------===//
#include "standard/CMessage.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using tern::CException;
using tern::CMessage;
using tern::test::thrownBy;

namespace {

TEST(CMessageTest, RendersPlaceholders) {
  struct Row {
    const char* format;
    const char* first;
    const char* second;
    const char* expected;
  } rows[] = {
      {"Value '%1' overflows %2 bits.", "70000", "16", "Value '70000' overflows 16 bits."},
      {"No placeholders.", "a", "b", "No placeholders."},
      {"%1 and %1", "x", "y", "x and x"},
      {"%1%1", "x", "y", "xx"},
      {"%2 before %1", "x", "y", "y before x"},
      // An argument's own placeholder is replaced by a later pass.
      {"[%1]", "has %2", "two", "[has two]"},
      {"%3 stays", "x", "y", "%3 stays"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    CMessage m(row.format);
    m << row.first << std::string(row.second);
    EXPECT_EQ(m.text(), row.expected);
  }
}

TEST(CMessageTest, WithoutArgumentsTheFormatStands) {
  CMessage m("Cannot access argument %1.");
  EXPECT_EQ(m.text(), "Cannot access argument %1.");
}

TEST(CMessageTest, OneDigitPlaceholderDoesNotMatchTheStartOfALongerNumber) {
  CMessage m("%1,%10,%11,%2");
  for (int i = 1; i <= 11; ++i)
    m << "a" + std::to_string(i);
  EXPECT_EQ(m.text(), "a1,a10,a11,a2");
}

TEST(CMessageTest, NumbersRenderByKind) {
  CMessage m("%1 %2 %3 %4");
  m << int32_t(-1) << uint32_t(0xFFFFFFFFu) << long(-5000000000) << static_cast<unsigned long>(42);
  EXPECT_EQ(m.text(), "-1 4294967295 -5000000000 42");
}

TEST(CMessageTest, TextObjectIsTakenUpToItsFirstZeroByte) {
  CMessage m("<%1>");
  m << std::string("ab\0cd", 5);
  EXPECT_EQ(m.text(), "<ab>");
}

TEST(CMessageTest, CopiesOwnTheirLongStrings) {
  const std::string longText(500, 'q');
  auto source = std::make_unique<CMessage>("%1", "security");
  *source << longText;
  CMessage copy(*source);
  CMessage assigned;
  assigned = *source;
  source.reset();
  EXPECT_EQ(copy.text(), longText);
  EXPECT_EQ(assigned.text(), longText);
  EXPECT_EQ(assigned.module(), "security");
  assigned = assigned;
  EXPECT_EQ(assigned.text(), longText);
}

TEST(CMessageTest, ClearKeepsTheModule) {
  CMessage m("x %1", "rconsole_base");
  m << 1;
  m.setId(7);
  m.text();
  m.clear();
  EXPECT_EQ(m.format(), "");
  EXPECT_EQ(m.id(), -1);
  EXPECT_EQ(m.args().count(), 0u);
  EXPECT_EQ(m.module(), "rconsole_base");
  EXPECT_EQ(CMessage().module(), "standard");
  EXPECT_EQ(CMessage().id(), -1);
}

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

} // namespace
