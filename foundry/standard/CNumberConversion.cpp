//===- CNumberConversion.cpp - Validating text <-> number conversion ------===//
#include "standard/CNumberConversion.h"

#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tern {

namespace {

// strtoull/strtoll with an unusable radix read nothing and report EINVAL; a
// text is then never a number, not even the empty one.
bool radixUsable(int radix) { return radix == 0 || (radix >= 2 && radix <= 36); }

// What one 64-bit reading found. `complete` means the reading stopped at the
// text's first zero byte without a range error; `error` is errno as the
// reading left it.
template <class T>
struct Reading {
  T value = 0;
  bool complete = false;
  int error = 0;
};

// strtoull and strtoll by result type, so that one reading serves both.
template <class T>
T parseNumber(const char* text, char** end, int radix);
template <>
uint64_t parseNumber<uint64_t>(const char* text, char** end, int radix) {
  return std::strtoull(text, end, radix);
}
template <>
int64_t parseNumber<int64_t>(const char* text, char** end, int radix) {
  return std::strtoll(text, end, radix);
}

template <class T>
Reading<T> readNumber(const char* text, int radix) {
  Reading<T> r;
  errno = 0;
  if (!radixUsable(radix)) {
    r.error = EINVAL;
    return r;
  }
  char* end = nullptr;
  r.value = parseNumber<T>(text, &end, radix);
  r.error = errno;
  r.complete = *end == '\0' && r.error != ERANGE;
  return r;
}

bool appearsSigned(const std::string& text) { return std::strchr(text.c_str(), '-') != nullptr; }

template <class T>
bool fits(int64_t value) {
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

template <class T>
bool fits(uint64_t value) {
  return value <= std::numeric_limits<T>::max();
}

template <class T>
std::string print(const char* format, T value) {
  // Wide enough for "%f" of the largest float (39 digits, point, 6 digits).
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Rounds to single precision as the hardware does (to nearest, ties to
// even), without the undefined behaviour of casting a double beyond the
// float range: such a value becomes an infinity.
float narrow(double value) {
  if (!std::isfinite(value) || std::fabs(value) <= FLT_MAX)
    return static_cast<float>(value);
  // FLT_MAX is 2^128 - 2^104; halfway to the next step, 2^128 - 2^103, is a
  // tie that rounds to the even neighbour, which is the infinity.
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  const float magnitude =
      std::fabs(value) < halfway ? FLT_MAX : std::numeric_limits<float>::infinity();
  return std::signbit(value) ? -magnitude : magnitude;
}

// The three accessors of a parsed object share one failure, reported under
// the name of `value` and as static code, with the text as it was given.
void requireValid(bool valid, const std::string& text) {
  if (!valid)
    TERN_STATIC_THROW_SITE("standard", "CNumberConversion::value")
        .message("Cannot deserialize number from text.")
        .reason("Value '%1' is not a valid number.", text)
        .raise<CNumberConversionException>();
}

} // namespace

CNumberConversion::CNumberConversion(const std::string& text, int radix) : text_(text) {
  std::string copy = text.c_str();
  strip_leading(copy, ' ');
  if (copy.empty())
    return;
  // The readings skip any white space before a sign, not only blanks. Look
  // past it too, or "\t-5" would go to the unsigned reading, which negates
  // it into 18446744073709551611.
  std::size_t first = 0;
  while (first < copy.size() && std::isspace(static_cast<unsigned char>(copy[first])))
    ++first;
  const char lead = first < copy.size() ? copy[first] : '\0';
  signWritten_ = lead == '-' || lead == '+';
  negative_ = lead == '-';
  if (signWritten_) {
    const auto r = readNumber<int64_t>(copy.c_str(), radix);
    // 0 - (unsigned) keeps INT64_MIN's magnitude without overflow.
    magnitude_ = r.value < 0 ? 0 - static_cast<uint64_t>(r.value) : static_cast<uint64_t>(r.value);
    valid_ = r.complete;
  } else {
    const auto r = readNumber<uint64_t>(copy.c_str(), radix);
    magnitude_ = r.value;
    valid_ = r.complete;
  }
}

uint64_t CNumberConversion::value() const {
  requireValid(valid_, text_);
  return magnitude_;
}

bool CNumberConversion::hasSign() const {
  requireValid(valid_, text_);
  return signWritten_;
}

bool CNumberConversion::isNegative() const {
  requireValid(valid_, text_);
  return negative_;
}

uint64_t CNumberConversion::toUInt64(const std::string& text, int radix) {
  if (appearsSigned(text))
    TERN_STATIC_THROW_SITE("standard", "CNumberConversion::toUInt64")
        .message("Cannot deserialize number from text.")
        .reason("Invalid format '%1' appears signed.", text)
        .raise<CNumberConversionException>();
  const auto r = readNumber<uint64_t>(text.c_str(), radix);
  if (!r.complete)
    TERN_STATIC_THROW_SITE("standard", "CNumberConversion::toUInt64")
        .message("Cannot deserialize number '%1' from text.", text)
        .code(r.error)
        .raise<CNumberConversionException>();
  return r.value;
}

int64_t CNumberConversion::toInt64(const std::string& text, int radix) {
  const auto r = readNumber<int64_t>(text.c_str(), radix);
  if (!r.complete)
    TERN_STATIC_THROW_SITE("standard", "CNumberConversion::toInt64")
        .message("Cannot deserialize number '%1' from text.", text)
        .code(r.error)
        .raise<CNumberConversionException>();
  return r.value;
}

// The narrower conversions read through the 64-bit ones (whose failures keep
// their own method names) and then check the range. The sized forms name the
// width in their reason text; the C type names pass it as an argument.
#define TERN_NARROW(Name, Type, Base, ...)                                                         \
  Type CNumberConversion::Name(const std::string& text, int radix) {                               \
    const auto value = Base(text, radix);                                                          \
    if (!fits<Type>(value))                                                                        \
      TERN_STATIC_THROW_SITE("standard", "CNumberConversion::" #Name)                              \
          .message("Cannot deserialize number from text.")                                         \
          .reason(__VA_ARGS__)                                                                     \
          .raise<CNumberConversionException>();                                                    \
    return static_cast<Type>(value);                                                               \
  }

TERN_NARROW(toUInt32, uint32_t, toUInt64, "Value '%1' overflows 32 bits.", text)
TERN_NARROW(toInt32, int32_t, toInt64, "Value '%1' overflows 32 bits.", text)
TERN_NARROW(toUInt16, uint16_t, toUInt64, "Value '%1' overflows 16 bits.", text)
TERN_NARROW(toInt16, int16_t, toInt64, "Value '%1' overflows 16 bits.", text)
TERN_NARROW(toUInt8, uint8_t, toUInt64, "Value '%1' overflows 8 bits.", text)
TERN_NARROW(toInt8, int8_t, toInt64, "Value '%1' overflows 8 bits.", text)
TERN_NARROW(toULong, uint32_t, toUInt64, "Value '%1' overflows %2 bits.", text, int32_t{32})
TERN_NARROW(toLong, int32_t, toInt64, "Value '%1' overflows %2 bits.", text, int32_t{32})
TERN_NARROW(toUInt, uint32_t, toUInt64, "Value '%1' overflows %2 bits.", text, int32_t{32})
TERN_NARROW(toInt, int32_t, toInt64, "Value '%1' overflows %2 bits.", text, int32_t{32})
TERN_NARROW(toUShort, uint16_t, toUInt64, "Value '%1' overflows %2 bits.", text, int32_t{16})
TERN_NARROW(toShort, int16_t, toInt64, "Value '%1' overflows %2 bits.", text, int32_t{16})

#undef TERN_NARROW

namespace {

// strtod's reading of the whole text; a failure is reported under `function`.
double readDouble(const std::string& text, const char* function) {
  errno = 0;
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  const int error = errno;
  if (*end != '\0' || error == ERANGE || (value == 0 && end == start))
    TERN_STATIC_THROW_SITE("standard", function)
        .message("Cannot deserialize number '%1' from text.", text)
        .code(error)
        .raise<CNumberConversionException>();
  return value;
}

} // namespace

double CNumberConversion::toDouble(const std::string& text) {
  return readDouble(text, "CNumberConversion::toDouble");
}

float CNumberConversion::toFloat(const std::string& text) {
  return narrow(readDouble(text, "CNumberConversion::toFloat"));
}

bool CNumberConversion::isNumber(const std::string& text, int radix) {
  if (text.c_str()[0] == '\0')
    return false;
  if (appearsSigned(text))
    return readNumber<int64_t>(text.c_str(), radix).complete;
  return readNumber<uint64_t>(text.c_str(), radix).complete;
}

std::string CNumberConversion::fromUInt8(uint8_t value) { return print("%hhu", value); }
std::string CNumberConversion::fromInt8(int8_t value) { return print("%hhi", value); }
std::string CNumberConversion::fromUInt16(uint16_t value) { return print("%hu", value); }
std::string CNumberConversion::fromInt16(int16_t value) { return print("%hi", value); }
std::string CNumberConversion::fromUInt32(uint32_t value) {
  return print("%llu", static_cast<unsigned long long>(value));
}
std::string CNumberConversion::fromInt32(int32_t value) {
  return print("%lli", static_cast<long long>(value));
}
std::string CNumberConversion::fromUInt64(uint64_t value) {
  return print("%llu", static_cast<unsigned long long>(value));
}
std::string CNumberConversion::fromInt64(int64_t value) {
  return print("%lli", static_cast<long long>(value));
}
std::string CNumberConversion::toString(int32_t value) {
  return print("%li", static_cast<long>(value));
}
std::string CNumberConversion::toString(uint32_t value) {
  return print("%lu", static_cast<unsigned long>(value));
}
std::string CNumberConversion::toString(int16_t value) { return print("%hi", value); }
std::string CNumberConversion::toString(uint16_t value) {
  return print("%u", static_cast<unsigned int>(value));
}
std::string CNumberConversion::toString(double value) { return print("%g", value); }
std::string CNumberConversion::toString(float value) {
  return print("%f", static_cast<double>(value));
}

} // namespace tern
