//===- CTimeTTest.cpp - A point in time or a span of time in seconds ------===//
#include "standard/CTimeT.h"

#include "standard/CException.h"
#include "standard/CStringMap.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

using tern::CException;
using tern::CStringMap;
using tern::CTimeT;
using tern::test::thrownBy;

namespace {

// The extreme counts, used to reach the points where arithmetic wraps and where a count has no
// calendar date at all.
const int64_t kMax = std::numeric_limits<int64_t>::max();
const int64_t kMin = std::numeric_limits<int64_t>::min();

// Zones given as POSIX rules, so that no time-zone database is needed: one
// without daylight saving, one each side of the equator with it, and one
// whose offset is not a whole number of hours.
const char* const kZones[] = {
    "UTC0",
    "EST5EDT,M3.2.0,M11.1.0",
    "NZST-12NZDT,M9.5.0,M4.1.0/3",
    "IST-5:30",
};

// Every test runs in a zone of its own choosing and gives the machine's zone
// back afterwards.
class CTimeTTest : public ::testing::Test {
protected:
  // The machine's zone is saved before it is changed so that TearDown can put it back; the default
  // zone has daylight saving, so a test that picks no zone still runs against a zone with daylight
  // saving.
  void SetUp() override {
    // The text is copied into savedZone_ straight away, because a later setenv may overwrite the
    // storage that getenv pointed at.
    const char* tz = std::getenv("TZ");
    // Whether TZ was set is kept apart from its text, because an unset TZ and an empty TZ are
    // different settings and are restored in different ways.
    hadZone_ = tz != nullptr;
    if (hadZone_)
      savedZone_ = tz;
    useZone("EST5EDT,M3.2.0,M11.1.0");
  }
  // Restores TZ exactly as SetUp found it: the saved text if there was one, otherwise no TZ at
  // all.
  void TearDown() override {
    if (hadZone_)
      setenv("TZ", savedZone_.c_str(), 1);
    else
      unsetenv("TZ");
    // Without tzset the C library could keep the test's zone cached after TZ has changed.
    tzset();
  }
  // Overwrites TZ (the third argument is 1) and calls tzset so that the next local-time conversion
  // already uses the new rule.
  static void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

private:
  // Set only by SetUp; when it is false, savedZone_ is ignored.
  bool hadZone_ = false;
  std::string savedZone_;
};

} // namespace

// CTimeT arithmetic behaves like signed 64-bit arithmetic on the count. Each operator is checked
// with a CTimeT operand and with a plain int64_t operand.
TEST_F(CTimeTTest, ArithmeticWorksOnThePlainCount) {
  const CTimeT seven(7);
  const CTimeT two(2);
  EXPECT_EQ((seven + two).seconds(), 9);
  EXPECT_EQ((seven + int64_t{-10}).seconds(), -3);
  EXPECT_EQ((seven - two).seconds(), 5);
  EXPECT_EQ((seven - int64_t{9}).seconds(), -2);
  EXPECT_EQ((seven * two).seconds(), 14);
  EXPECT_EQ((seven * int64_t{-3}).seconds(), -21);
  EXPECT_EQ((seven / two).seconds(), 3);
  // -7 / 2 is -3.5, and the result is -3 rather than -4.
  EXPECT_EQ((-seven / two).seconds(), -3); // truncated towards zero
  EXPECT_EQ((seven / int64_t{-2}).seconds(), -3);
  EXPECT_EQ((-seven).seconds(), -7);

  // The infinite value is an ordinary count here.
  EXPECT_EQ((CTimeT(CTimeT::infinite()) + int64_t{1}).seconds(), 0);
  // Adding 1 to the infinite value gives 0, so its count is -1, and it compares below zero like
  // any other negative count.
  EXPECT_TRUE(CTimeT(CTimeT::infinite()) < int64_t{0});

  // Overflow wraps around rather than being undefined.
  EXPECT_EQ((CTimeT(kMax) + int64_t{1}).seconds(), kMin);
  // kMin - 1 wraps to kMax, which mirrors the kMax + 1 case above.
  EXPECT_EQ((CTimeT(kMin) - int64_t{1}).seconds(), kMax);
  // +2^63 cannot be held, so negating kMin wraps back to kMin.
  EXPECT_EQ((-CTimeT(kMin)).seconds(), kMin);
  // The quotient would be +2^63, so it wraps to kMin instead of trapping.
  EXPECT_EQ((CTimeT(kMin) / int64_t{-1}).seconds(), kMin);
  // kMax * 2 is 2^64 - 2, and modulo 2^64 that is -2.
  EXPECT_EQ((CTimeT(kMax) * int64_t{2}).seconds(), -2);
}

