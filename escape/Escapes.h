// The program's three uses of the escape codec. Safe to call from several threads
// at once: every call decodes with an object of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kw {

// All escapes decoded; with keepDigitEscapes a backslash and a digit stay as they
// are (replacement templates). Errors of the user's input carry language texts
// 123, 125, 126 and 127 formatted with the position. Raises EEscapeError.
std::string DecodeEscapes(std::string_view text, bool keepDigitEscapes);

// Only \r and \n (and \xHH) decoded; never raises, bad sequences pass through.
std::string DecodeLineBreaks(std::string_view text);

// Where DecodeEscapes takes the texts of its error messages from; the settings
// start-up hands in the language-text lookup. Without one the built-in English
// messages are used.
void SetEscapeMessageSource(std::function<std::string(int textNumber)> source);

}  // namespace kw
