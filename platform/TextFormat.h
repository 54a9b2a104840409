// Formats a text with values the way the language texts expect:
// %s a text, %d an integer (%.4d zero-padded), %n and %.0n a number with
// thousands separators, %% a percent sign. A placeholder without a value, or
// with a value of the wrong kind, is formatted from what is there; it never throws.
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

// The grouping used by %n, "1,234,567" with the locale's separator.
std::string GroupThousands(int64_t value);

}  // namespace kw