// Compound assignment and prefix steps must return the object itself, and this is checked by
// comparing addresses; postfix steps must return the value from before the step.
TEST_F(CTimeTTest, CompoundAssignmentAndSteps) {
  CTimeT t(10);
  CTimeT& self = (t += CTimeT(5));
  EXPECT_EQ(&self, &t);
  EXPECT_EQ(t.seconds(), 15);
  EXPECT_EQ(&(t -= int64_t{20}), &t);
  EXPECT_EQ(t.seconds(), -5);

  // A plain count can be assigned directly without building a CTimeT first.
  t = int64_t{10};
  const CTimeT before = t++;
  EXPECT_EQ(before.seconds(), 10);
  EXPECT_EQ(t.seconds(), 11);
  CTimeT& stepped = ++t;
  EXPECT_EQ(&stepped, &t);
  EXPECT_EQ(t.seconds(), 12);
  // The postfix form yields 12 and leaves 11 behind.
  EXPECT_EQ((t--).seconds(), 12);
  EXPECT_EQ(t.seconds(), 11);
  EXPECT_EQ((--t).seconds(), 10);

  t.set(42);
  EXPECT_EQ(t.seconds(), 42);
  t = CTimeT(7);
  EXPECT_EQ(t.seconds(), 7);
}

// Each comparison, against another CTimeT and against a plain count, must agree with signed
// int64_t comparison. The rows {kMin, kMax} and {1, -1} would come out reversed under an unsigned
// comparison.
TEST_F(CTimeTTest, ComparesCountsAsSigned) {
  struct Row {
    int64_t a, b;
  } rows[] = {{-1, 0}, {0, 1}, {kMin, kMax}, {5, 5}, {1, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + " vs " + std::to_string(row.b));
    const CTimeT a(row.a), b(row.b);
    EXPECT_EQ(a == b, row.a == row.b);
    EXPECT_EQ(a != b, row.a != row.b);
    EXPECT_EQ(a < b, row.a < row.b);
    EXPECT_EQ(a <= b, row.a <= row.b);
    EXPECT_EQ(a > b, row.a > row.b);
    EXPECT_EQ(a >= b, row.a >= row.b);
    EXPECT_EQ(a == row.b, row.a == row.b);
    EXPECT_EQ(a != row.b, row.a != row.b);
    EXPECT_EQ(a < row.b, row.a < row.b);
    EXPECT_EQ(a <= row.b, row.a <= row.b);
    EXPECT_EQ(a > row.b, row.a > row.b);
    EXPECT_EQ(a >= row.b, row.a >= row.b);
  }
}

// Division by zero throws instead of trapping. A default-constructed CTimeT also counts as zero,
// so its count is 0.
TEST_F(CTimeTTest, DivisionByZeroThrows) {
  const CTimeT t(5);
  // The quotient is thrown away; only the exception matters.
  CException e = thrownBy([&] { t / int64_t{0}; });
  EXPECT_EQ(e.text(), "Cannot divide time value. (Division by zero.)");
  EXPECT_EQ(e.function(), "CTimeT::operator/");
  EXPECT_EQ(thrownBy([&] { t / CTimeT(); }).text(),
            "Cannot divide time value. (Division by zero.)");
}

