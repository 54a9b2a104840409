// The character table's 256 byte codes: the character each shows, its name and HTML
// entity from the resource library, and the text that inserting it puts into the editor.
// Plain functions; main thread (the library's strings may be read from any thread).
#pragma once

#include <QString>
#include <string>

namespace kw {

class TResourceLibrary;

// What the cell of `code` shows: the character the byte stands for in the code page
// the names describe (Windows-1252: 128 is the euro sign, 233 é), the ASCII
// abbreviation for the control codes (NUL, TAB ...; shown small), and nothing for the
// five codes that code page leaves unassigned.
QString CodeCellText(int code);

// 0..31 and 127, whose cells show an abbreviation rather than a character.
bool IsControlCode(int code);

// The text inserting `code` puts at the caret, in the escape language of the inputs:
// the character itself for printable ASCII, two backslashes for the backslash, \a \t
// \f for 7, 9 and 12, a real line break ("\n", which splits the editor's line) for 10
// and 13, and \xHH for every other code: bytes 128..255 are no UTF-8 character on
// their own, so they go in as the byte they are.
std::string CodeInsertText(int code);

// The name of `code`: the digit and letter formats (2048, 2065, 2097) filled in, else
// string 2000 + code, else "(Unused)" (string 1000); empty without a library.
std::string CodeName(const TResourceLibrary* library, int code);

// The HTML entity name of `code` (string 1000 + code, none for 0); empty when none.
std::string CodeEntityName(const TResourceLibrary* library, int code);

}  // namespace kw
