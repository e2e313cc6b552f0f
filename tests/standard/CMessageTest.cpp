//===- CMessageTest.cpp - Messages and their argument store ---------------===//
#include "standard/CMessage.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

// Renders messages whose arguments hold placeholders; the number of wrong
// results, each shown on standard error.
int renderArgumentsWithPlaceholders() {
  struct Row {
    const char* format;
    std::vector<const char*> args;
    const char* expected;
  } rows[] = {
      {"%1", {"%1"}, "%1"},
      {"%1 and %1", {"<%1>"}, "<%1> and <%1>"},
      {"[%1]", {"%1%1x"}, "[%1%1x]"},
      {"%1", {"%2", "%1"}, "%1"}, // pass 2 sees pass 1's text, then not its own
  };
  int wrong = 0;
  for (const Row& row : rows) {
    CMessage m(row.format);
    for (const char* arg : row.args)
      m << arg;
    if (m.text() != row.expected) {
      std::fprintf(stderr, "%s gave %s\n", row.format, m.text().c_str());
      ++wrong;
    }
  }
  return wrong;
}

// Inserted text is not searched again in its own pass: a search that did
// would never end on an argument that holds its own placeholder. The renders
// run in a child process that a timer ends, so such a fault fails the test
// instead of hanging it.
TEST(CMessageTest, InsertedTextIsNotSearchedAgainInItsPass) {
  EXPECT_EXIT((alarm(10), std::exit(renderArgumentsWithPlaceholders())),
              ::testing::ExitedWithCode(0), "");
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

} // namespace
