//===- CNumberConversionTest.cpp - Validating text <-> number conversion --===//
#include "standard/CNumberConversion.h"

#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>

using tern::CException;
using tern::CNumberConversion;
using tern::CNumberConversionException;
using tern::test::thrownBy;

namespace {

// Every text-to-integer conversion by name, its result printed in decimal so
// that one table can hold rows of all widths.
using Reader = std::function<std::string(const std::string&, int)>;

// Takes the conversion as a non-type template argument and prints its result in decimal.
// std::to_string promotes 8-bit results to int, so they print as numbers, not characters.
template <auto read>
std::string decimal(const std::string& text, int radix) {
  return std::to_string(read(text, radix));
}

using Entry = std::pair<const std::string, Reader>;
// Pairs the stringized function name with its wrapper. The map key is the same name the
// expected-function texts use.
#define READER(fn) Entry(#fn, decimal<CNumberConversion::fn>)

// The map is a static local, built once on the first call.
const std::map<std::string, Reader>& readers() {
  static const std::map<std::string, Reader> all = {
      READER(toUInt64), READER(toInt64), READER(toUInt32), READER(toInt32), READER(toUInt16),
      READER(toInt16),  READER(toUInt8), READER(toInt8),   READER(toULong), READER(toLong),
      READER(toUInt),   READER(toInt),   READER(toUShort), READER(toShort),
  };
  return all;
}

#undef READER

// at() throws std::out_of_range for an unknown name, so a misspelt row fails loudly instead of
// reading nothing.
std::string read(const std::string& function, const std::string& text, int radix) {
  return readers().at(function)(text, radix);
}

// The call a row stands for, as the trace of a failing row shows it.
std::string callText(const std::string& function, const std::string& text, int radix) {
  return function + "(\"" + text + "\", " + std::to_string(radix) + ")";
}

// Gets the system's text for ERANGE through CException::errorText, so the expected messages follow
// the platform's wording.
std::string rangeText() { return CException::errorText(ERANGE); }

} // namespace

