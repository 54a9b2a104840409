// Reading a stored 16-bit number (a command code, a shortcut) back from its text.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kw {

// Decimal digits only, 0..65535: no sign, blanks or base prefix, so that a name never
// reads as a number.
inline std::optional<std::uint16_t> ParseWordNumber(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace kw
