//===- CTimeT.h - A point in time or a span of time in seconds ------------===//
//
// One signed 64-bit count of seconds: seconds since 1970-01-01 00:00:00 UTC
// for a point in time, or a duration, where -1 stands for "infinite".
// Arithmetic and comparison work on the plain count and give -1 no special
// treatment (the infinite value plus one is 0).
//
// Three text forms:
//   date text      "Thu Jan 01 00:00:00 1970"  (written and read; UTC or local)
//   strftime text  any format                  (written only)
//   duration text  "25:1:1", "infinite"        (written and read)
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CTIMET_H
#define FOUNDRY_STANDARD_CTIMET_H

#include <cstdint>
#include <ctime>
#include <string>

namespace tern {

class CStringMap;

class CTimeT {
public:
  CTimeT() = default;
  CTimeT(const CTimeT& other) = default;
  explicit CTimeT(int64_t seconds) : seconds_(seconds) {}
  virtual ~CTimeT() = default;

  CTimeT& operator=(const CTimeT& other) = default;
  CTimeT& operator=(int64_t seconds) {
    seconds_ = seconds;
    return *this;
  }

  /// The infinite duration, -1.
  static int64_t infinite() { return -1; }
  /// The current calendar time.
  static CTimeT now();
  /// Sets the count to the current time and returns it.
  int64_t setNow();
  void set(int64_t seconds) { seconds_ = seconds; }
  int64_t seconds() const { return seconds_; }

  //===-- Arithmetic and comparison on the count --------------------------===//
  // Results wrap around in two's complement instead of overflowing.

  CTimeT operator-() const;
  CTimeT operator+(const CTimeT& other) const { return *this + other.seconds_; }
  CTimeT operator+(const int64_t& seconds) const;
  CTimeT operator-(const CTimeT& other) const { return *this - other.seconds_; }
  CTimeT operator-(const int64_t& seconds) const;
  CTimeT operator*(const CTimeT& other) const { return *this * other.seconds_; }
  CTimeT operator*(const int64_t& factor) const;
  /// Truncated towards zero. Throws CException for a divisor of 0.
  CTimeT operator/(const CTimeT& other) const { return *this / other.seconds_; }
  CTimeT operator/(const int64_t& divisor) const;
  CTimeT& operator+=(const CTimeT& other) { return *this += other.seconds_; }
  CTimeT& operator+=(const int64_t& seconds);
  CTimeT& operator-=(const CTimeT& other) { return *this -= other.seconds_; }
  CTimeT& operator-=(const int64_t& seconds);
  CTimeT& operator++();
  CTimeT& operator--();
  /// A copy holding the count before the step.
  CTimeT operator++(int);
  CTimeT operator--(int);

  bool operator==(const CTimeT& other) const { return seconds_ == other.seconds_; }
  bool operator==(const int64_t& seconds) const { return seconds_ == seconds; }
  bool operator!=(const CTimeT& other) const { return seconds_ != other.seconds_; }
  bool operator!=(const int64_t& seconds) const { return seconds_ != seconds; }
  bool operator<(const CTimeT& other) const { return seconds_ < other.seconds_; }
  bool operator<(const int64_t& seconds) const { return seconds_ < seconds; }
  bool operator<=(const CTimeT& other) const { return seconds_ <= other.seconds_; }
  bool operator<=(const int64_t& seconds) const { return seconds_ <= seconds; }
  bool operator>(const CTimeT& other) const { return seconds_ > other.seconds_; }
  bool operator>(const int64_t& seconds) const { return seconds_ > seconds; }
  bool operator>=(const CTimeT& other) const { return seconds_ >= other.seconds_; }
  bool operator>=(const int64_t& seconds) const { return seconds_ >= seconds; }

  //===-- Calendar fields and date texts ----------------------------------===//

  /// The UTC calendar fields of the count. Throws CException when the count
  /// has no calendar time.
  void gmtime(struct tm& record) const;

  /// The 24-character date text "Thu Jan 01 00:00:00 1970" of the count in
  /// UTC or local time (the day of the month always has two digits). Throws
  /// CException when the count has no calendar time.
  std::string dateUTC() const;
  std::string dateLocal() const;
  std::string date(bool local) const { return local ? dateLocal() : dateUTC(); }

  /// `record` written with the strftime `format`; "" when the result does
  /// not fit in 255 characters. Throws CException when the format or the
  /// record is absent (the format is checked first).
  std::string _formattedTime(const char* format, const struct tm* record);
  std::string formattedUTC(const char* format);
  std::string formattedLocal(const char* format);

  /// Reads a date text into the count: an optional day name, the month name,
  /// the day of the month, an optional "hh:mm:ss" and the year; names in any
  /// case, anything after the year ignored. False, with the count 0, when the
  /// text is not such a date or names no representable time. Never throws.
  ///   "Thu Jan 01 00:00:00 1970", "jan 1 1970"  -> true (0 in UTC)
  ///   "Jan 1 12:30 1970"                        -> false (no seconds)
  bool _parseDate(const std::string& text, bool local);
  bool fromDateUTC(const std::string& text) { return _parseDate(text, false); }
  bool fromDateLocal(const std::string& text) { return _parseDate(text, true); }
  bool fromDate(bool local, const std::string& text) {
    return local ? fromDateLocal(text) : fromDateUTC(text);
  }

  /// Empties `fields` and stores the five blank-separated fields of `date`
  /// under dayKey(), monthKey(), dateKey(), timeKey() and yearKey(). When the
  /// text runs out, the field before is stored again.
  void _splitDate(const std::string& date, CStringMap& fields) const;
  void dateFieldsUTC(CStringMap& fields) const;
  void dateFieldsLocal(CStringMap& fields) const;

  static std::string dayKey() { return "day"; }
  static std::string monthKey() { return "month"; }
  static std::string dateKey() { return "date"; }
  static std::string timeKey() { return "time"; }
  static std::string yearKey() { return "year"; }

  //===-- Durations -------------------------------------------------------===//

  /// "hours:minutes:seconds" without padding, hours not split into days;
  /// "infinite" for -1. A negative count gives negative fields:
  ///   3661 -> "1:1:1",   90061 -> "25:1:1",   -61 -> "0:-1:-1"
  std::string durationString() const;

  /// Reads up to six ':'-separated fields from the right as seconds,
  /// minutes, hours, days, months of 30 days and years of 365 days; an empty
  /// or non-numeric field counts 0. "infinite" and "infinity" (any case) give
  /// -1. False for the empty text, or when a field leaves the 32-bit range
  /// (the count then holds the fields added so far). Never throws.
  ///   "1:30" -> 90,   "1::5" -> 3605,   "abc" -> 0 (true)
  bool fromDuration(const std::string& text);

private:
  int64_t seconds_ = 0;
};

} // namespace tern

#endif
