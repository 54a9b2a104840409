// UTF-8 text as the text view shows it: one column per UTF-16 unit of the decoded text.
// The line list keeps its lines as UTF-8 and decodes only what is asked for, so the
// counting and the decoding here must agree exactly: every byte of a malformed
// sequence becomes one U+FFFD, whichever function looks at it.
#pragma once

#include <QString>

namespace kw {

// The number of columns (UTF-16 units) of a UTF-8 byte run.
qsizetype Utf16Length(const char* data, qsizetype size);

// The decoded text of a UTF-8 byte run.
QString DecodeUtf8(const char* data, qsizetype size);

// The byte offset at which column `unit` (0-based) starts; `size` when it lies past the
// end. A unit inside a surrogate pair maps to the start of its character, and then
// `inside` (when given) is set to 1, else to 0.
qsizetype Utf8OffsetOfUnit(const char* data, qsizetype size, qsizetype unit, int* inside = nullptr);

}  // namespace kw
