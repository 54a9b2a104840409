// A small strict JSON reader for tests of kwcli's JSON output: one value per text, no
// trailing bytes, strings of well-formed UTF-8 with their escapes decoded (surrogate
// pairs joined). Anything else is a parse error with the byte position, so a test sees
// exactly which line a consumer such as python's json module would refuse.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kw::test {

// Turns JSON text into a tree of nodes by recursive descent, and separately decodes base64. Parse
// makes a reader over the text, and ReadValue picks a branch by the first character; arrays and
// objects call it again for their contents. The read methods share one position, at_, and each
// leaves it just past what it consumed, so the next can go on from there. A fault throws through
// Fail with that position, and no partial tree is returned.
struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool Flag = false;
    double Value = 0;
    std::string Text;  // a string's decoded UTF-8, or a number as written
    std::vector<TJson> Items;
    // Sorted by name, so the order in which the text gave the members is not kept.
    std::map<std::string, TJson> Members;

    bool Has(const std::string& name) const { return Members.count(name) > 0; }
    // Throws on an absent name instead of adding an empty member as std::map's own operator[]
    // would; ask Has first for optional members.
    const TJson& operator[](const std::string& name) const {
        const auto found = Members.find(name);
        if (found == Members.end()) throw std::runtime_error("no member " + name);
        return found->second;
    }
    // Reads the digits as written rather than Value, because a double cannot hold every integer
    // above 2^53 exactly.
    int64_t Int() const { return std::stoll(Text); }
};

class TJsonReader {
  public:
    // Throws std::runtime_error naming the byte position of the first fault.
    static TJson Parse(std::string_view text) {
        TJsonReader reader(text);
        TJson value = reader.ReadValue();
        reader.SkipBlanks();
        // ReadValue stops at the end of the first value, so "1 2" gets this far and is refused at
        // byte 2.
        if (reader.at_ != text.size()) reader.Fail("bytes after the value");
        return value;
    }

