// The program's three uses of the escape codec, each call with a codec object of
// its own, and the wording of escape errors with the user's language texts.

#include "escape/Escapes.h"

#include <memory>
#include <mutex>

#include "escape/EscapeDecoder.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

using MessageSource = std::function<std::string(int textNumber)>;

std::mutex sourceMutex;
std::shared_ptr<const MessageSource> messageSource;  // guarded by sourceMutex

// Set while this thread looks up the wording of an escape error. The lookup may
// decode a language text, which may fail in turn; that inner failure must not
// look up wording again.
thread_local bool wordingError = false;

class WordingScope {
  public:
    WordingScope() { wordingError = true; }
    ~WordingScope() { wordingError = false; }
    WordingScope(const WordingScope&) = delete;
    WordingScope& operator=(const WordingScope&) = delete;
};

std::shared_ptr<const MessageSource> CurrentMessageSource() {
    std::lock_guard lock(sourceMutex);
    return messageSource;
}

int TextNumberOf(TEscapeErrorKind kind) {
    switch (kind) {
        case ekInvalidChar:
            return 126;
        case ekTrailingEscape:
            return 127;
        case ekHexTooShort:
            return 123;
        case ekBadHex:
            return 125;
        default:
            return 0;  // configuration errors keep their built-in text
    }
}

// The language text for an error, or empty when there is none to be had: no
// source, a recursive lookup, an empty text, or a text that cannot be decoded
// itself. An empty message makes the codec use its built-in English text, and
// the error keeps its own kind and position either way.
std::string WordError(TEscapeErrorKind kind, int position) {
    const int number = TextNumberOf(kind);
    if (number == 0 || wordingError) return {};
    const auto source = CurrentMessageSource();
    if (!source || !*source) return {};
    std::string format;
    try {
        WordingScope scope;
        format = (*source)(number);
    } catch (const Exception&) {
        format.clear();
    }
    if (format.empty()) return {};
    return FormatText(format, {static_cast<int64_t>(position)});
}

void KeepDigitEscape(std::string_view source, int position, std::string& replacement,
                     int& consumed) {
    // position is 1-based and names the digit; the escape character sits before it.
    replacement.assign(source.substr(static_cast<size_t>(position) - 2, 2));
    consumed = 1;
}

}  // namespace

std::string DecodeEscapes(std::string_view text, bool keepDigitEscapes) {
    TEscapeClass codec;
    if (keepDigitEscapes) {
        codec.SpecialSource = "0123456789";
        codec.SpecialHandler = KeepDigitEscape;
    }
    // The message counts characters, as the user does; the error keeps the byte position.
    codec.ErrorHandler = [](TEscapeErrorKind kind, std::string_view source, int position,
                            std::string& message, bool&) {
        message = WordError(kind, CharacterPosition(source, position));
    };
    return codec.Decode(text);
}

std::string DecodeLineBreaks(std::string_view text) {
    TEscapeClass codec;
    codec.EscapeSource = "rn";
    codec.EscapeDest = "\r\n";
    codec.SpecialSource.clear();
    codec.ErrorHandler = [](TEscapeErrorKind, std::string_view, int, std::string&, bool& raise) {
        raise = false;
    };
    return codec.Decode(text);
}

void SetEscapeMessageSource(std::function<std::string(int textNumber)> source) {
    auto shared = source ? std::make_shared<const MessageSource>(std::move(source)) : nullptr;
    std::lock_guard lock(sourceMutex);
    messageSource = std::move(shared);
}

}  // namespace kw
