//===- CNumberConversion.h - Validating text <-> number conversion --------===//
//
// Reads numbers from texts strictly: a conversion either gives the number or
// throws CNumberConversionException saying why the text is not one. The
// grammar is that of strtoull/strtoll: leading white space and one sign are
// skipped, radix 0 picks the radix from a "0x" or "0" prefix, and the whole
// text (up to its first zero byte) must be read. The empty text reads as 0.
//
//   CNumberConversion::toUInt16("65535", 10);  // 65535
//   CNumberConversion::toUInt16("70000", 10);  // throws: "Cannot deserialize
//                                              //  number from text. (Value
//                                              //  '70000' overflows 16 bits.)"
//   CNumberConversion::toUInt64("4-2", 10);    // throws: appears signed
//   CNumberConversion::toUInt64("42 ", 10);    // throws: trailing blank
//
// The names long, unsigned long, int and short keep 32, 32, 32 and 16 bits on
// every platform (int32_t, uint32_t, int32_t, int16_t here), so toLong and
// toInt, or toULong and toUInt, differ only in their method and reason texts.
//
// An object reads a text once and keeps the magnitude and the sign, for a
// caller that wants to look at a number before choosing its type.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CNUMBERCONVERSION_H
#define FOUNDRY_STANDARD_CNUMBERCONVERSION_H

#include "standard/CNumberConversionException.h"

#include <cstdint>
#include <string>

namespace tern {

class CNumberConversion {
public:
  /// Reads `text` (leading blanks skipped); never throws. A bad text leaves
  /// the object invalid. A written sign selects the signed reading, so
  /// "+18446744073709551615" is invalid while "18446744073709551615" is not.
  CNumberConversion(const std::string& text, int radix = 10);
  virtual ~CNumberConversion() = default;

  /// The absolute value read ("-9223372036854775808" gives 2^63).
  /// Throws CNumberConversionException when the text was not a number.
  uint64_t value() const;
  /// The text began with '+' or '-'. Throws when not valid.
  bool hasSign() const;
  /// The text began with '-'. Throws when not valid.
  bool isNegative() const;
  /// The text was read as a number to its end; never throws.
  bool isValid() const { return valid_; }

  // Text to integer. Each throws CNumberConversionException when the text
  // does not read to its end, reads out of range for 64 bits, or gives a
  // value outside the result type. The unsigned forms refuse any text that
  // holds a '-'.
  static uint64_t toUInt64(const std::string& text, int radix = 10);
  static int64_t toInt64(const std::string& text, int radix = 10);
  static uint32_t toUInt32(const std::string& text, int radix = 10);
  static int32_t toInt32(const std::string& text, int radix = 10);
  static uint16_t toUInt16(const std::string& text, int radix = 10);
  static int16_t toInt16(const std::string& text, int radix = 10);
  static uint8_t toUInt8(const std::string& text, int radix = 10);
  static int8_t toInt8(const std::string& text, int radix = 10);
  static uint32_t toULong(const std::string& text, int radix = 10);
  static int32_t toLong(const std::string& text, int radix = 10);
  static uint32_t toUInt(const std::string& text, int radix = 10);
  static int32_t toInt(const std::string& text, int radix = 10);
  static uint16_t toUShort(const std::string& text, int radix = 10);
  static int16_t toShort(const std::string& text, int radix = 10);

  /// Decimal floating point as strtod reads it; unlike the integer forms,
  /// the empty text fails. toFloat gives an infinity for a value beyond the
  /// float range rather than failing.
  static double toDouble(const std::string& text);
  static float toFloat(const std::string& text);

  /// The text reads as a signed (when it holds a '-') or unsigned 64-bit
  /// number; never throws. Unlike the conversions, "" gives false.
  static bool isNumber(const std::string& text, int radix = 10);

  // Number to text: plain decimal digits, '-' for a negative value.
  static std::string fromUInt8(uint8_t value);
  static std::string fromInt8(int8_t value);
  static std::string fromUInt16(uint16_t value);
  static std::string fromInt16(int16_t value);
  static std::string fromUInt32(uint32_t value);
  static std::string fromInt32(int32_t value);
  static std::string fromUInt64(uint64_t value);
  static std::string fromInt64(int64_t value);
  /// A long or an int (both 32 bits).
  static std::string toString(int32_t value);
  /// An unsigned long or an unsigned int (both 32 bits).
  static std::string toString(uint32_t value);
  static std::string toString(int16_t value);
  static std::string toString(uint16_t value);
  /// "%g": 1.5 gives "1.5", 1000000 gives "1e+06".
  static std::string toString(double value);
  /// "%f": 1.5f gives "1.500000".
  static std::string toString(float value);

private:
  std::string text_;
  uint64_t magnitude_ = 0;
  bool signWritten_ = false;
  bool negative_ = false;
  bool valid_ = false;
};

} // namespace tern

#endif
