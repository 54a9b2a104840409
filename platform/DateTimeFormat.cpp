// FormatDateTime: the pattern letters of the language files. The short and long
// formats are fixed and ISO-like rather than taken from the locale, so logs and lists
// read the same everywhere: short date "yyyy-mm-dd", long date "dddd, d mmmm yyyy",
// short time "hh:nn", long time "hh:nn:ss". Day and month names are English.

#include <cctype>
#include <string>

#include "platform/DateTime.h"

namespace kw {
namespace {

// Turns a date and time into text by walking a pattern once from left to right. FormatDateTime
// decodes the value; Format cuts the pattern into quoted text, runs of one repeated letter and
// literal characters, and Token decides what a run prints. Letters that stand for a whole format
// send Format through one of the constants below, one level deep. Both levels append to the same
// out_, which Result moves away at the end, so a formatter serves a single call.
constexpr const char* ShortDateFormat = "yyyy-mm-dd";
constexpr const char* LongDateFormat = "dddd, d mmmm yyyy";
constexpr const char* ShortTimeFormat = "hh:nn";
constexpr const char* LongTimeFormat = "hh:nn:ss";

constexpr const char* MonthNames[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
// Sunday comes first because Day indexes with DayOfWeek - 1: 1 prints Sunday and 7 prints
// Saturday.
constexpr const char* DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

char Lower(char c) {
    // tolower is undefined for negative values other than EOF, and bytes above 127 are negative
    // where char is signed; hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Only `text` is lowered, so `word` must be given in lower case. `at` must not exceed text.size(),
// or the unsigned subtraction would wrap.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[at + i]) != word[i]) return false;
    }
    return true;
}

// Pads with zeros on the left but never cuts: Number(7, 2) is "07", Number(123, 2) is "123".
std::string Number(int value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

// True when the pattern, outside quotes, asks for a 12-hour clock.
bool UsesTwelveHours(std::string_view pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '"' || pattern[i] == '\'') {
            size_t close = pattern.find(pattern[i], i + 1);
            // An unclosed quote makes the rest of the pattern literal, as in Format, so no marker
            // can follow.
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p") ||
                   StartsWithNoCase(pattern, i, "ampm")) {
            return true;
        }
    }
    return false;
}

class TFormatter {
  public:
    TFormatter(const TDateParts& parts, bool hasTime) : p_(parts), hasTime_(hasTime) {}