  private:
    explicit TJsonReader(std::string_view text) : text_(text) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at byte " + std::to_string(at_));
    }
    // The end of the text reads as NUL, which matches no token, so callers can test the next
    // character without a bounds check.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        ++at_;
    }
    void SkipBlanks() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }
    void Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) Fail("unknown word");
        at_ += word.size();
    }

    TJson ReadValue() {
        SkipBlanks();
        TJson value;
        const char c = Peek();
        if (c == '{') {
            value.Kind = TJson::Object;
            ReadObject(value);
        } else if (c == '[') {
            value.Kind = TJson::Array;
            ReadArray(value);
        } else if (c == '"') {
            value.Kind = TJson::String;
            value.Text = ReadString();
        } else if (c == 't' || c == 'f') {
            value.Kind = TJson::Bool;
            value.Flag = c == 't';
            Word(value.Flag ? "true" : "false");
        } else if (c == 'n') {
            // Kind is already Null by default, so only the word has to be consumed.
            Word("null");
        } else {
            // Any other character is tried as a number; ReadNumber reports "expected a value" when
            // it cannot start one.
            value.Kind = TJson::Number;
            value.Text = ReadNumber();
            value.Value = std::stod(value.Text);
        }
        return value;
    }

    void ReadObject(TJson& value) {
        Expect('{');
        SkipBlanks();
        // The empty object is accepted only here, before the loop. After a comma the loop demands
        // a name, so a trailing comma as in {"a":1,} fails.
        if (Peek() == '}') return void(++at_);
        while (true) {
            SkipBlanks();
            std::string name = ReadString();
            // Checked before storing, since the assignment below would silently replace the
            // earlier value.
            if (value.Members.count(name)) Fail("member " + name + " given twice");
            SkipBlanks();
            Expect(':');
            value.Members[name] = ReadValue();
            SkipBlanks();
            if (Peek() == '}') return void(++at_);
            Expect(',');
        }
    }

    void ReadArray(TJson& value) {
        Expect('[');
        SkipBlanks();
        // As with objects, only "[" directly followed by "]" may be empty; in [1,] ReadValue meets
        // the bracket and fails.
        if (Peek() == ']') return void(++at_);
        while (true) {
            value.Items.push_back(ReadValue());
            SkipBlanks();
            if (Peek() == ']') return void(++at_);
            Expect(',');
        }
    }

    std::string ReadNumber() {
        const size_t start = at_;
        if (Peek() == '-') ++at_;
        // A leading zero stands alone. In "01" the number ends after the 0, and the caller then
        // fails on the leftover 1.
        if (Peek() == '0') {
            ++at_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9') ++at_;
        } else {
            Fail("expected a value");
        }
        if (Peek() == '.') {
            ++at_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("digits expected after '.'");
            while (Peek() >= '0' && Peek() <= '9') ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("digits expected in the exponent");
            while (Peek() >= '0' && Peek() <= '9') ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    unsigned ReadHex4() {
        unsigned code = 0;
        // at_ moves with each accepted digit, so a failure names the offending one.
        for (int i = 0; i < 4; ++i, ++at_) {
            const char h = Peek();
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return code;
    }

    // Splits the code into groups of six bits behind a lead byte that tells the length: 0xE9
    // becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. ReadEscape joins surrogates before
    // calling, so no half of a pair is encoded.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    void ReadEscape(std::string& out) {
        const char e = Peek();
        ++at_;
        switch (e) {
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case '/':
                out += '/';
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                Fail("unknown escape");
        }
        unsigned code = ReadHex4();
        // A low half is valid only after a high one, and that case consumes it below; met first,
        // it has no partner.
        if (code >= 0xDC00 && code <= 0xDFFF) Fail("lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            Word("\\u");
            const unsigned low = ReadHex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("high surrogate without its low one");
            // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
    }

    // Raw bytes must be well-formed UTF-8.
    void ReadUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(Peek());
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // Refuses continuation bytes as leads, C0 and C1, which could only begin overlong forms,
        // and leads above F4. The length test must come before the loop, which indexes text_
        // directly.
        if (length == 0 || lead < 0xC2 || lead > 0xF4 || at_ + length > text_.size())
            Fail("malformed UTF-8");
        // The mask keeps the lead's payload bits. For E2 82 AC it leaves 2, and the loop makes
        // 0x82, then 0x20AC.
        unsigned code = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80) Fail("malformed UTF-8");
            code = code << 6 | (next & 0x3F);
        }
        // Smallest code that needs each length, indexed by length. E0 80 80 decodes to 0, below
        // 0x800, and is refused as overlong.
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            Fail("malformed UTF-8");
        out.append(text_.substr(at_, length));
        at_ += length;
    }

    std::string ReadString() {
        Expect('"');
        std::string out;
        while (true) {
            // Tested by position rather than by Peek, so a NUL byte inside the text is reported as
            // a control character, not as the end.
            if (at_ >= text_.size()) Fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20) Fail("control character in a string");
            if (c == '\\') {
                ++at_;
                ReadEscape(out);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
                ++at_;
            } else {
                ReadUtf8(out);
            }
        }
    }

    // Only a view: the caller's text must outlive the parse, but the returned tree holds its own
    // copies.
    std::string_view text_;
    size_t at_ = 0;
};

// The bytes that base64 text stands for; throws on a character outside the alphabet.
inline std::string DecodeBase64(std::string_view text) {
    static constexpr std::string_view Digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const size_t digit = Digits.find(c);
        if (digit == std::string_view::npos) throw std::runtime_error("not base64");
        // Older bits shift out at the top unharmed, since only the lowest count bits are still
        // waiting for output.
        bits = bits << 6 | static_cast<uint32_t>(digit);
        count += 6;
        // Each digit adds six bits and a byte leaves once eight are there: "TWE=" gives 'M' after
        // W, 'a' after E, and the two bits left over are dropped.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

}  // namespace kw::test
