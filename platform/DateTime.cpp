// Date-time values, file times and their formatting. Calendar arithmetic is the
// proleptic Gregorian calendar; local time comes from the C library's time zone.

#include "platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/KwException.h"

namespace kw {
namespace {

constexpr int64_t UnixDayOfDateTimeZero = -25569;  // 1899-12-30 counted from 1970-01-01
constexpr int64_t TicksPerSecond = 10'000'000;     // file-time units
constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
constexpr double MaxDateTime = 2958466.0;  // 10000-01-01, just past the last valid day
constexpr double MinDateTime = -693594.0;  // 0000-12-31, just before the first valid day

// Days since 1970-01-01 of a civil date (any year), after H. Hinnant's algorithms.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// A day number and a time of day joined by the sign rule of TDateTime.
TDateTime Compose(int64_t day, double timeOfDay) {
    const double date = static_cast<double>(day);
    return date < 0 ? date - timeOfDay : date + timeOfDay;
}

// The day number and the time of day in `unitsPerDay` units, rounded; a time that
// rounds up to a whole day moves to the next day.
void Split(TDateTime value, int64_t unitsPerDay, int64_t& day, int64_t& units) {
    if (!std::isfinite(value) || value >= MaxDateTime || value <= MinDateTime) value = 0;
    const double whole = std::trunc(value);
    day = static_cast<int64_t>(whole);
    units = std::llround(std::fabs(value - whole) * static_cast<double>(unitsPerDay));
    if (units >= unitsPerDay) units = 0, ++day;
}

// Local calendar time -> seconds since 1970 UTC, through the time zone's rules.
int64_t LocalToUnix(int64_t unixDay, int64_t secondOfDay) {
    int year, month, dayOfMonth;
    CivilFromDays(unixDay, year, month, dayOfMonth);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = dayOfMonth;
    tm.tm_hour = static_cast<int>(secondOfDay / 3600);
    tm.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    tm.tm_sec = static_cast<int>(secondOfDay % 60);
    tm.tm_isdst = -1;
    std::tm probe = tm;
    const std::time_t t = std::mktime(&probe);
    // mktime's error value is also a real second; a normalised result tells them apart.
    if (t == static_cast<std::time_t>(-1) && probe.tm_year != tm.tm_year) {
        return unixDay * 86'400 + secondOfDay;  // outside the zone data: take it as UTC
    }
    return static_cast<int64_t>(t);
}

// Seconds since 1970 UTC -> local day number and second of day.
void UnixToLocal(int64_t seconds, int64_t& unixDay, int64_t& secondOfDay) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) {
        unixDay = seconds >= 0 ? seconds / 86'400 : -((-seconds + 86'399) / 86'400);
        secondOfDay = seconds - unixDay * 86'400;
        return;
    }
    unixDay = DaysFromCivil(int64_t(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday);
    secondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    const bool validDate = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                           day <= DaysInMonth(year, month);
    const bool validTime = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
                           second < 60 && millisecond >= 0 && millisecond < 1000;
    if (!validDate || !validTime) throw Exception("Invalid date or time");
    const double time =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86'400'000.0;
    return Compose(DaysFromCivil(year, month, day) - UnixDayOfDateTimeZero, time);
}

TDateParts DecodeDateTime(TDateTime value) {
    int64_t day, ms;
    Split(value, 86'400'000, day, ms);
    TDateParts parts;
    const int64_t unixDay = day + UnixDayOfDateTimeZero;
    CivilFromDays(unixDay, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int>(ms / 3'600'000);
    parts.Minute = static_cast<int>(ms / 60'000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(ms % 1000);
    // 1970-01-01 was a Thursday (5 in the 1 = Sunday numbering).
    parts.DayOfWeek = static_cast<int>(((unixDay + 4) % 7 + 7) % 7) + 1;
    return parts;
}

TFileTime DateTimeToFileTime(TDateTime value) {
    int64_t day, ticks;
    Split(value, TicksPerDay, day, ticks);
    const int64_t seconds = LocalToUnix(day + UnixDayOfDateTimeZero, ticks / TicksPerSecond);
    return FileTimeFromUnix(seconds, 0) + ticks % TicksPerSecond;
}

TDateTime FileTimeToDateTime(TFileTime fileTime) {
    int64_t seconds = fileTime / TicksPerSecond;
    int64_t rest = fileTime % TicksPerSecond;
    if (rest < 0) rest += TicksPerSecond, --seconds;
    int64_t unixDay, secondOfDay;
    UnixToLocal(seconds - FileTimeUnixEpochSeconds, unixDay, secondOfDay);
    const double time =
        static_cast<double>(secondOfDay * TicksPerSecond + rest) / static_cast<double>(TicksPerDay);
    return Compose(unixDay - UnixDayOfDateTimeZero, time);
}

TDateTime Now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    int64_t seconds = ns / 1'000'000'000, rest = ns % 1'000'000'000;
    if (rest < 0) rest += 1'000'000'000, --seconds;
    return FileTimeToDateTime(FileTimeFromUnix(seconds, rest));
}

}  // namespace kw