// now() and setNow() are bracketed by two calls to std::time, so each must land inside that
// window. setNow() is called after now(), so it cannot give an earlier count.
TEST_F(CTimeTTest, NowIsTheCurrentTime) {
  const int64_t before = std::time(nullptr);
  const CTimeT now = CTimeT::now();
  CTimeT t;
  const int64_t set = t.setNow();
  const int64_t after = std::time(nullptr);
  EXPECT_GE(now.seconds(), before);
  EXPECT_LE(now.seconds(), after);
  // setNow returns the very count that it stores.
  EXPECT_EQ(set, t.seconds());
  EXPECT_GE(set, now.seconds());
  EXPECT_LE(set, after);
}

// gmtime must fill the same UTC fields whatever TZ is set to, so every row is run under all four
// zones. tm_year counts from 1900, so 70 is 1970 and 1100 is 3000. In the leap-day row, 3723 s is
// 1 h 2 min 3 s, and 29 February is day 59 of the year counting from 0 (31 days of January plus
// 28).
TEST_F(CTimeTTest, GmtimeGivesTheUtcFields) {
  struct Row {
    int64_t count;
    int year, mon, mday, hour, min, sec, wday, yday;
  } rows[] = {
      {0, 70, 0, 1, 0, 0, 0, 4, 0},
      {-1, 69, 11, 31, 23, 59, 59, 3, 364},
      {951782400 + 3723, 100, 1, 29, 1, 2, 3, 2, 59}, // a leap day
      {32503680000, 1100, 0, 1, 0, 0, 0, 3, 0},       // year 3000
  };
  // The zone changes in the outer loop, and every row must give the same fields under each zone.
  for (const char* zone : kZones) {
    useZone(zone);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(row.count));
      struct tm f;
      CTimeT(row.count).gmtime(f);
      EXPECT_EQ(f.tm_year, row.year);
      EXPECT_EQ(f.tm_mon, row.mon);
      EXPECT_EQ(f.tm_mday, row.mday);
      EXPECT_EQ(f.tm_hour, row.hour);
      EXPECT_EQ(f.tm_min, row.min);
      EXPECT_EQ(f.tm_sec, row.sec);
      EXPECT_EQ(f.tm_wday, row.wday);
      EXPECT_EQ(f.tm_yday, row.yday);
      // A UTC breakdown never reports daylight saving.
      EXPECT_EQ(f.tm_isdst, 0);
    }
  }
}

// dateUTC and date(false) must give the same fixed-width text, with the day of the month padded to
// two digits, under every zone. The rows reach past 2147483647, the largest 32-bit count, to check
// that the full 64-bit count is used.
TEST_F(CTimeTTest, DateTextInUtc) {
  struct Row {
    int64_t count;
    const char* text;
  } rows[] = {
      // clang-format off
      {0, "Thu Jan 01 00:00:00 1970"},
      {-1, "Wed Dec 31 23:59:59 1969"},
      {951782400, "Tue Feb 29 00:00:00 2000"},
      {2147483647, "Tue Jan 19 03:14:07 2038"},
      {4102444800, "Fri Jan 01 00:00:00 2100"},
      {32503680000, "Wed Jan 01 00:00:00 3000"},
      // clang-format on
  };
  for (const char* zone : kZones) {
    useZone(zone);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(zone) + " " + row.text);
      const CTimeT t(row.count);
      EXPECT_EQ(t.dateUTC(), row.text);
      EXPECT_EQ(t.date(false), row.text);
    }
  }
}

// Local texts for one instant in several zones. EST is 5 h behind UTC, so count 0 is 19:00 on the
// previous day; 1593561600 is midnight UTC on 1 July 2020, which is 20:00 under EDT (-4) and 12:00
// under NZST (+12); on 1 January New Zealand is on daylight time (+13).
TEST_F(CTimeTTest, DateTextInLocalTime) {
  struct Row {
    const char* zone;
    int64_t count;
    const char* text;
  } rows[] = {
      {"EST5EDT,M3.2.0,M11.1.0", 0, "Wed Dec 31 19:00:00 1969"},
      {"EST5EDT,M3.2.0,M11.1.0", 1593561600, "Tue Jun 30 20:00:00 2020"}, // daylight saving
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1593561600, "Wed Jul 01 12:00:00 2020"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1577836800, "Wed Jan 01 13:00:00 2020"},
      {"IST-5:30", 0, "Thu Jan 01 05:30:00 1970"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + row.text);
    // Each row sets its own zone before the CTimeT is read, because local conversion uses whatever
    // TZ holds at the moment of the call.
    useZone(row.zone);
    const CTimeT t(row.count);
    EXPECT_EQ(t.dateLocal(), row.text);
    EXPECT_EQ(t.date(true), row.text);
  }
}

