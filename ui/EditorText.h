// The text editor's view of a one-line search or replacement text: its escaped line
// breaks become real lines, and hexadecimal escapes become their characters where that
// changes nothing; Save joins the lines again with the escaped line break. Plain
// functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The three escaped line breaks a one-line text may hold.
enum class TLineBreak { CrLf, Lf, Cr };

// What a text without a line break gets: the line end of this platform's text files,
// so that a text composed on several lines finds those lines in the user's files.
#ifdef _WIN32
inline constexpr TLineBreak PlatformLineBreak = TLineBreak::CrLf;
#else
inline constexpr TLineBreak PlatformLineBreak = TLineBreak::Lf;
#endif

struct TEditorText {
    std::vector<std::string> Lines;  // UTF-8; at least one, perhaps empty
    TLineBreak LineBreak = PlatformLineBreak;
};

// Splits `input` at its escaped line breaks (\r\n, \n, \r); the first one found sets
// LineBreak. A run of \xHH escapes whose bytes spell printable UTF-8 characters shows
// them (\x41 as A, \xC3\xA9 as é); every other escape stays as typed, the backslash
// and a trailing lone backslash included, so that InputOfEditorText(EditorTextOf(x))
// decodes to the bytes x decodes to.
TEditorText EditorTextOf(std::string_view input);

// The lines joined with the escaped form of `lineBreak`; nothing else is encoded, so a
// real tab stays a real tab.
std::string InputOfEditorText(const std::vector<std::string>& lines, TLineBreak lineBreak);

// "\r\n", "\n" or "\r" as a one-line text writes it (a backslash and a letter each).
std::string EscapedLineBreak(TLineBreak lineBreak);

// How many bytes the line break stands for once decoded (2 for \r\n, else 1).
int LineBreakLength(TLineBreak lineBreak);

}  // namespace kw
