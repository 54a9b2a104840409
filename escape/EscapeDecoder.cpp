// The escape codec's decoder: checks the configuration, walks the source once and
// reports faults through the error handler, which may reword or suppress them.

#include "escape/EscapeDecoder.h"

#include <algorithm>
#include <optional>

namespace kw {

namespace {

// Sets the in-error flag for the life of the object, so every way out of the error
// handler (return or exception) clears it again.
class InErrorScope {
  public:
    explicit InErrorScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~InErrorScope() { flag_ = false; }
    InErrorScope(const InErrorScope&) = delete;
    InErrorScope& operator=(const InErrorScope&) = delete;

  private:
    bool& flag_;
};

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte value of two hexadecimal digits, or nothing when either is not one.
std::optional<char> HexByte(char high, char low) {
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    if (h < 0 || l < 0) return std::nullopt;
    return static_cast<char>(h * 16 + l);
}

bool AllDifferent(std::string_view chars) {
    bool seen[256] = {};
    for (char c : chars) {
        auto& slot = seen[static_cast<unsigned char>(c)];
        if (slot) return false;
        slot = true;
    }
    return true;
}

}  // namespace

void TEscapeClass::ResetDefaults() {
    EscapeChar = '\\';
    HexChar = 'x';
    EscapeSource = "\\rntfa";
    EscapeDest = std::string("\\\r\n\t\f\a", 6);
    SpecialSource.clear();
    SpecialHandler = nullptr;
    ErrorHandler = nullptr;
}

std::string TEscapeClass::BuiltInMessage(TEscapeErrorKind kind, char escapeChar, char hexChar,
                                         int position) {
    const std::string pos = " (Pos: " + std::to_string(position) + ")";
    switch (kind) {
        case ekLengthMismatch:
            return "The length of Escape source and destination is not equal!";
        case ekDuplicateChars:
            return "Some chars in the escape source, escape special source, escape char and "
                   "escape hex char is duplicated!";
        case ekInvalidChar:
            return "Invalid character after " + std::string(1, escapeChar) + pos;
        case ekTrailingEscape:
            return "Trailing " + std::string(1, escapeChar) + pos;
        case ekHexTooShort:
            // Historically this kind had no text of its own; an empty message helps nobody.
            return "Incomplete hex code after " + std::string(1, hexChar) + pos;
        case ekBadHex:
            return "Bad Hex code after " + std::string(1, hexChar) + pos;
    }
    return "Escape error" + pos;
}

// Returns when the error handler suppressed the error; raises EEscapeError otherwise.
void TEscapeClass::RaiseError(TEscapeErrorKind kind, std::string_view source, int position) {
    if (inError_) {
        // A fault while the handler words another one: no second round through it.
        throw EEscapeError(BuiltInMessage(kind, EscapeChar, HexChar, position), position);
    }
    std::string message;
    bool raise = true;
    if (ErrorHandler) {
        InErrorScope scope(inError_);
        ErrorHandler(kind, source, position, message, raise);
    }
    if (!raise) return;
    if (message.empty()) message = BuiltInMessage(kind, EscapeChar, HexChar, position);
    throw EEscapeError(message, position);
}

void TEscapeClass::CheckConfiguration(std::string_view source) {
    if (EscapeSource.size() < EscapeDest.size()) RaiseError(ekLengthMismatch, source, 0);
    if (!AllDifferent(EscapeSource + SpecialSource + HexChar)) {
        RaiseError(ekDuplicateChars, source, 0);
    }
}

// Appends the special escape whose character sits at index `at` (0-based) and
// returns how many characters after the escape character it used up.
size_t TEscapeClass::DecodeSpecial(std::string_view source, size_t at, std::string& out) {
    if (!SpecialHandler) {
        out += source[at];
        return 1;
    }
    std::string replacement;
    int consumed = 1;
    SpecialHandler(source, static_cast<int>(at) + 1, replacement, consumed);
    out += replacement;
    // A handler that claims less than nothing or more than is there must not send
    // the walk backwards or past the end.
    const size_t remaining = source.size() - at;
    if (consumed < 0) return 0;
    return std::min(static_cast<size_t>(consumed), remaining);
}

// Decodes the escape whose escape character sits at index i (0-based, not the last
// byte); returns the index after the sequence.
size_t TEscapeClass::DecodeSequence(std::string_view source, size_t i, std::string& out) {
    const size_t at = i + 1;  // the character after the escape character
    const char d = source[at];
    const int position = static_cast<int>(at) + 1;
    if (d == HexChar) {
        if (source.size() - at - 1 < 2) {
            RaiseError(ekHexTooShort, source, position);
        } else if (auto byte = HexByte(source[at + 1], source[at + 2])) {
            out += *byte;
            return at + 3;
        } else {
            RaiseError(ekBadHex, source, position);
        }
        out += EscapeChar;
        out += d;
        return at + 1;
    }
    if (SpecialSource.find(d) != std::string::npos) return at + DecodeSpecial(source, at, out);
    const size_t index = EscapeSource.find(d);
    if (index != std::string::npos) {
        out += index < EscapeDest.size() ? EscapeDest[index] : d;
        return at + 1;
    }
    RaiseError(ekInvalidChar, source, position);
    out += EscapeChar;
    out += d;
    return at + 1;
}

std::string TEscapeClass::Decode(std::string_view source) {
    CheckConfiguration(source);
    std::string out;
    out.reserve(source.size());
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] != EscapeChar) {
            out += source[i++];
        } else if (i + 1 == source.size()) {
            RaiseError(ekTrailingEscape, source, static_cast<int>(source.size()));
            break;  // suppressed: the escape character is dropped
        } else {
            i = DecodeSequence(source, i, out);
        }
    }
    return out;
}

}  // namespace kw