// Counts too large or too small for a calendar date throw a CException with no error code. The
// class name carries "const*" because these are const members, and object() holds the address of
// the CTimeT. On failure the output arguments keep their earlier contents.
TEST_F(CTimeTTest, CountsWithoutCalendarTimeThrow) {
  const CTimeT t(kMax);
  CException e = thrownBy([&] { t.dateUTC(); });
  EXPECT_EQ(e.text(), "Cannot display time string. (Invalid time.)");
  EXPECT_EQ(e.function(), "CTimeT::dateUTC");
  EXPECT_EQ(e.className(), "tern::CTimeT const*");
  EXPECT_EQ(e.object(), &t);
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.module(), "standard");

  e = thrownBy([&] { t.dateLocal(); });
  EXPECT_EQ(e.text(), "Cannot display time string. (Invalid time.)");
  EXPECT_EQ(e.function(), "CTimeT::dateLocal");
  EXPECT_EQ(e.className(), "tern::CTimeT const*");

  struct tm record;
  // A sentinel value, so that the check below can see whether gmtime wrote to the record before it
  // threw.
  record.tm_year = 12345;
  e = thrownBy([&] { t.gmtime(record); });
  EXPECT_EQ(e.text(), "Cannot process gmtime. (Invalid time.)");
  EXPECT_EQ(e.function(), "CTimeT::gmtime");
  EXPECT_EQ(e.className(), "tern::CTimeT const*");
  EXPECT_EQ(record.tm_year, 12345); // untouched

  CStringMap fields;
  fields.set("day", "kept");
  EXPECT_EQ(thrownBy([&] { CTimeT(kMin).dateFieldsUTC(fields); }).text(),
            "Cannot display time string. (Invalid time.)");
  // The fields map is only written after the count has converted, so the old entry survives.
  EXPECT_EQ(fields.get("day"), "kept");
}

// _formattedTime accepts output of up to 255 characters; anything longer gives an empty text
// rather than a cut-off one. 251 x's plus a four-digit year is exactly 255, while 252 plus 4 is
// 256, one character too many.
TEST_F(CTimeTTest, FormattedTime) {
  CTimeT t;
  struct tm epoch;
  // The UTC breakdown of count 0 is the record that every call below formats.
  CTimeT().gmtime(epoch);
  EXPECT_EQ(t._formattedTime("%Y-%m-%d", &epoch), "1970-01-01");
  EXPECT_EQ(t._formattedTime("", &epoch), "");
  EXPECT_EQ(t._formattedTime(std::string(255, 'x').c_str(), &epoch), std::string(255, 'x'));
  EXPECT_EQ(t._formattedTime(std::string(256, 'x').c_str(), &epoch), ""); // does not fit
  EXPECT_EQ(t._formattedTime((std::string(251, 'x') + "%Y").c_str(), &epoch),
            std::string(251, 'x') + "1970");
  EXPECT_EQ(t._formattedTime((std::string(252, 'x') + "%Y").c_str(), &epoch), "");

  // 3661 s is 1 h 1 min 1 s, so UTC shows 01:01:01, and IST (+5:30) shows 06:31:01.
  EXPECT_EQ(CTimeT(3661).formattedUTC("%H:%M:%S"), "01:01:01");
  useZone("IST-5:30");
  EXPECT_EQ(CTimeT(3661).formattedLocal("%H:%M:%S"), "06:31:01");
}

