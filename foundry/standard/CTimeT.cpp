//===- CTimeT.cpp - A point in time or a span of time in seconds ----------===//
#include "standard/CTimeT.h"

#include "standard/CStringMap.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tern {

namespace {

// Indexed by the calendar record's day of the week (0 = Sunday) and month.
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Units of the duration fields, from the rightmost field leftwards.
const int64_t kDurationUnits[6] = {1, 60, 3600, 86400, 2592000, 31536000};

// Signed 64-bit arithmetic that wraps around instead of overflowing.
int64_t wrapped(uint64_t value) { return static_cast<int64_t>(value); }

bool isDayName(const std::string& token) {
  for (const char* name : kDayNames)
    if (equal_nocase(token, name))
      return true;
  return false;
}

int monthIndex(const std::string& token) {
  for (int i = 0; i < 12; ++i)
    if (equal_nocase(token, kMonthNames[i]))
      return i;
  return -1;
}

// The next blank-separated token of a date text, blanks before it skipped.
bool nextWord(std::string& text, std::string& token) {
  strip_leading(text, ' ');
  return next_token(text, ' ', token);
}

// atoi's reading (white space, a sign, digits up to the first other byte),
// but with a value beyond the int range left for the caller to refuse
// rather than undefined.
int64_t readInt(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool fitsInt(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

CTimeT CTimeT::now() { return CTimeT(static_cast<int64_t>(std::time(nullptr))); }

int64_t CTimeT::setNow() {
  seconds_ = static_cast<int64_t>(std::time(nullptr));
  return seconds_;
}

CTimeT CTimeT::operator-() const { return CTimeT(wrapped(0 - static_cast<uint64_t>(seconds_))); }

CTimeT CTimeT::operator+(const int64_t& seconds) const {
  return CTimeT(wrapped(static_cast<uint64_t>(seconds_) + static_cast<uint64_t>(seconds)));
}

CTimeT CTimeT::operator-(const int64_t& seconds) const {
  return CTimeT(wrapped(static_cast<uint64_t>(seconds_) - static_cast<uint64_t>(seconds)));
}

CTimeT CTimeT::operator*(const int64_t& factor) const {
  return CTimeT(wrapped(static_cast<uint64_t>(seconds_) * static_cast<uint64_t>(factor)));
}

CTimeT CTimeT::operator/(const int64_t& divisor) const {
  if (divisor == 0)
    TERN_THROW_SITE("standard", "CTimeT::operator/")
        .message("Cannot divide time value.")
        .reason("Division by zero.")
        .raise();
  // The one quotient that overflows, INT64_MIN / -1, wraps like the others.
  if (divisor == -1)
    return -*this;
  return CTimeT(seconds_ / divisor);
}

CTimeT& CTimeT::operator+=(const int64_t& seconds) {
  seconds_ = (*this + seconds).seconds_;
  return *this;
}

CTimeT& CTimeT::operator-=(const int64_t& seconds) {
  seconds_ = (*this - seconds).seconds_;
  return *this;
}

CTimeT& CTimeT::operator++() { return *this += 1; }
CTimeT& CTimeT::operator--() { return *this -= 1; }

CTimeT CTimeT::operator++(int) {
  const CTimeT before(*this);
  ++*this;
  return before;
}

CTimeT CTimeT::operator--(int) {
  const CTimeT before(*this);
  --*this;
  return before;
}

void CTimeT::gmtime(struct tm& record) const {
  const time_t count = static_cast<time_t>(seconds_);
  struct tm fields;
  if (gmtime_r(&count, &fields) == nullptr)
    TERN_THROW_SITE("standard", "CTimeT::gmtime")
        .message("Cannot process gmtime.")
        .reason("Invalid time.")
        .raise();
  record = fields;
}

namespace {

// The C library's asctime layout as the system has always written it: the
// day of the month with a leading zero (glibc pads it with a blank) and no
// line feed.
std::string asctimeText(const struct tm& fields) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04lld", kDayNames[fields.tm_wday],
                kMonthNames[fields.tm_mon], fields.tm_mday, fields.tm_hour, fields.tm_min,
                fields.tm_sec, static_cast<long long>(fields.tm_year) + 1900);
  return text;
}

} // namespace

std::string CTimeT::dateUTC() const {
  const time_t count = static_cast<time_t>(seconds_);
  struct tm fields;
  if (gmtime_r(&count, &fields) == nullptr)
    TERN_THROW_SITE("standard", "CTimeT::dateUTC")
        .message("Cannot display time string.")
        .reason("Invalid time.")
        .raise();
  return asctimeText(fields);
}

std::string CTimeT::dateLocal() const {
  const time_t count = static_cast<time_t>(seconds_);
  struct tm fields;
  // localtime_r need not look at TZ again; the local time is that of the
  // zone in force now, as ctime gives it.
  tzset();
  if (localtime_r(&count, &fields) == nullptr)
    TERN_THROW_SITE("standard", "CTimeT::dateLocal")
        .message("Cannot display time string.")
        .reason("Invalid time.")
        .raise();
  return asctimeText(fields);
}

std::string CTimeT::_formattedTime(const char* format, const struct tm* record) {
  if (format == nullptr)
    TERN_THROW_SITE("standard", "CTimeT::_formattedTime")
        .message("Cannot format time string.")
        .reason("Invalid format specifier.")
        .raise();
  if (record == nullptr)
    TERN_THROW_SITE("standard", "CTimeT::_formattedTime")
        .message("Cannot format time string.")
        .reason("Invalid time.")
        .raise();
  char text[256] = {};
  // strftime gives 0, and leaves the buffer undefined, for a result that
  // does not fit.
  if (std::strftime(text, sizeof text, format, record) == 0)
    return std::string();
  return text;
}

std::string CTimeT::formattedUTC(const char* format) {
  const time_t count = static_cast<time_t>(seconds_);
  struct tm fields;
  return _formattedTime(format, gmtime_r(&count, &fields));
}

std::string CTimeT::formattedLocal(const char* format) {
  const time_t count = static_cast<time_t>(seconds_);
  struct tm fields;
  tzset();
  return _formattedTime(format, localtime_r(&count, &fields));
}

bool CTimeT::_parseDate(const std::string& text, bool local) {
  seconds_ = 0;
  std::string rest = text;
  std::string token;

  if (!nextWord(rest, token))
    return false;
  if (isDayName(token) && !nextWord(rest, token))
    return false;
  const int month = monthIndex(token);
  if (month < 0)
    return false;

  if (!nextWord(rest, token))
    return false;
  const int64_t day = readInt(token);

  if (!nextWord(rest, token))
    return false;
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t secs = 0;
  if (contains(':', token)) {
    std::string field;
    next_token(token, ':', field);
    hours = readInt(field);
    if (!next_token(token, ':', field))
      return false;
    minutes = readInt(field);
    if (!next_token(token, ':', field))
      return false;
    secs = readInt(field);
    if (!nextWord(rest, token))
      return false;
  }
  const int64_t year = readInt(token);
  if (!fitsInt(day) || !fitsInt(hours) || !fitsInt(minutes) || !fitsInt(secs) || !fitsInt(year) ||
      !fitsInt(year - 1900))
    return false;

  struct tm fields;
  std::memset(&fields, 0, sizeof fields);
  fields.tm_sec = static_cast<int>(secs);
  fields.tm_min = static_cast<int>(minutes);
  fields.tm_hour = static_cast<int>(hours);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_mon = month;
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_isdst = -1;
  // Both conversions set the day of the week on success only, and -1 is
  // also the count of a valid time.
  fields.tm_wday = -1;
  // A UTC text is converted as UTC directly. Converting it as local time and
  // then taking off the zone's standard offset (and an hour for daylight
  // saving) is wrong near a change of daylight saving, for offsets that are
  // not whole hours, and wherever the zone's standard offset has changed.
  const time_t count = local ? mktime(&fields) : timegm(&fields);
  if (fields.tm_wday == -1)
    return false;
  seconds_ = static_cast<int64_t>(count);
  return true;
}

void CTimeT::_splitDate(const std::string& date, CStringMap& fields) const {
  fields.clear();
  std::string rest = date;
  std::string token;
  for (const std::string& key : {dayKey(), monthKey(), dateKey(), timeKey(), yearKey()}) {
    nextWord(rest, token);
    fields[key] = token;
  }
}

void CTimeT::dateFieldsUTC(CStringMap& fields) const { _splitDate(dateUTC(), fields); }

void CTimeT::dateFieldsLocal(CStringMap& fields) const { _splitDate(dateLocal(), fields); }

std::string CTimeT::durationString() const {
  if (seconds_ == infinite())
    return "infinite";
  // The whole count, so that a span beyond 68 years keeps a faithful text;
  // within the 32-bit range this is the classic hours:minutes:seconds.
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%d:%d", static_cast<long long>(seconds_ / 3600),
                static_cast<int>(seconds_ % 3600 / 60), static_cast<int>(seconds_ % 3600 % 60));
  return text;
}

bool CTimeT::fromDuration(const std::string& text) {
  seconds_ = 0;
  if (text.empty())
    return false;
  if (equal_nocase(text, "infinite") || equal_nocase(text, "infinity")) {
    seconds_ = infinite();
    return true;
  }
  std::string rest = text;
  std::string field;
  for (int64_t unit : kDurationUnits) {
    if (!last_token(rest, ':', field))
      break;
    if (field.empty())
      continue;
    errno = 0;
    const long value = std::strtol(field.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
      return false;
    // Exact in 64 bits: six 32-bit fields times their units cannot overflow.
    seconds_ += static_cast<int64_t>(value) * unit;
  }
  return true;
}

} // namespace tern
