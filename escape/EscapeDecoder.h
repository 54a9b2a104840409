// The escape codec: turns a text holding escape sequences (\n, \t, \x41 ...) into
// the bytes it stands for. Each object is configured for one use; errors carry the
// 1-based position of the faulty character and may be reworded or suppressed by an
// error handler.
// Thread safety: one object per thread at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/KwException.h"

namespace kw {

class EEscapeError : public Exception {
  public:
    EEscapeError(const std::string& message, int position)
        : Exception(message), Position(position) {}
    int Position;  // 1-based; 0 for configuration errors
};

class EEscapeException : public Exception {
  public:
    EEscapeException(const std::string& message, int position)
        : Exception(message), Position(position) {}
    int Position;
};

// Raised by the filter-line and folder-list parsers. Position counts in the text the
// message names (the list, or one mask of it); ListPosition, 1-based, is the byte of the
// whole list the error lies at, or 0 when it cannot be told.
class EFilterException : public EEscapeException {
  public:
    EFilterException(const std::string& message, int position)
        : EEscapeException(message, position), ListPosition(position) {}
    EFilterException(const std::string& message, int position, int listPosition)
        : EEscapeException(message, position), ListPosition(listPosition) {}
    int ListPosition;
};

enum TEscapeErrorKind : int {
    ekLengthMismatch = 0,  // EscapeSource shorter than EscapeDest
    ekDuplicateChars = 2,  // source, special source and hex character not all different
    ekInvalidChar = 4,     // invalid character after the escape character
    ekTrailingEscape = 5,  // escape character at the end
    ekHexTooShort = 6,     // fewer than two bytes after the hex character
    ekBadHex = 7,          // hex code not a number
};

class TEscapeClass {
  public:
    // (source, 1-based position of the character after the escape character)
    //   -> replacement (not longer than the sequence) and characters consumed.
    using TSpecialHandler = std::function<void(std::string_view source, int position,
                                               std::string& replacement, int& consumed)>;
    // Called with an empty message and raise = true; may set the message or clear raise.
    using TErrorHandler = std::function<void(TEscapeErrorKind kind, std::string_view source,
                                             int position, std::string& message, bool& raise)>;

    TEscapeClass() { ResetDefaults(); }
    void ResetDefaults();
    std::string Decode(std::string_view source);

    char EscapeChar;
    char HexChar;
    std::string EscapeSource;
    std::string EscapeDest;
    std::string SpecialSource;
    TSpecialHandler SpecialHandler;
    TErrorHandler ErrorHandler;

    static std::string BuiltInMessage(TEscapeErrorKind kind, char escapeChar, char hexChar,
                                      int position);

  private:
    void CheckConfiguration(std::string_view source);
    size_t DecodeSequence(std::string_view source, size_t i, std::string& out);
    size_t DecodeSpecial(std::string_view source, size_t at, std::string& out);
    void RaiseError(TEscapeErrorKind kind, std::string_view source, int position);

    bool inError_ = false;  // set while ErrorHandler runs
};

}  // namespace kw