// A null format is reported before a null record, so passing both gives the format error.
// _formattedTime is not const, so its class name has no "const".
TEST_F(CTimeTTest, FormattedTimeFailures) {
  CTimeT t;
  struct tm epoch;
  t.gmtime(epoch);
  // The format is checked first.
  CException e = thrownBy([&] { t._formattedTime(nullptr, nullptr); });
  EXPECT_EQ(e.text(), "Cannot format time string. (Invalid format specifier.)");
  EXPECT_EQ(e.function(), "CTimeT::_formattedTime");
  EXPECT_EQ(e.className(), "tern::CTimeT*");
  EXPECT_EQ(e.object(), &t);
  EXPECT_EQ(thrownBy([&] { t._formattedTime(nullptr, &epoch); }).text(),
            "Cannot format time string. (Invalid format specifier.)");
  EXPECT_EQ(thrownBy([&] { t._formattedTime("%Y", nullptr); }).text(),
            "Cannot format time string. (Invalid time.)");

  // A count without calendar time reaches the formatter as an absent record.
  CTimeT huge(kMax);
  // formattedUTC and formattedLocal pass the result of a failed conversion to _formattedTime, so a
  // huge count surfaces as the formatter's invalid-time error and not as the error that dateUTC
  // gives.
  EXPECT_EQ(thrownBy([&] { huge.formattedUTC("%Y"); }).text(),
            "Cannot format time string. (Invalid time.)");
  EXPECT_EQ(thrownBy([&] { huge.formattedLocal("%Y"); }).text(),
            "Cannot format time string. (Invalid time.)");
}

// Parses UTC date texts. The optional day name is skipped and the time defaults to midnight. A
// time needs all three fields; text after the year or after a third ':' is ignored, and
// out-of-range days are normalised. Every row starts from a nonzero count and failures expect 0,
// so a failed parse sets the count to 0 rather than leaving it. Rows are run under all zones
// because local gaps and repeated hours must not affect UTC parsing.
TEST_F(CTimeTTest, ReadsUtcDateTexts) {
  struct Row {
    std::string text;
    bool ok;
    int64_t count;
  } rows[] = {
      {"Thu Jan 01 00:00:00 1970", true, 0},
      {"jan 1 1970", true, 0}, // no day name, no time, any case
      {"THU JAN 01 00:00:01 1970", true, 1},
      {"  Thu   Jan  1 00:00:02 1970", true, 2}, // a blank-padded day
      {"Wed Dec 31 23:59:59 1969", true, -1},
      {"Tue Feb 29 00:00:00 2000", true, 951782400},
      {"Jan 1 12:30:15:99 1970", true, 45015},   // after the third ':' ignored
      {"Jan 1 00:00:00 1970 and more", true, 0}, // after the year ignored
      {"Jan 1 1:2:3 1970", true, 3723},
      {"Jan 1 ::7 1970", true, 7},
      {"Feb 30 2001", true, 983491200},               // normalised to March 2
      {"Sun Mar 08 02:30:00 2020", true, 1583634600}, // a local daylight-saving gap
      {"Sun Nov 01 01:30:00 2020", true, 1604194200}, // a repeated local hour
      {"Wed Jan 01 00:00:00 3000", true, 32503680000},
      {"Jan 1 12:30 1970", false, 0}, // the time lacks its seconds
      {"Jan 1 12: 1970", false, 0},
      {"Jan 1 12:30: 1970", false, 0}, // an empty last field is a missing one
      {"Foo Jan 1 1970", false, 0},
      {"Thu Mon 1 1970", false, 0}, // only one day name is skipped
      {"January 1 1970", false, 0}, // whole tokens only
      {"", false, 0},
      {"   ", false, 0},
      {"Thu", false, 0},
      {"Jan", false, 0},
      {"Jan 1", false, 0},
      {"Jan 1 00:00:00", false, 0},
      {"Jan 1 99999999999", false, 0}, // a year beyond any calendar
  };
  // Each zone is tried so that the result is shown to depend only on the text.
  for (const char* zone : kZones) {
    useZone(zone);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(zone) + " \"" + row.text + "\"");
      CTimeT t(12345);
      EXPECT_EQ(t.fromDateUTC(row.text), row.ok);
      EXPECT_EQ(t.seconds(), row.count);
      CTimeT u(777);
      // fromDate(false, ...) must agree with fromDateUTC on success and on failure alike.
      EXPECT_EQ(u.fromDate(false, row.text), row.ok);
      EXPECT_EQ(u.seconds(), row.count);
    }
  }
}

