// JSON strings and base64 for kwcli's JSON output.

#include "cli/JsonText.h"

#include <cstdint>

namespace kw {

namespace {

// The length of the well-formed UTF-8 character at the start of `bytes`; 0 when the
// first byte does not start one.
size_t Utf8CharLength(std::string_view bytes) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below. Callers must pass at least one byte, since byte(0) is read unchecked.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; a stray
    // continuation byte (0x80 to 0xBF) falls through to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The size test must come first: it keeps byte(1) and the loop below inside the view when a
    // character is cut off. ED A0 80 fails here, as A0 is above the 9F limit set for ED.
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendEscaped(std::string& out, char c) {
    static constexpr char Hex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<uint8_t>(c) < 0x20) {
                out += "\\u00";
                out += Hex[static_cast<uint8_t>(c) >> 4];
                out += Hex[static_cast<uint8_t>(c) & 0xF];
            } else {
                out += c;
            }
    }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8CharLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    while (!bytes.empty()) {
        const size_t length = Utf8CharLength(bytes);
        // Dropping a single byte lets decoding resume at the very next one, so a valid character
        // after a bad byte survives. A cut-off E2 82 yields two replacement characters, one per
        // byte.
        if (length == 0) {
            out += "\\ufffd";
            bytes.remove_prefix(1);
        } else if (length == 1) {
            AppendEscaped(out, bytes[0]);
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    out += '"';
}

void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char Digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Three bytes become four 6-bit digits, highest first: "Man" is 0x4D616E, split into 19, 22, 5
    // and 46, or "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                               static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += Digits[(group >> shift) & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0) return;
    // The missing low bytes count as zero and '=' pads the output to four characters: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (rest == 2) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    out += Digits[(group >> 18) & 0x3F];
    out += Digits[(group >> 12) & 0x3F];
    out += rest == 2 ? Digits[(group >> 6) & 0x3F] : '=';
    out += '=';
}

void AppendJsonName(std::string& out, std::string_view name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, text);
    // The base64 copy is added only when the string above had to replace bytes, so its presence
    // tells a reader that the plain member is not exact.
    if (IsValidUtf8(text)) return;
    out += ",\"";
    out += name;
    out += "_base64\":\"";
    AppendBase64(out, text);
    out += '"';
}

}  // namespace kw
