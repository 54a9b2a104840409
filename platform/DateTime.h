// Date-time values as the options file and the windows keep them: days since
// 1899-12-30 in local time, the fraction being the time of day. File times are
// 64-bit counts of 100 ns since 1601-01-01 UTC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

using TDateTime = double;
using TFileTime = int64_t;

TDateTime Now();
TDateTime FileTimeToDateTime(TFileTime fileTime);  // UTC file time -> local date-time
TFileTime DateTimeToFileTime(TDateTime value);     // local date-time -> UTC file time
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

// Formats with the date-time pattern letters of the language files:
// d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm, yy yyyy,
// h hh, n nn, s ss, z zzz, t (short time) tt (long time), am/pm, "quoted" and 'quoted'
// literals; "m" right after an hour means minutes.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace kw