// Local date texts are read against the current TZ. Midnight on 1 January 1970 under EST is 5 h
// after UTC midnight, which gives 18000. 12:00 on 1 July under EDT is 16:00 UTC, which is
// 1593561600 + 57600 = 1593619200.
TEST_F(CTimeTTest, ReadsLocalDateTexts) {
  struct Row {
    const char* zone;
    const char* text;
    bool ok;
    int64_t count;
  } rows[] = {
      {"EST5EDT,M3.2.0,M11.1.0", "Jan 1 1970", true, 18000},
      {"EST5EDT,M3.2.0,M11.1.0", "Wed Jan 15 12:00:00 2020", true, 1579107600},
      {"EST5EDT,M3.2.0,M11.1.0", "Wed Jul 01 12:00:00 2020", true, 1593619200},
      {"IST-5:30", "Thu Jan 01 05:30:00 1970", true, 0},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", "Wed Jan 01 13:00:00 2020", true, 1577836800},
      {"EST5EDT,M3.2.0,M11.1.0", "Jan 1 12:30 1970", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + row.text);
    useZone(row.zone);
    // A nonzero starting count, so that the failing row shows it is reset to 0.
    CTimeT t(99);
    EXPECT_EQ(t.fromDateLocal(row.text), row.ok);
    EXPECT_EQ(t.seconds(), row.count);
    CTimeT u(99);
    EXPECT_EQ(u.fromDate(true, row.text), row.ok);
    EXPECT_EQ(u.seconds(), row.count);
  }
}

// Writing a count as text and reading it back must give the same count, for UTC and for local text
// under each zone. The counts include both sides of 1970, a leap day and the 32-bit limit.
TEST_F(CTimeTTest, DateTextsReadBackToTheSameCount) {
  // Local round trips avoid the hour that repeats when daylight saving
  // ends: its text names two counts.
  const int64_t counts[] = {0,          1,          -1,         86399,     951782400,
                            1583634600, 1593561600, 2147483647, 4102444800};
  for (const char* zone : kZones) {
    useZone(zone);
    for (int64_t count : counts) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(count));
      const CTimeT t(count);
      CTimeT back;
      EXPECT_TRUE(back.fromDateUTC(t.dateUTC()));
      EXPECT_EQ(back.seconds(), count);
      EXPECT_TRUE(back.fromDateLocal(t.dateLocal()));
      EXPECT_EQ(back.seconds(), count);
    }
  }
}

// Splitting a date into fields replaces the whole map: a stale key is gone and exactly five keys
// remain. _splitDate cuts on runs of white space and keeps each field as written, so "3" stays
// unpadded; extra words are dropped, and a short text fills the missing fields with its last one.
TEST_F(CTimeTTest, SplitsTheDateText) {
  CStringMap fields;
  fields.set("stale", "x");
  CTimeT().dateFieldsUTC(fields);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields.get(CTimeT::dayKey()), "Thu");
  EXPECT_EQ(fields.get(CTimeT::monthKey()), "Jan");
  EXPECT_EQ(fields.get(CTimeT::dateKey()), "01");
  EXPECT_EQ(fields.get(CTimeT::timeKey()), "00:00:00");
  EXPECT_EQ(fields.get(CTimeT::yearKey()), "1970");

  // The local form splits the IST text for count 0, so the time becomes 05:30:00.
  useZone("IST-5:30");
  CTimeT().dateFieldsLocal(fields);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields.get("time"), "05:30:00");

  struct Row {
    const char* text;
    const char* day;
    const char* month;
    const char* date;
    const char* time;
    const char* year;
  } rows[] = {
      {"  Mon   Feb  3 04:05:06 2007  extra", "Mon", "Feb", "3", "04:05:06", "2007"},
      {"Jan 01", "Jan", "01", "01", "01", "01"}, // a short text repeats its last field
      {"", "", "", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // _splitDate is called directly on raw texts to reach the short and empty cases.
    CTimeT()._splitDate(row.text, fields);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields.get("day"), row.day);
    EXPECT_EQ(fields.get("month"), row.month);
    EXPECT_EQ(fields.get("date"), row.date);
    EXPECT_EQ(fields.get("time"), row.time);
    EXPECT_EQ(fields.get("year"), row.year);
  }
}

