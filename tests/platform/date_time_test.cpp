// Date-time values: encoding and decoding with the sign rule of negative values,
// conversions to and from file times through the local zone, and FormatDateTime.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "platform/DateTime.h"
#include "platform/KwException.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

using test::ScopedEnv;

TEST(DateTime, EncodeAndDecode) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double expected;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1899, 12, 30, 12, 0, 0, 0, 0.5},
        {1899, 12, 31, 6, 0, 0, 0, 1.25},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},  // the fraction is the time of day, whatever the sign
        {1899, 12, 28, 18, 0, 0, 0, -2.75},
        {1900, 3, 1, 0, 0, 0, 0, 61.0},
        {2000, 2, 29, 0, 0, 0, 0, 36585.0},
        {2024, 1, 1, 0, 0, 0, 0, 45292.0},
        {1, 1, 1, 0, 0, 0, 0, -693593.0},
        {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        const TDateTime value = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_DOUBLE_EQ(value, c.expected) << c.y << "-" << c.mo << "-" << c.d;
        const TDateParts parts = DecodeDateTime(value);
        EXPECT_EQ(std::tie(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute),
                  std::tie(c.y, c.mo, c.d, c.h, c.mi));
    }
    const TDateParts parts = DecodeDateTime(EncodeDateTime(2023, 7, 14, 23, 59, 58, 999));
    EXPECT_EQ(parts.Second, 58);
    EXPECT_EQ(parts.Millisecond, 999);
    EXPECT_EQ(parts.DayOfWeek, 6);  // a Friday, 1 being Sunday

    const int invalid[][7] = {{2023, 2, 29, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0},
                              {0, 1, 1, 0, 0, 0, 0},     {2023, 1, 1, 24, 0, 0, 0},
                              {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 0, 1000}};
    for (const auto& v : invalid) {
        EXPECT_THROW(EncodeDateTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]), Exception);
    }
}

TEST(DateTime, FileTimesThroughTheLocalZone) {
    ScopedEnv utc("TZ", "UTC0");
    // 1970-01-01 00:00 UTC is day 25569.
    EXPECT_EQ(DateTimeToFileTime(25569.0), FileTimeFromUnix(0, 0));
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(FileTimeFromUnix(0, 0)), 25569.0);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(FileTimeFromUnix(86400 / 2, 0)), 25569.5);
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000);
    {
        // Three hours east of UTC, no daylight saving: local midnight is 21:00 UTC.
        ScopedEnv east("TZ", "XYZ-3");
        EXPECT_EQ(DateTimeToFileTime(25569.0), FileTimeFromUnix(-3 * 3600, 0));
        EXPECT_DOUBLE_EQ(FileTimeToDateTime(FileTimeFromUnix(0, 0)), 25569.125);
    }
    // Before 1899-12-30 the sign rule applies on the way back too.
    const TDateTime early = EncodeDateTime(1850, 6, 1, 6, 0, 0, 0);
    EXPECT_LT(early, 0);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(DateTimeToFileTime(early)), early);
}

TEST(DateTime, RoundTripsInTheAmbientZone) {
    // File times of the past, present and future, with sub-second parts: back within a
    // millisecond (what a double of days holds).
    const TFileTime times[] = {FileTimeFromUnix(0, 0), FileTimeFromUnix(1'700'000'000, 123'456'700),
                               FileTimeFromUnix(-1'000'000'000, 5'000'000),
                               FileTimeFromUnix(4'000'000'000, 999'000'000)};
    for (TFileTime time : times) {
        EXPECT_NEAR(static_cast<double>(DateTimeToFileTime(FileTimeToDateTime(time))),
                    static_cast<double>(time), 10'000.0)
            << time;
    }
    const TDateTime local = EncodeDateTime(2021, 3, 4, 5, 6, 7, 8);
    EXPECT_NEAR(FileTimeToDateTime(DateTimeToFileTime(local)), local, 1e-8);

    const TDateTime before = Now();
    EXPECT_GT(before, 45000.0);  // after 2023
    EXPECT_GE(Now(), before);
}

// Search workers convert file times side by side (the date filters, the result list),
// while libarchive turns zip members' dates into times on the archive workers. With TZ
// unset the C library copies the zone's name again on every mktime, under a lock of its
// own; each thread still gets the one answer. Under ThreadSanitizer this also shows that
// tools/tsan-suppressions.txt covers that lock with or without libc's debug symbols.
TEST(DateTime, ConversionsOnSeveralThreadsAtOnce) {
    ScopedEnv systemZone("TZ", std::nullopt);
    const TFileTime time = FileTimeFromUnix(1'700'000'000, 0);
    const TDateTime local = FileTimeToDateTime(time);
    const TFileTime back = DateTimeToFileTime(local);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                if (FileTimeToDateTime(time) != local || DateTimeToFileTime(local) != back) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DateTime, FormatDateTimePatterns) {
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* pattern;
        TDateTime value;
        const char* expected;
    };
    const Case cases[] = {
        {"hh:nn:ss", 0.5, "12:00:00"},
        {"d hh:nn", 1.25, "31 06:00"},
        {"hh:nn:ss", 1.0 / 86400 * 3725, "01:02:05"},
        {"yyyy-mm-dd hh:nn:ss.zzz", value, "2024-03-05 14:07:09.045"},
        {"d/m/yy h:n:s z", value, "5/3/24 14:7:9 45"},
        {"ddd dddd mmm mmmm", value, "Tue Tuesday Mar March"},
        {"ddddd", value, "2024-03-05"},
        {"dddddd", value, "Tuesday, 5 March 2024"},
        {"t", value, "14:07"},
        {"tt", value, "14:07:09"},
        {"ddddd t", value, "2024-03-05 14:07"},
        {"c", value, "2024-03-05 14:07:09"},
        {"c", EncodeDateTime(2024, 3, 5, 0, 0, 0, 0), "2024-03-05"},
        {"", value, "2024-03-05 14:07:09"},
        {"hh:mm", value, "14:07"},  // m after an hour is minutes
        {"h mm", value, "14 07"},
        {"mm/dd", value, "03/05"},  // otherwise the month
        {"h:nn am/pm", value, "2:07 pm"},
        {"h:nn AM/PM", EncodeDateTime(2024, 3, 5, 0, 30, 0, 0), "12:30 AM"},
        {"h a/p", value, "2 p"},
        {"hh ampm", value, "02 PM"},
        {"YYYY-MM-DD HH:NN", value, "2024-03-05 14:07"},
        {"\"d\" 'yyyy' d", value, "d yyyy 5"},
        {"'unclosed", value, "unclosed"},
        {"x - q!", value, "x - q!"},
        {"hh:nn", -1.25, "06:00"},
        {"yyyy-mm-dd", -1.25, "1899-12-29"},
        {"yyyy-mm-dd hh:nn", std::nan(""), "1899-12-30 00:00"},
        {"yyyy", 1e12, "1899"},
        {"hh:nn:ss", 0.99999999999, "00:00:00"},  // rounds into the next day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.pattern, c.value), c.expected)
            << "pattern \"" << c.pattern << "\"";
    }
}

}  // namespace
}  // namespace kw
