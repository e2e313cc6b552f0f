//===- CExceptionTest.cpp - The exception type and its throw sites --------===//
#include "standard/CException.h"

#include "standard/CExceptionHandler.h"
#include "standard/CMessageStore.h"
#include "standard/CThrowSite.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

using tern::CException;
using tern::CMessage;
using tern::test::thrownBy;

namespace {

// Builds an exception whose message is the given format with its %1 filled by "x" through
// operator<<. A null reason leaves the reason unset, and the code goes in last. The Text rows show
// that an empty reason renders the same as none.
CException withTexts(const char* message, const char* reason, int32_t code) {
  CException e;
  e.setMessage(CMessage(message) << "x");
  if (reason != nullptr)
    e.setReason(CMessage(reason));
  e.setErrorCode(code);
  return e;
}

// The creation time is taken in whole seconds, so it may fall in the second after `before` but
// never earlier.
TEST(CExceptionTest, DefaultState) {
  const auto before = static_cast<int64_t>(std::time(nullptr));
  CException e;
  EXPECT_EQ(e.className(), "");
  EXPECT_EQ(e.file(), "");
  EXPECT_EQ(e.line(), 0);
  EXPECT_EQ(e.module(), "");
  EXPECT_EQ(e.function(), "");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), 0);
  EXPECT_EQ(e.object(), nullptr);
  EXPECT_FALSE(e.reported());
  EXPECT_EQ(e.message().id(), -1);
  EXPECT_EQ(e.message().module(), "standard");
  EXPECT_GE(e.time(), before);
  EXPECT_LE(e.time(), before + 1);
  EXPECT_EQ(e.text(), "");
}