    void Format(std::string_view pattern, int depth) {
        // Settled before the walk because the marker usually comes after the hour it changes: at
        // 15:04, "h:nn am/pm" must already print 3 when it reaches the h.
        const bool twelveHours = UsesTwelveHours(pattern);
        bool afterHour = false;
        size_t i = 0;
        while (i < pattern.size()) {
            const char c = pattern[i];
            if (c == '"' || c == '\'') {
                size_t close = pattern.find(c, i + 1);
                // With no closing quote the rest is copied as text; i then becomes size + 1, which
                // still ends the loop.
                if (close == std::string_view::npos) close = pattern.size();
                out_.append(pattern.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            const char letter = Lower(c);
            size_t run = 1;
            while (i + run < pattern.size() && Lower(pattern[i + run]) == letter) ++run;
            const size_t used = Token(pattern, i, letter, run, twelveHours, afterHour, depth);
            // Only one character is copied, in its original case, so the rest of an unknown run is
            // looked at again one by one.
            if (used == 0) {
                out_ += c;
                ++i;
            } else {
                i += used;
            }
        }
    }

    std::string Result() && { return std::move(out_); }

  private:
    // Appends the token at `at`; returns the characters it used, 0 for a literal.
    size_t Token(std::string_view pattern, size_t at, char letter, size_t run, bool twelveHours,
                 bool& afterHour, int depth) {
        const bool wasAfterHour = afterHour;
        // Every token but h ends the "after an hour" state, while literals restore it below. In
        // "hh:mm" the colon keeps it and mm prints minutes; in "hh:nn mm" the nn clears it and mm
        // prints the month.
        afterHour = false;
        switch (letter) {
            case 'y':
                out_ += run <= 2 ? Number(p_.Year % 100, 2) : Number(p_.Year, 4);
                return run;
            case 'm':
                if (run <= 2 && wasAfterHour) return Append(Number(p_.Minute, int(run)), run);
                return Month(run);
            case 'd':
                // Day consumes at most six letters, so a seventh d starts a new token and prints
                // the day number.
                return Day(std::min<size_t>(run, 6), depth);
            case 'h':
                afterHour = true;
                return Append(Number(twelveHours ? Hour12() : p_.Hour, run >= 2 ? 2 : 1), run);
            case 'n':
                return Append(Number(p_.Minute, run >= 2 ? 2 : 1), run);
            case 's':
                return Append(Number(p_.Second, run >= 2 ? 2 : 1), run);
            case 'z':
                return Append(Number(p_.Millisecond, run >= 3 ? 3 : 1), run);
            case 't':
                return Nested(run == 1 ? ShortTimeFormat : LongTimeFormat, run, depth);
            case 'c':
                // The lengths Nested returns are ignored: the whole run counts as used, so "cc"
                // prints the date once.
                Nested(ShortDateFormat, 1, depth);
                if (hasTime_) out_ += ' ', Nested(LongTimeFormat, 1, depth);
                return run;
            case 'a':
                return AmPm(pattern, at);
            default:
                afterHour = wasAfterHour;
                return 0;
        }
    }

    size_t Append(const std::string& text, size_t used) {
        out_ += text;
        return used;
    }

    size_t Month(size_t run) {
        // The name is looked up even when a number is printed, so Month must be 1 to 12 for any
        // run length.
        const std::string name = MonthNames[p_.Month - 1];
        if (run == 1) return Append(Number(p_.Month, 1), run);
        if (run == 2) return Append(Number(p_.Month, 2), run);
        return Append(run == 3 ? name.substr(0, 3) : name, run);
    }

    size_t Day(size_t run, int depth) {
        const std::string name = DayNames[p_.DayOfWeek - 1];
        switch (run) {
            case 1:
                return Append(Number(p_.Day, 1), 1);
            case 2:
                return Append(Number(p_.Day, 2), 2);
            case 3:
                return Append(name.substr(0, 3), 3);
            case 4:
                return Append(name, 4);
            case 5:
                return Nested(ShortDateFormat, 5, depth);
            default:
                return Nested(LongDateFormat, 6, depth);
        }
    }

    // The fixed formats contain no further nested formats; the depth guard keeps it so.
    size_t Nested(const char* format, size_t used, int depth) {
        if (depth < 1) Format(format, depth + 1);
        return used;
    }

    // Hours 0 and 12 both print as 12, and 13 prints as 1.
    int Hour12() const { return p_.Hour % 12 == 0 ? 12 : p_.Hour % 12; }

    size_t AmPm(std::string_view pattern, size_t at) {
        const bool pm = p_.Hour >= 12;
        if (StartsWithNoCase(pattern, at, "am/pm")) {
            // The letters come from the pattern itself, which keeps their case: in the afternoon
            // "AM/PM" gives "PM" and "am/pm" gives "pm". The offset 3 skips "am/".
            const std::string_view word = pattern.substr(at + (pm ? 3 : 0), 2);
            return Append(std::string(word), 5);
        }
        if (StartsWithNoCase(pattern, at, "a/p")) {
            return Append(std::string(1, pattern[at + (pm ? 2 : 0)]), 3);
        }
        if (StartsWithNoCase(pattern, at, "ampm")) return Append(pm ? "PM" : "AM", 4);
        return 0;
    }

    const TDateParts& p_;
    const bool hasTime_;
    std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    const TDateParts parts = DecodeDateTime(value);
    // A value at exactly midnight counts as a date alone, so "c" leaves the time out.
    const bool hasTime = parts.Hour || parts.Minute || parts.Second || parts.Millisecond;
    TFormatter formatter(parts, hasTime);
    formatter.Format(pattern.empty() ? std::string_view("c") : pattern, 0);
    return std::move(formatter).Result();
}

}  // namespace kw
