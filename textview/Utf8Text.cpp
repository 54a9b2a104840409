// One decoding step shared by counting, decoding and offset finding, so that all
// three see the same characters in malformed text.
#include "textview/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace kw {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the character at data[0]; returns the bytes it takes (at least 1).
int DecodeStep(const unsigned char* data, qsizetype left, char32_t& code) {
    const unsigned char lead = data[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        code = kReplacement;
        return 1;
    }
    if (left < length || data[1] < low || data[1] > high) {
        code = kReplacement;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(data[i])) {
            code = kReplacement;
            return 1;
        }
        code = (code << 6) | (data[i] & 0x3F);
    }
    return length;
}

int UnitsOf(char32_t code) {
    return code >= 0x10000 ? 2 : 1;
}

}  // namespace

qsizetype Utf16Length(const char* data, qsizetype size) {
    auto bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype units = 0;
    for (qsizetype at = 0; at < size;) {
        // Eight ASCII bytes at a time: the common case of source and log files.
        if (at + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                units += 8;
                continue;
            }
        }
        if (bytes[at] < 0x80) {
            ++at;
            ++units;
            continue;
        }
        char32_t code;
        at += DecodeStep(bytes + at, size - at, code);
        units += UnitsOf(code);
    }
    return units;
}

QString DecodeUtf8(const char* data, qsizetype size) {
    auto bytes = reinterpret_cast<const unsigned char*>(data);
    QString text;
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        char32_t code;
        at += DecodeStep(bytes + at, size - at, code);
        if (code >= 0x10000) {
            text.append(QChar::highSurrogate(code));
            text.append(QChar::lowSurrogate(code));
        } else {
            text.append(QChar(static_cast<char16_t>(code)));
        }
    }
    return text;
}

qsizetype Utf8OffsetOfUnit(const char* data, qsizetype size, qsizetype unit, int* inside) {
    if (inside) *inside = 0;
    auto bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype at = 0;
    while (at < size && unit > 0) {
        // Eight ASCII bytes at a time, so that reaching far into a long line stays quick.
        if (unit >= 8 && at + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                unit -= 8;
                continue;
            }
        }
        char32_t code;
        const int step = DecodeStep(bytes + at, size - at, code);
        if (UnitsOf(code) > unit) {
            if (inside) *inside = 1;
            break;
        }
        unit -= UnitsOf(code);
        at += step;
    }
    return at;
}

}  // namespace kw