// Leading blanks and a sign are skipped. Radix 0 reads a 0x prefix as hex and a leading 0 as octal
// ("010" gives 8), while radix 10 reads "010" as 10. Each width is checked at its extremes.
TEST(CNumberConversionTest, ReadsIntegersWithinTheirRanges) {
  struct Row {
    const char* function;
    std::string text;
    int radix;
    const char* expected;
  } rows[] = {
      {"toUInt64", " 42", 10, "42"}, // leading white space is skipped
      {"toUInt64", "\t42", 10, "42"},
      {"toUInt64", "+42", 10, "42"},
      {"toUInt64", "0x1F", 0, "31"},
      {"toUInt64", "0x1F", 16, "31"},
      {"toUInt64", "1f", 16, "31"},
      {"toUInt64", "010", 0, "8"},
      {"toUInt64", "010", 10, "10"},
      {"toUInt64", "zZ", 36, "1295"},
      {"toUInt64", "101", 2, "5"},
      {"toUInt64", "18446744073709551615", 10, "18446744073709551615"},
      {"toUInt64", std::string("42\0junk", 7), 10, "42"}, // reading ends at the zero byte
      {"toInt64", "-9223372036854775808", 10, "-9223372036854775808"},
      {"toInt64", "9223372036854775807", 10, "9223372036854775807"},
      {"toInt64", " -0x10", 0, "-16"},
      {"toUInt32", "4294967295", 10, "4294967295"},
      {"toInt32", "-2147483648", 10, "-2147483648"},
      {"toInt32", "2147483647", 10, "2147483647"},
      {"toUInt16", "65535", 10, "65535"},
      {"toInt16", "-32768", 10, "-32768"},
      {"toInt16", "32767", 10, "32767"},
      {"toUInt8", "255", 10, "255"},
      {"toUInt8", "0xff", 0, "255"},
      {"toInt8", "-128", 10, "-128"},
      {"toInt8", "127", 10, "127"},
      {"toULong", "4294967295", 10, "4294967295"},
      {"toLong", "-2147483648", 10, "-2147483648"},
      {"toUInt", "4294967295", 10, "4294967295"},
      {"toInt", "-2147483648", 10, "-2147483648"},
      {"toUShort", "65535", 10, "65535"},
      {"toShort", "-32768", 10, "-32768"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(callText(row.function, row.text, row.radix));
    EXPECT_EQ(read(row.function, row.text, row.radix), row.expected);
  }
}

TEST(CNumberConversionTest, EmptyTextReadsAsZeroForEveryIntegerConversion) {
  for (const auto& entry : readers()) {
    SCOPED_TRACE(entry.first);
    EXPECT_EQ(entry.second("", 10), "0");
    EXPECT_EQ(entry.second("", 0), "0");
  }
}

// Parse and radix failures of narrower readers are reported under toUInt64 or toInt64. Range
// failures name the narrower function itself: for example, toInt16("7", 37) reports toInt64 with
// EINVAL, while toInt16("-32769") reports toInt16.
TEST(CNumberConversionTest, RefusesTextsWithTheSpecifiedTexts) {
  struct Row {
    const char* function;
    std::string text;
    int radix;
    std::string expectedText;
    const char* expectedFunction;
    int expectedCode;
  } rows[] = {
      // A '-' anywhere is refused by the unsigned readings before reading.
      {"toUInt64", "4-2", 10,
       "Cannot deserialize number from text. (Invalid format '4-2' appears signed.)",
       "CNumberConversion::toUInt64", 0},
      {"toUInt64", "-1", 10,
       "Cannot deserialize number from text. (Invalid format '-1' appears signed.)",
       "CNumberConversion::toUInt64", 0},
      // Narrower conversions fail inside the 64-bit reading under its name.
      {"toUInt8", "-1", 10,
       "Cannot deserialize number from text. (Invalid format '-1' appears signed.)",
       "CNumberConversion::toUInt64", 0},
      {"toShort", "abc", 10, "Cannot deserialize number 'abc' from text.",
       "CNumberConversion::toInt64", 0},
      // Not read to the end: the message names the text and has no reason.
      {"toUInt64", "42 ", 10, "Cannot deserialize number '42 ' from text.",
       "CNumberConversion::toUInt64", 0},
      {"toUInt64", "   ", 10, "Cannot deserialize number '   ' from text.",
       "CNumberConversion::toUInt64", 0},
      {"toUInt64", "+", 10, "Cannot deserialize number '+' from text.",
       "CNumberConversion::toUInt64", 0},
      {"toUInt64", "0x1F", 10, "Cannot deserialize number '0x1F' from text.",
       "CNumberConversion::toUInt64", 0},
      {"toUInt64", "12", 2, "Cannot deserialize number '12' from text.",
       "CNumberConversion::toUInt64", 0},
      {"toInt64", "--1", 10, "Cannot deserialize number '--1' from text.",
       "CNumberConversion::toInt64", 0},
      {"toInt64", "1-", 10, "Cannot deserialize number '1-' from text.",
       "CNumberConversion::toInt64", 0},
      // A 64-bit range error carries the system's error code and its text.
      {"toUInt64", "18446744073709551616", 10,
       "Cannot deserialize number '18446744073709551616' from text. (" + rangeText() + ")",
       "CNumberConversion::toUInt64", ERANGE},
      {"toInt64", "9223372036854775808", 10,
       "Cannot deserialize number '9223372036854775808' from text. (" + rangeText() + ")",
       "CNumberConversion::toInt64", ERANGE},
      {"toInt64", "-9223372036854775809", 10,
       "Cannot deserialize number '-9223372036854775809' from text. (" + rangeText() + ")",
       "CNumberConversion::toInt64", ERANGE},
      // Out of a narrower range: the conversion's own name and reason.
      {"toUInt32", "4294967296", 10,
       "Cannot deserialize number from text. (Value '4294967296' overflows 32 bits.)",
       "CNumberConversion::toUInt32", 0},
      {"toInt32", "2147483648", 10,
       "Cannot deserialize number from text. (Value '2147483648' overflows 32 bits.)",
       "CNumberConversion::toInt32", 0},
      {"toInt32", "-2147483649", 10,
       "Cannot deserialize number from text. (Value '-2147483649' overflows 32 bits.)",
       "CNumberConversion::toInt32", 0},
      {"toUInt16", "65536", 10,
       "Cannot deserialize number from text. (Value '65536' overflows 16 bits.)",
       "CNumberConversion::toUInt16", 0},
      {"toInt16", "-32769", 10,
       "Cannot deserialize number from text. (Value '-32769' overflows 16 bits.)",
       "CNumberConversion::toInt16", 0},
      {"toUInt8", "256", 10, "Cannot deserialize number from text. (Value '256' overflows 8 bits.)",
       "CNumberConversion::toUInt8", 0},
      {"toInt8", "128", 10, "Cannot deserialize number from text. (Value '128' overflows 8 bits.)",
       "CNumberConversion::toInt8", 0},
      {"toInt8", "-129", 10,
       "Cannot deserialize number from text. (Value '-129' overflows 8 bits.)",
       "CNumberConversion::toInt8", 0},
      {"toULong", "4294967296", 10,
       "Cannot deserialize number from text. (Value '4294967296' overflows 32 bits.)",
       "CNumberConversion::toULong", 0},
      {"toLong", "-2147483649", 10,
       "Cannot deserialize number from text. (Value '-2147483649' overflows 32 bits.)",
       "CNumberConversion::toLong", 0},
      {"toUInt", "0x100000000", 0,
       "Cannot deserialize number from text. (Value '0x100000000' overflows 32 bits.)",
       "CNumberConversion::toUInt", 0},
      {"toInt", "2147483648", 10,
       "Cannot deserialize number from text. (Value '2147483648' overflows 32 bits.)",
       "CNumberConversion::toInt", 0},
      {"toUShort", "65536", 10,
       "Cannot deserialize number from text. (Value '65536' overflows 16 bits.)",
       "CNumberConversion::toUShort", 0},
      {"toShort", "70000", 10,
       "Cannot deserialize number from text. (Value '70000' overflows 16 bits.)",
       "CNumberConversion::toShort", 0},
      // An unusable radix reads nothing, not even the empty text.
      {"toUInt64", "", 1,
       "Cannot deserialize number '' from text. (" + CException::errorText(EINVAL) + ")",
       "CNumberConversion::toUInt64", EINVAL},
      {"toInt16", "7", 37,
       "Cannot deserialize number '7' from text. (" + CException::errorText(EINVAL) + ")",
       "CNumberConversion::toInt64", EINVAL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(callText(row.function, row.text, row.radix));
    CNumberConversionException e = thrownBy<CNumberConversionException>([&] {
      const std::string got = read(row.function, row.text, row.radix);
      // This is reached only when nothing was thrown; it records the value that was read.
      ADD_FAILURE() << "read as " << got;
    });
    EXPECT_EQ(e.text(), row.expectedText);
    EXPECT_EQ(e.function(), row.expectedFunction);
    EXPECT_EQ(e.errorCode(), row.expectedCode);
    // The conversions are static, so there is no object and the class name is "static".
    EXPECT_EQ(e.className(), "static");
    EXPECT_EQ(e.module(), "standard");
    EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
    EXPECT_EQ(e.object(), nullptr);
    // Only checks that the path appears somewhere within file(), so any leading directory passes.
    EXPECT_NE(e.file().find("foundry/standard/CNumberConversion.cpp"), std::string::npos)
        << e.file();
  }
}

TEST(CNumberConversionTest, TypeNamedConversionsPassTheWidthAsAnArgument) {
  // The C type names share one reason whose width is an argument; the sized
  // names carry the width in the reason itself.
  struct Row {
    const char* function;
    const char* text;
    const char* reasonFormat;
  } rows[] = {
      {"toShort", "70000", "Value '%1' overflows %2 bits."},
      {"toULong", "4294967296", "Value '%1' overflows %2 bits."},
      {"toInt16", "70000", "Value '%1' overflows 16 bits."},
      {"toUInt32", "4294967296", "Value '%1' overflows 32 bits."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    CException e = thrownBy([&] { read(row.function, row.text, 10); });
    EXPECT_EQ(e.reason().format(), row.reasonFormat);
    EXPECT_EQ(e.message().format(), "Cannot deserialize number from text.");
    // The first reason argument is the text as given. The type-named rows also pass the width as a
    // further argument.
    EXPECT_EQ(e.reason().args().arg(0), row.text);
  }
}

TEST(CNumberConversionTest, ReadsFloatingPoint) {
  EXPECT_EQ(CNumberConversion::toDouble("0"), 0.0);
  EXPECT_EQ(CNumberConversion::toDouble("1.5"), 1.5);
  EXPECT_EQ(CNumberConversion::toDouble(" -2.5e3"), -2500.0);
  EXPECT_EQ(CNumberConversion::toFloat("1.5"), 1.5f);
  EXPECT_EQ(CNumberConversion::toFloat("0.0"), 0.0f);
  // Beyond the float range gives an infinity, not a failure; just inside
  // the rounding range of the largest float gives that float.
  EXPECT_EQ(CNumberConversion::toFloat("1e50"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(CNumberConversion::toFloat("-1e50"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(CNumberConversion::toFloat("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(CNumberConversion::toFloat("3.4028236e38"), std::numeric_limits<float>::infinity());
}

TEST(CNumberConversionTest, RefusesFloatingPointTexts) {
  struct Row {
    bool asFloat;
    const char* text;
    std::string expectedText;
    int expectedCode;
  } rows[] = {
      {false, "", "Cannot deserialize number '' from text.", 0},
      {false, "abc", "Cannot deserialize number 'abc' from text.", 0},
      {false, "1.5 ", "Cannot deserialize number '1.5 ' from text.", 0},
      {false, "1e400", "Cannot deserialize number '1e400' from text. (" + rangeText() + ")",
       ERANGE},
      {true, "", "Cannot deserialize number '' from text.", 0},
      {true, "x1", "Cannot deserialize number 'x1' from text.", 0},
      {true, "1e400", "Cannot deserialize number '1e400' from text. (" + rangeText() + ")", ERANGE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.asFloat ? "toFloat" : "toDouble") + "(\"" + row.text + "\")");
    CNumberConversionException e = thrownBy<CNumberConversionException>([&] {
      if (row.asFloat)
        CNumberConversion::toFloat(row.text);
      else
        CNumberConversion::toDouble(row.text);
    });
    EXPECT_EQ(e.text(), row.expectedText);
    EXPECT_EQ(e.errorCode(), row.expectedCode);
    EXPECT_EQ(e.function(),
              row.asFloat ? "CNumberConversion::toFloat" : "CNumberConversion::toDouble");
  }
}

// isNumber accepts any signed or unsigned 64-bit value: up to 18446744073709551615 and down to
// -9223372036854775808. A leading zero byte reads as empty, and a radix of 99 gives false.
TEST(CNumberConversionTest, IsNumberNeverThrows) {
  struct Row {
    std::string text;
    int radix;
    bool expected;
  } rows[] = {
      {"", 10, false}, // unlike the conversions
      {std::string("\0"
                   "5",
                   2),
       10, false},
      {"42", 10, true},
      {" 42", 10, true},
      {"42 ", 10, false},
      {"-42", 10, true}, // unlike toUInt64
      {"4-2", 10, false},
      {"+42", 10, true},
      {"0x1F", 16, true},
      {"0x1F", 10, false},
      {"abc", 10, false},
      {"abc", 16, true},
      {"18446744073709551615", 10, true},
      {"18446744073709551616", 10, false},
      {"-9223372036854775808", 10, true},
      {"-9223372036854775809", 10, false},
      {"5", 99, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\" radix " + std::to_string(row.radix));
    EXPECT_EQ(CNumberConversion::isNumber(row.text, row.radix), row.expected);
  }
}

// The object keeps the magnitude apart from the sign. hasSign is true for an explicit + or -, and
// isNegative only for -, so "-0" is negative with magnitude 0. -9223372036854775808 keeps its
// magnitude of 2^63 in the unsigned field.
TEST(CNumberConversionTest, ObjectKeepsMagnitudeAndSign) {
  struct Row {
    const char* text;
    int radix;
    uint64_t magnitude;
    bool sign;
    bool negative;
  } rows[] = {
      {"  -5", 10, 5, true, true},
      {"+42", 10, 42, true, false},
      {"42", 10, 42, false, false},
      {"-0", 10, 0, true, true},
      {"0x10", 16, 16, false, false},
      {"-9223372036854775808", 10, 9223372036854775808ULL, true, true},
      {"18446744073709551615", 10, 18446744073709551615ULL, false, false},
      // White space the reading skips also hides no sign: this is -5, not
      // the unsigned reading's 18446744073709551611.
      {"\t-5", 10, 5, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CNumberConversion number(row.text, row.radix);
    ASSERT_TRUE(number.isValid());
    EXPECT_EQ(number.value(), row.magnitude);
    EXPECT_EQ(number.hasSign(), row.sign);
    EXPECT_EQ(number.isNegative(), row.negative);
  }
}

// "18446744073709551615" is read above, but with an explicit + it is invalid. Every accessor on an
// invalid object throws the same exception under CNumberConversion::value.
TEST(CNumberConversionTest, InvalidObjectThrowsFromEveryAccessor) {
  const char* texts[] = {
      "", "   ", "abc", "  5x", "+18446744073709551615", "-9223372036854775809", "4-2", "5 "};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const CNumberConversion number(text, 10);
    EXPECT_FALSE(number.isValid());
    // The reason shows the text as given, leading blanks included.
    const std::string expected = std::string("Cannot deserialize number from text. (Value '") +
                                 text + "' is not a valid number.)";
    const struct {
      const char* name;
      std::function<void()> access;
    } accessors[] = {
        {"value", [&] { number.value(); }},
        {"hasSign", [&] { number.hasSign(); }},
        {"isNegative", [&] { number.isNegative(); }},
    };
    for (const auto& accessor : accessors) {
      SCOPED_TRACE(accessor.name);
      CNumberConversionException e = thrownBy<CNumberConversionException>(accessor.access);
      EXPECT_EQ(e.text(), expected);
      EXPECT_EQ(e.function(), "CNumberConversion::value");
      EXPECT_EQ(e.className(), "static");
      EXPECT_EQ(e.errorCode(), 0);
    }
  }
}

// Narrow integers print as numbers. Doubles print in general form with at most six significant
// digits, so 1000000.0 gives "1e+06". Floats always print six decimals.
TEST(CNumberConversionTest, WritesNumbers) {
  struct Row {
    std::string got;
    const char* expected;
  } rows[] = {
      {CNumberConversion::fromInt8(-5), "-5"},
      {CNumberConversion::fromInt8(-128), "-128"},
      {CNumberConversion::fromUInt8(255), "255"},
      {CNumberConversion::fromInt16(-32768), "-32768"},
      {CNumberConversion::fromUInt16(65535), "65535"},
      {CNumberConversion::fromInt32(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {CNumberConversion::fromUInt32(4294967295U), "4294967295"},
      {CNumberConversion::fromInt64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {CNumberConversion::fromUInt64(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {CNumberConversion::toString(int32_t{-2147483647 - 1}), "-2147483648"},
      {CNumberConversion::toString(uint32_t{4294967295U}), "4294967295"},
      {CNumberConversion::toString(int16_t{-32768}), "-32768"},
      {CNumberConversion::toString(uint16_t{65535}), "65535"},
      {CNumberConversion::toString(int32_t{0}), "0"},
      {CNumberConversion::toString(1.5), "1.5"},
      {CNumberConversion::toString(0.1), "0.1"},
      {CNumberConversion::toString(1000000.0), "1e+06"},
      {CNumberConversion::toString(1.5f), "1.500000"},
      {CNumberConversion::toString(-0.25f), "-0.250000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(row.got, row.expected);
  }
}

TEST(CNumberConversionTest, ExceptionIsACException) {
  // Catch sites for the general exception see number failures too; a copy
  // is a fresh, unreported exception.
  try {
    CNumberConversion::toShort("70000", 10);
    FAIL() << "no exception";
  } catch (const CException& e) {
    // dynamic_cast shows that the caught CException is a CNumberConversionException.
    EXPECT_NE(dynamic_cast<const CNumberConversionException*>(&e), nullptr);
    const CNumberConversionException copy(dynamic_cast<const CNumberConversionException&>(e));
    // The copy starts unreported but keeps the reporting function of the original.
    EXPECT_FALSE(copy.reported());
    EXPECT_EQ(copy.function(), "CNumberConversion::toShort");
  }
}
