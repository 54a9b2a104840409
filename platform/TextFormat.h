// Formats a text with values the way the language texts expect:
// %s a text, %d an integer (%.4d zero-padded), %x hexadecimal, %n and %.0n a number
// with thousands separators (two decimals unless a precision is given), %f fixed-point,
// %% a percent sign, %[one|other] the word form that suits the value before it
// ("%d %[file|files]": "1 file", "0 files"). A placeholder may carry an index ("%1:s"), "-" for
// left alignment and a width ("%5d"). A placeholder without a value stays as written; one with a
// value of another kind is formatted from what is there; it never throws. Separators come from the
// user's locale (LC_ALL / LC_NUMERIC / LANG), read once. Thread safety: any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kw {

using FormatArg = std::variant<int64_t, double, std::string>;

std::string FormatText(std::string_view format, std::span<const FormatArg> args);
inline std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

// The 1-based character position of the 1-based byte position `byte` of a UTF-8 text,
// as a user counts positions in an error message. Bytes 10xxxxxx continue a character
// and begin none; a position past the end counts the whole text.
int CharacterPosition(std::string_view utf8, int byte);

// The grouping used by %n, "1,234,567" with the locale's separator.
std::string GroupThousands(int64_t value);

// The locale's separators as %n uses them: "," and "." when the locale has no
// grouping or cannot be made.
const std::string& ThousandSeparator();
const std::string& DecimalSeparator();

}  // namespace kw