// The text is the filled message, then the reason in parentheses. An unset or empty reason adds
// nothing. Without a reason, a nonzero code supplies strerror's text, and a code the system does
// not know renders as "Unknown error code N", negative codes included.
TEST(CExceptionTest, Text) {
  struct Row {
    const char* message;
    const char* reason;
    int32_t code;
    std::string expected;
  } rows[] = {
      {"Cannot parse severity mask '%1'.", "Invalid value.", 0,
       "Cannot parse severity mask 'x'. (Invalid value.)"},
      {"Cannot connect to server '%1'.", nullptr, 0, "Cannot connect to server 'x'."},
      {"Cannot connect to server '%1'.", "", 0, "Cannot connect to server 'x'."},
      {"Cannot connect.", nullptr, ECONNREFUSED,
       std::string("Cannot connect. (") + std::strerror(ECONNREFUSED) + ")"},
      // A reason given by the thrower wins over the system's text.
      {"Cannot connect.", "Invalid port.", ECONNREFUSED, "Cannot connect. (Invalid port.)"},
      {"Cannot read.", nullptr, 987654, "Cannot read. (Unknown error code 987654)"},
      {"Cannot read.", nullptr, -3, "Cannot read. (Unknown error code -3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    CException e = withTexts(row.message, row.reason, row.code);
    EXPECT_EQ(e.text(), row.expected);
    // Rendering twice is stable, and the system text stays in the reason.
    EXPECT_EQ(e.text(), row.expected);
  }
}

// Setting the code already fills the reason with the system text. Clearing the code afterwards
// leaves that reason in place, so the text still shows it.
TEST(CExceptionTest, ReasonKeepsTheSystemTextOnceFilled) {
  CException e = withTexts("m", nullptr, ECONNREFUSED);
  EXPECT_EQ(e.reason().format(), std::strerror(ECONNREFUSED));
  e.setErrorCode(0);
  EXPECT_EQ(e.text(), std::string("m (") + std::strerror(ECONNREFUSED) + ")");
}

// Code 0 has no text. 10061 is only a plain number on this system, so it is unknown. The text must
// carry no trailing line feed.
TEST(CExceptionTest, ErrorText) {
  EXPECT_EQ(CException::errorText(0), "");
  EXPECT_EQ(CException::errorText(ECONNRESET), std::strerror(ECONNRESET));
  EXPECT_EQ(CException::errorText(10061), "Unknown error code 10061");
  const std::string text = CException::errorText(EPIPE);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(CExceptionTest, CopyIsNotReportedButOtherwiseEqual) {
  struct Handler : tern::CExceptionHandler {
    int calls = 0;
    std::string seen;
    void handle(Pointer exception) override {
      ++calls;
      seen = exception->text();
    }
  } handler;

  int anchor = 0;
  CException e = withTexts("Cannot %1.", "why", 5);
  e.setClassName("static");
  e.setFile("f");
  e.setLine(12);
  e.setModule("security");
  e.setFunction("CBlowfish::init");
  e.setSeverity(4);
  e.setObject(&anchor);

  // A null handler is ignored and does not mark the exception reported. The second report to a
  // real handler is skipped because the first one set the flag.
  e.report(nullptr);
  EXPECT_FALSE(e.reported());
  e.report(&handler);
  e.report(&handler);
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.seen, "Cannot x. (why)");
  EXPECT_TRUE(e.reported());

  CException copy(e);
  EXPECT_FALSE(copy.reported());
  // The location joins class name, file and line with ", ".
  EXPECT_EQ(copy.location(), "static, f, 12");
  EXPECT_EQ(copy.module(), "security");
  EXPECT_EQ(copy.function(), "CBlowfish::init");
  EXPECT_EQ(copy.errorCode(), 5);
  EXPECT_EQ(copy.severity(), 4);
  EXPECT_EQ(copy.time(), e.time());
  EXPECT_EQ(copy.object(), &anchor);
  EXPECT_EQ(copy.text(), e.text());

  // clone hands back an owned object, which the unique_ptr deletes, and like a copy it starts
  // unreported.
  std::unique_ptr<CException> clone(e.clone());
  EXPECT_FALSE(clone->reported());
  EXPECT_EQ(clone->text(), e.text());
}

// Only the locale "de_DE" changes a format, wrapping it in angle brackets. Both the message and
// the thrower's reason are translated, and the filled argument lands inside: "M%1" becomes "<Mx>".
TEST(CExceptionTest, TextTranslatesThroughAStore) {
  struct Upper : tern::CMessageStore {
    void translate(CMessage& message, const std::string& locale) const override {
      if (locale == "de_DE")
        message.setFormat("<" + message.format() + ">");
    }
  } store;
  CException given = withTexts("M%1", "R", 0);
  EXPECT_EQ(given.text(&store, "de_DE"), "<Mx> (<R>)");
  EXPECT_EQ(given.text(&store, "en_US"), "Mx (R)");
  // A reason that came from the system stays as the system said it.
  CException system = withTexts("M%1", nullptr, ECONNREFUSED);
  EXPECT_EQ(system.text(&store, "de_DE"),
            std::string("<Mx> (") + std::strerror(ECONNREFUSED) + ")");
}

// The bits read from the rows are info 1, warning 2, error 4, and debug 8 (see SeverityNames),
// with audit and verbose sharing 16 and 32. For example, "error,warning,info" gives 4+2+1 = 7.
// Blanks around names are trimmed, a trailing comma is accepted, and "all" or "*" sets every bit.
TEST(CExceptionTest, SeverityMask) {
  struct Row {
    const char* names;
    uint32_t mask;
  } rows[] = {
      {"", 0},
      {" info , warning ", 3},
      {"error,", 4},
      {"all", 0xFFFFFFFFu},
      {"info,*", 0xFFFFFFFFu},
      {"audit,debug,verbose", 56},
      {"error,warning,info", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    EXPECT_EQ(CException::severityMask(row.names), row.mask);
  }
}

// Names are case sensitive. An empty token at the start or between commas is refused, and a
// semicolon is no separator. The token quoted in the text is trimmed of blanks.
TEST(CExceptionTest, SeverityMaskRefusesUnknownNames) {
  struct Row {
    const char* names;
    const char* token;
  } rows[] = {
      {"Error", "Error"},           {"info,,debug", ""},         {",info", ""},
      {"info;debug", "info;debug"}, {"  bogus  ,info", "bogus"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    CException e = thrownBy([&] { CException::severityMask(row.names); });
    EXPECT_EQ(e.text(),
              std::string("Cannot parse severity mask '") + row.token + "'. (Invalid value.)");
    EXPECT_EQ(e.function(), "CException::severityMask");
    EXPECT_EQ(e.className(), "static");
  }
}

// Names come out in a fixed order, not by bit value. A bit outside the six known names, such as
// 64, adds nothing.
TEST(CExceptionTest, SeverityNames) {
  EXPECT_EQ(CException::severityNames(0), "");
  EXPECT_EQ(CException::severityNames(0x3F), "error,warning,info,audit,debug,verbose");
  EXPECT_EQ(CException::severityNames(9), "info,debug");
  EXPECT_EQ(CException::severityNames(64), "");
}

// A thrower with methods of both constnesses, to see what a throw site records.
struct Thrower {
  // Non-const, so the recorded class is the plain pointer type of `this`, and the severity
  // defaults to error (4).
  [[noreturn]] void fail(int code) {
    TERN_THROW_SITE("security", "Thrower::fail").message("Cannot %1.", "go").code(code).raise();
  }
  // A const method records the class as a pointer to const.
  [[noreturn]] void failWithReason() const {
    TERN_THROW_SITE("rconsole_base", "Thrower::failWithReason")
        .message("Cannot %1.", "go")
        .reason("Because %1.", 7)
        .code(EPIPE)
        .raise();
  }
};

TEST(CThrowSiteTest, FillsEveryField) {
  Thrower thrower;
  // Caught by reference: the thrown object itself must not be marked reported.
  try {
    thrower.fail(0);
  } catch (CException& e) {
    EXPECT_EQ(e.className(), "(anonymous namespace)::Thrower*");
    EXPECT_EQ(e.file(), "tests/standard/CExceptionTest.cpp");
    EXPECT_GT(e.line(), 0);
    EXPECT_EQ(e.module(), "security");
    EXPECT_EQ(e.message().module(), "security");
    EXPECT_EQ(e.function(), "Thrower::fail");
    EXPECT_EQ(e.severity(), 4);
    EXPECT_EQ(e.object(), &thrower);
    EXPECT_FALSE(e.reported());
    EXPECT_EQ(e.text(), "Cannot go.");
  }

  // thrownBy returns a copy of what was thrown.
  CException withReason = thrownBy([&] { thrower.failWithReason(); });
  EXPECT_EQ(withReason.className(), "(anonymous namespace)::Thrower const*");
  EXPECT_EQ(withReason.reason().module(), "rconsole_base");
  EXPECT_EQ(withReason.errorCode(), EPIPE);
  // The thrower's reason wins over the system text of the code.
  EXPECT_EQ(withReason.text(), "Cannot go. (Because 7.)");
}

} // namespace
