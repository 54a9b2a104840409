// Date-time values as the options file and the windows keep them: days since
// 1899-12-30 in local time, the fraction being the time of day. File times are
// 64-bit counts of 100 ns since 1601-01-01 UTC.
// Thread safety: every function may be called from any thread (the local zone is read
// through the C library's thread-safe calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

using TDateTime = double;
using TFileTime = int64_t;

// Seconds from 1601-01-01 to 1970-01-01, both UTC.
inline constexpr int64_t FileTimeUnixEpochSeconds = 11644473600;

// Exact: a modification time of `seconds` and `nanoseconds` since 1970 (UTC) as a file
// time, the nanoseconds cut to 100 ns units.
constexpr TFileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    return (seconds + FileTimeUnixEpochSeconds) * 10'000'000 + nanoseconds / 100;
}

TDateTime Now();
TDateTime FileTimeToDateTime(TFileTime fileTime);  // UTC file time -> local date-time
TFileTime DateTimeToFileTime(TDateTime value);     // local date-time -> UTC file time
// Negative values follow the desktop convention: the integer part is the day and the
// fraction is the time of day whatever the sign (-1.25 is 1899-12-29 06:00).
// Throws kw::Exception for a date or time that does not exist.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 7;  // 1 Sunday .. 7 Saturday
};
// The calendar parts, rounded to the millisecond (values outside the years 1 to 9999,
// and those that are not finite, decode as 0).
TDateParts DecodeDateTime(TDateTime value);

// Formats with the date-time pattern letters of the language files:
// d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm, yy yyyy,
// h hh, n nn, s ss, z zzz, t (short time) tt (long time), am/pm, "quoted" and 'quoted'
// literals; "m" right after an hour means minutes; c (short date, then the long time
// when there is one). Letters may be written in either case; other characters are
// copied. Values that are not finite or lie outside the years 1 to 9999 format as 0.
// The fixed formats are ISO-like, not the locale's: short date "yyyy-mm-dd", long date
// "dddd, d mmmm yyyy", short time "hh:nn", long time "hh:nn:ss"; names are English.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace kw
