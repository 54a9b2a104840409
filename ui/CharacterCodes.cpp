// The character table's codes: shown characters, names and inserted texts.

#include "ui/CharacterCodes.h"

#include <cstdio>

#include "foundation/ResourceLibrary.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

// Windows-1252 at 0x80..0x9F; 0 where the code page assigns nothing.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The ASCII names of the control codes 0..31.
constexpr const char* ControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The same number as EntityBase + 0, which is why CodeEntityName answers code 0 itself: a lookup
// would return this text as an entity.
constexpr int UnusedName = 1000;
constexpr int EntityBase = 1000;
constexpr int NameBase = 2000;

std::string HexEscape(int code) {
    char text[8];
    // Two digits are forced, so code 11 becomes \x0B. For byte codes the result is four characters
    // plus the terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "\\x%.2X", code);
    return text;
}

}  // namespace

bool IsControlCode(int code) {
    return (code >= 0 && code < 0x20) || code == 0x7F;
}

QString CodeCellText(int code) {
    if (code >= 0 && code < 0x20) return QString(ControlNames[code]);
    if (code == 0x7F) return QString("DEL");
    if (code >= 0x80 && code < 0xA0) {
        // The table starts at 0x80: code 0x80 reads entry 0, the euro sign, and 0x81 reads a 0 and
        // leaves the cell empty.
        const char16_t c = Cp1252High[code - 0x80];
        return c == 0 ? QString() : QString(QChar(c));
    }
    // Outside the range handled above, Windows-1252 and Unicode agree, so the code is the
    // character: 233 is U+00E9.
    return QString(QChar(static_cast<char16_t>(code)));
}

std::string CodeInsertText(int code) {
    switch (code) {
        case 7:
            return "\\a";
        case 9:
            return "\\t";
        case 10:
        case 13:
            return "\n";
        case 12:
            return "\\f";
        // The backslash is 92, inside the printable range tested below, so it must be caught here
        // or it would go in single and start an escape.
        case '\\':
            return "\\\\";
        default:
            break;
    }
    if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
    // Left over are the remaining control codes, 127 and the upper half: 200 gives \xC8.
    return HexEscape(code);
}

std::string CodeName(const TResourceLibrary* library, int code) {
    std::string name;
    const std::string character(1, static_cast<char>(code));
    if (code >= '0' && code <= '9') {
        // One format serves all ten digits: for '7' string 2048 is loaded and "7" filled in. The
        // two letter ranges work alike, with 2065 and 2097.
        name = FormatText(LoadResourceString(library, NameBase + '0'), {character});
    } else if (code >= 'A' && code <= 'Z') {
        name = FormatText(LoadResourceString(library, NameBase + 'A'), {character});
    } else if (code >= 'a' && code <= 'z') {
        name = FormatText(LoadResourceString(library, NameBase + 'a'), {character});
    } else {
        name = LoadResourceString(library, NameBase + code);
    }
    // An empty string counts as no name, whichever branch it came from.
    return name.empty() ? LoadResourceString(library, UnusedName) : name;
}

std::string CodeEntityName(const TResourceLibrary* library, int code) {
    return code == 0 ? std::string() : LoadResourceString(library, EntityBase + code);
}

}  // namespace kw
