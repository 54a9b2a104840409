// FormatText and the locale's number punctuation. Numbers are converted with
// std::to_chars, which ignores the C library locale a GUI toolkit may have switched.

#include "platform/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>

namespace kw {
namespace {

// Widths and precisions beyond this are a typo in a language file, not a wish for
// a megabyte of blanks: such a placeholder is copied as written.
constexpr int MaxWidth = 1024;
constexpr int MaxPrecision = 64;

struct TNumberPunct {
    std::string Thousands = ",";
    std::string Decimal = ".";
    std::string Grouping = "\3";
};

bool IsPlainAscii(char c) {
    return c > 0x1F && c < 0x7F;
}

TNumberPunct LoadNumberPunct() {
    TNumberPunct result;
    try {
        const std::locale locale("");
        const auto& facet = std::use_facet<std::numpunct<char>>(locale);
        const std::string grouping = facet.grouping();
        const char thousands = facet.thousands_sep();
        const char decimal = facet.decimal_point();
        // A multi-byte separator (such as a narrow no-break space) reaches numpunct<char>
        // as a stray byte: keep the plain defaults then.
        if (!grouping.empty() && grouping[0] > 0 && IsPlainAscii(thousands) &&
            IsPlainAscii(decimal) && thousands != decimal) {
            result.Thousands = std::string(1, thousands);
            result.Decimal = std::string(1, decimal);
            result.Grouping = grouping;
        }
    } catch (const std::exception&) {
        // No such locale installed: the defaults stand.
    }
    return result;
}

const TNumberPunct& NumberPunct() {
    static const TNumberPunct punct = LoadNumberPunct();
    return punct;
}

// Inserts separators into a run of digits following the locale's grouping: the
// first size counts from the right, the last size repeats, a size <= 0 ends grouping.
std::string GroupDigits(std::string_view digits) {
    const TNumberPunct& punct = NumberPunct();
    std::string reversed;
    size_t groupIndex = 0, inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        const char size = punct.Grouping[std::min(groupIndex, punct.Grouping.size() - 1)];
        if (size > 0 && size != std::numeric_limits<char>::max() &&
            inGroup == static_cast<size_t>(size)) {
            reversed.append(punct.Thousands.rbegin(), punct.Thousands.rend());
            ++groupIndex;
            inGroup = 0;
        }
        reversed += digits[i];
        ++inGroup;
    }
    return {reversed.rbegin(), reversed.rend()};
}

std::string UnsignedDigits(uint64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> AsInteger(const FormatArg& arg) {
    if (const auto* i = std::get_if<int64_t>(&arg)) return *i;
    if (const auto* d = std::get_if<double>(&arg)) {
        // 2^63 as a double: the first value that no longer fits.
        if (std::isfinite(*d) && std::fabs(*d) < 9223372036854775808.0) {
            return static_cast<int64_t>(std::trunc(*d));
        }
        return std::nullopt;
    }
    return ParseInteger(std::get<std::string>(arg));
}

std::string ShortestText(double value) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

std::optional<double> AsDouble(const FormatArg& arg) {
    if (const auto* i = std::get_if<int64_t>(&arg)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&arg)) return *d;
    const std::string& text = std::get<std::string>(arg);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string AsText(const FormatArg& arg) {
    if (const auto* i = std::get_if<int64_t>(&arg)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&arg)) return ShortestText(*d);
    return std::get<std::string>(arg);
}

// Fixed-point text with `precision` decimals, the integer part grouped on request.
std::string FixedText(double value, int precision, bool grouped) {
    if (!std::isfinite(value)) return ShortestText(value);
    std::string buffer(400 + MaxPrecision, '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::fixed, precision);
    std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string out = negative ? "-" : "";
    out += grouped ? GroupDigits(whole) : std::string(whole);
    if (point != std::string_view::npos)
        out += NumberPunct().Decimal + std::string(text.substr(point + 1));
    return out;
}

// Integers exactly, byte counts beyond 2^53 included, with zero decimals appended.
std::string IntegerFixedText(int64_t value, int precision, bool grouped) {
    const std::string digits = UnsignedDigits(Magnitude(value));
    std::string out = value < 0 ? "-" : "";
    out += grouped ? GroupDigits(digits) : digits;
    if (precision > 0)
        out += NumberPunct().Decimal + std::string(static_cast<size_t>(precision), '0');
    return out;
}

std::string DecimalText(int64_t value, int precision) {
    std::string digits = UnsignedDigits(Magnitude(value));
    if (precision > static_cast<int>(digits.size()))
        digits.insert(0, precision - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string HexText(int64_t value, int precision) {
    // Negative values that fit 32 bits print as the 32-bit pattern, the way colour
    // values ($00BBGGRR, stored signed) are written.
    const uint64_t bits = value < 0 && value >= std::numeric_limits<int32_t>::min()
                              ? static_cast<uint32_t>(value)
                              : static_cast<uint64_t>(value);
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
    std::string digits(buffer, end);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (precision > static_cast<int>(digits.size()))
        digits.insert(0, precision - digits.size(), '0');
    return digits;
}

struct TPlaceholder {
    std::optional<int> Index;
    bool LeftAlign = false;
    int Width = 0;
    std::optional<int> Precision;
    char Type = 0;
    size_t Length = 0;  // characters from the "%" through the type letter
};

// Reads a non-negative number at `pos`; nullopt when there is none or it is too big.
std::optional<int> ReadNumber(std::string_view format, size_t& pos, int limit) {
    const size_t start = pos;
    int value = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        value = std::min(value * 10 + (format[pos] - '0'), limit + 1);
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return value;
}

// Parses "%[index:][-][width][.precision]type" at `start`; nullopt when malformed.
std::optional<TPlaceholder> ParsePlaceholder(std::string_view format, size_t start) {
    TPlaceholder p;
    size_t pos = start + 1;
    const size_t numberStart = pos;
    std::optional<int> number = ReadNumber(format, pos, MaxWidth);
    if (number && pos < format.size() && format[pos] == ':') {
        p.Index = *number;
        ++pos;
        number.reset();
    } else {
        pos = numberStart;
    }
    if (pos < format.size() && format[pos] == '-') p.LeftAlign = true, ++pos;
    if (std::optional<int> width = ReadNumber(format, pos, MaxWidth)) p.Width = *width;
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        p.Precision = ReadNumber(format, pos, MaxPrecision).value_or(0);
    }
    if (pos >= format.size() || p.Width > MaxWidth || p.Precision.value_or(0) > MaxPrecision) {
        return std::nullopt;
    }
    p.Type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[pos])));
    p.Length = pos + 1 - start;
    return p;
}