// A duration is written as hours, minutes and seconds without padding; hours are not folded into
// days, and -1 prints as the infinite value. A negative count gives every field a negative sign
// after truncated division. For example, -2147483648 is -596523 h with -848 s left over, which is
// -14 min and -8 s.
TEST_F(CTimeTTest, WritesDurations) {
  struct Row {
    int64_t count;
    const char* text;
  } rows[] = {
      {0, "0:0:0"},
      {-1, "infinite"},
      {59, "0:0:59"},
      {3661, "1:1:1"},
      {90061, "25:1:1"}, // hours are not split into days
      {-61, "0:-1:-1"},
      {-3661, "-1:-1:-1"},
      {2147483647, "596523:14:7"},
      {-2147483647 - 1, "-596523:-14:-8"},
      // Beyond 32 bits the whole count is written.
      {4294967295, "1193046:28:15"},
      {4294967296, "1193046:28:16"},
  };
  // Each row runs on its own, with its count shown in the failure trace.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    EXPECT_EQ(CTimeT(row.count).durationString(), row.text);
  }
}

// Fields are read from the right as seconds, minutes, hours, days (86400), 30-day months (2592000)
// and 365-day years (31536000). Each field carries its own sign, so "-1:30" is -60 + 30 = -30.
// Leading space is skipped and reading stops at the first non-digit. Each field must fit in 32
// bits, the total need not, and a failure leaves the sum built so far.
TEST_F(CTimeTTest, ReadsDurations) {
  struct Row {
    std::string text;
    bool ok;
    int64_t count;
  } rows[] = {
      {"INFINITY", true, -1},
      {"Infinite", true, -1},
      {"-1", true, -1}, // the infinite value too
      {"1:30", true, 90},
      {"90", true, 90},
      {"1::5", true, 3605}, // an empty field counts 0
      {"1:", true, 60},
      {":5", true, 5},
      {"2:0:0:0:0", true, int64_t{2} * 2592000},
      {"1:0:0:0:0:0", true, 31536000},
      {"1:0:0:0:0:0:7", true, 7}, // a seventh field is ignored
      {"1:2:3:4:5:6", true, 31536000 + 2 * 2592000 + 3 * 86400 + 4 * 3600 + 5 * 60 + 6},
      {"-1:30", true, -30},
      {" 7", true, 7},
      {"5x", true, 5},
      {"abc", true, 0},
      {"infinite ", true, 0}, // not the name, and no digits
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"100:0:0:0:0:0", true, 3153600000}, // more than 32 bits, kept exact
      {"", false, 0},
      {"2147483648:5", false, 5}, // the seconds were added before the overflow
      {"99999999999999999999", false, 0},
      {"1:-2147483649:0", false, 0},
  };
  // Every row starts from 4242, so a row that expects 0 shows that the count is overwritten even
  // when nothing was read.
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    CTimeT t(4242);
    EXPECT_EQ(t.fromDuration(row.text), row.ok);
    EXPECT_EQ(t.seconds(), row.count);
  }
}

// Every text that durationString writes, including "infinite" for -1 and the 32-bit extremes, must
// read back to its count.
TEST_F(CTimeTTest, DurationTextsReadBack) {
  const int64_t counts[] = {0, 59, 3661, 90061, -61, -3661, 2147483647, -2147483647 - 1, -1};
  for (int64_t count : counts) {
    SCOPED_TRACE(count);
    CTimeT back(5);
    EXPECT_TRUE(back.fromDuration(CTimeT(count).durationString()));
    EXPECT_EQ(back.seconds(), count);
  }
}
