// Loading a one-line text into the editor's lines and joining them again.

#include "ui/EditorText.h"

namespace kw {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of a well-formed \xHH at `at`, else -1.
int HexEscapeAt(std::string_view text, size_t at) {
    if (at + 4 > text.size() || text[at] != '\\' || text[at + 1] != 'x') return -1;
    const int high = HexValue(text[at + 2]);
    const int low = HexValue(text[at + 3]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The length of the well-formed UTF-8 sequence at `at`, with its code point; 0 when
// the bytes there are not one.
size_t Utf8Sequence(const std::string& bytes, size_t at, char32_t& codePoint) {
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t low = 0x80;  // the least code point each length may spell (no overlong forms)
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < low || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

// Whether the editor can show the character as itself and write it back unchanged:
// no control character, no line or paragraph separator (they would split the line)
// and no backslash (written back, it would start an escape).
bool ShowsAsItself(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    return c != '\\' && c != 0x2028 && c != 0x2029;
}

// Reads the run of \xHH escapes at `at` into `line`; returns where the run ends.
size_t TakeHexRun(std::string_view input, size_t at, std::string& line) {
    std::string bytes;
    size_t end = at;
    for (int byte; (byte = HexEscapeAt(input, end)) >= 0; end += 4) {
        bytes += static_cast<char>(byte);
    }
    if (bytes.empty()) {  // "\x" without two hex digits stays as typed
        line += input.substr(at, 2);
        return at + 2;
    }
    for (size_t i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const size_t length = Utf8Sequence(bytes, i, codePoint);
        if (length > 0 && ShowsAsItself(codePoint)) {
            line += bytes.substr(i, length);
            i += length;
        } else {
            line += input.substr(at + 4 * i, 4);
            ++i;
        }
    }
    return end;
}

}  // namespace

std::string EscapedLineBreak(TLineBreak lineBreak) {
    switch (lineBreak) {
        case TLineBreak::CrLf:
            return "\\r\\n";
        case TLineBreak::Cr:
            return "\\r";
        default:
            return "\\n";
    }
}

int LineBreakLength(TLineBreak lineBreak) {
    return lineBreak == TLineBreak::CrLf ? 2 : 1;
}

TEditorText EditorTextOf(std::string_view input) {
    TEditorText text;
    bool breakSeen = false;
    std::string line;
    const auto breakLine = [&](TLineBreak form) {
        if (!breakSeen) text.LineBreak = form;
        breakSeen = true;
        text.Lines.push_back(std::move(line));
        line.clear();
    };
    size_t i = 0;
    while (i < input.size()) {
        if (input[i] != '\\' || i + 1 == input.size()) {
            line += input[i++];
            continue;
        }
        const char next = input[i + 1];
        if (next == 'r' && input.substr(i + 2, 2) == "\\n") {
            breakLine(TLineBreak::CrLf);
            i += 4;
        } else if (next == 'r' || next == 'n') {
            breakLine(next == 'r' ? TLineBreak::Cr : TLineBreak::Lf);
            i += 2;
        } else if (next == 'x') {
            i = TakeHexRun(input, i, line);
        } else {
            // Every other escape, an escaped backslash among them, as typed: the pair
            // is read as one, so its second character never starts an escape.
            line += input.substr(i, 2);
            i += 2;
        }
    }
    text.Lines.push_back(std::move(line));
    return text;
}

std::string InputOfEditorText(const std::vector<std::string>& lines, TLineBreak lineBreak) {
    const std::string separator = EscapedLineBreak(lineBreak);
    std::string input;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) input += separator;
        input += lines[i];
    }
    return input;
}

}  // namespace kw