// The text of one placeholder for `arg`, before width padding.
std::string Render(const TPlaceholder& p, const FormatArg& arg) {
    switch (p.Type) {
        case 'd':
            if (auto value = AsInteger(arg)) return DecimalText(*value, p.Precision.value_or(0));
            return AsText(arg);
        case 'x':
            if (auto value = AsInteger(arg)) return HexText(*value, p.Precision.value_or(0));
            return AsText(arg);
        case 'n':
        case 'f':
            if (const auto* i = std::get_if<int64_t>(&arg)) {
                return IntegerFixedText(*i, p.Precision.value_or(2), p.Type == 'n');
            }
            if (auto value = AsDouble(arg)) {
                return FixedText(*value, p.Precision.value_or(2), p.Type == 'n');
            }
            return AsText(arg);
        default: {  // 's'
            std::string text = AsText(arg);
            if (p.Precision && static_cast<size_t>(*p.Precision) < text.size())
                text.resize(*p.Precision);
            return text;
        }
    }
}

void AppendPadded(std::string& out, std::string_view text, const TPlaceholder& p) {
    const size_t pad = p.Width > static_cast<int>(text.size()) ? p.Width - text.size() : 0;
    if (!p.LeftAlign) out.append(pad, ' ');
    out += text;
    if (p.LeftAlign) out.append(pad, ' ');
}

// A text value shown whole goes straight into `out`: a report formats one path per line.
void AppendValue(std::string& out, const TPlaceholder& p, const FormatArg& arg) {
    const auto* text = std::get_if<std::string>(&arg);
    if (text != nullptr && p.Type == 's' && !p.Precision) {
        AppendPadded(out, *text, p);
    } else {
        AppendPadded(out, Render(p, arg), p);
    }
}

bool IsKnownType(char type) {
    return type == 'd' || type == 'x' || type == 'n' || type == 'f' || type == 's';
}

// "%[one|other]" at `start`: the form for a count of one, or for any other count. A
// count that is missing or not a number takes the other form ("0 files", "2 files").
// Returns the length of the choice in the format, or 0 when it is not one.
size_t AppendCountForm(std::string& out, std::string_view format, size_t start,
                       const std::optional<int64_t>& count) {
    const size_t open = start + 1;
    if (open >= format.size() || format[open] != '[') return 0;
    const size_t close = format.find(']', open);
    if (close == std::string_view::npos) return 0;
    const std::string_view forms = format.substr(open + 1, close - open - 1);
    const size_t bar = forms.find('|');
    const bool one = count && (*count == 1 || *count == -1);
    if (bar == std::string_view::npos) {
        out.append(forms);
    } else {
        out.append(one ? forms.substr(0, bar) : forms.substr(bar + 1));
    }
    return close + 1 - start;
}

}  // namespace

std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t nextArg = 0;
    std::optional<int64_t> lastCount;  // the value before a "%[one|other]" choice
    size_t pos = 0;
    while (pos < format.size()) {
        const size_t percent = format.find('%', pos);
        out.append(format.substr(pos, percent - pos));
        if (percent == std::string_view::npos) break;
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out += '%';
            pos = percent + 2;
            continue;
        }
        if (const size_t length = AppendCountForm(out, format, percent, lastCount)) {
            pos = percent + length;
            continue;
        }
        const std::optional<TPlaceholder> p = ParsePlaceholder(format, percent);
        if (!p || !IsKnownType(p->Type)) {
            out += '%';  // not a placeholder: copied as it stands
            pos = percent + 1;
            continue;
        }
        const size_t argIndex = p->Index ? static_cast<size_t>(*p->Index) : nextArg;
        nextArg = argIndex + 1;
        if (argIndex < args.size()) {
            AppendValue(out, *p, args[argIndex]);
            lastCount = AsInteger(args[argIndex]);
        } else {
            out.append(format.substr(percent, p->Length));  // no value: keep it visible
        }
        pos = percent + p->Length;
    }
    return out;
}

std::string GroupThousands(int64_t value) {
    const std::string grouped = GroupDigits(UnsignedDigits(Magnitude(value)));
    return value < 0 ? "-" + grouped : grouped;
}

const std::string& ThousandSeparator() {
    return NumberPunct().Thousands;
}
const std::string& DecimalSeparator() {
    return NumberPunct().Decimal;
}

int CharacterPosition(std::string_view utf8, int byte) {
    const size_t end = std::min(utf8.size(), static_cast<size_t>(std::max(byte - 1, 0)));
    int characters = 1;
    for (size_t i = 0; i < end; ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++characters;
    }
    return characters;
}

}  // namespace kw
