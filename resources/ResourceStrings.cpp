// The library's two string tables: HTML entity names (1000 + code) and character
// names (2000 + code), with 1000 itself the text for a character without a name; and
// the library's version as string 1.

#include "resources/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kw::res {
namespace {

// One row of the character name table: a character code and its text. The rows must stay in
// ascending order of Code with no code twice, because CharacterName finds them by binary search; a
// row out of place could make itself or its neighbours impossible to find.
struct TNumberedText {
    int Code;
    // Points to a string literal, which lives as long as the program, so callers may keep the
    // pointer and must not free it. The texts for 48, 65 and 97 contain %s and are formats to be
    // filled in, not finished names.
    const char* Text;
};

// Codes 49..57, 66..90 and 98..122 have no entry: the caller formats the digit or
// letter into 2048, 2065 or 2097. Codes 127, 129, 141, 143, 144 and 157 have no name.
constexpr TNumberedText CharacterNames[] = {
    {0, "NUL"},
    {1, "SOH"},
    {2, "STX"},
    {3, "ETX"},
    {4, "EOT"},
    {5, "ENQ"},
    {6, "ACK"},
    {7, "BEL"},
    {8, "BS"},
    {9, "Horizontal tab"},
    {10, "Line feed"},
    {11, "VT"},
    {12, "FF"},
    {13, "Carriage Return"},
    {14, "SO"},
    {15, "SI"},
    {16, "SLE"},
    {17, "CS1"},
    {18, "DC2"},
    {19, "DC3"},
    {20, "DC4"},
    {21, "NAK"},
    {22, "SYN"},
    {23, "ETB"},
    {24, "CAN"},
    {25, "EM"},
    {26, "SIB"},
    {27, "ESC"},
    {28, "FS"},
    {29, "GS"},
    {30, "RS"},
    {31, "US"},
    {32, "Space"},
    {33, "Exclamation mark"},
    {34, "Quotation mark"},
    {35, "Number sign"},
    {36, "Dollar sign"},
    {37, "Percent sign"},
    {38, "Ampersand"},
    {39, "Apostrophe"},
    {40, "Left parenthesis"},
    {41, "Right parenthesis"},
    {42, "Asterisk"},
    {43, "Plus sign"},
    {44, "Comma"},
    {45, "Hyphen"},
    {46, "Period (fullstop)"},
    {47, "Solidus (slash)"},
    {48, "Digit %s"},
    {58, "Colon"},
    {59, "Semi-colon"},
    {60, "Less than"},
    {61, "Equals sign"},
    {62, "Greater than"},
    {63, "Question mark"},
    {64, "Commercial at"},
    {65, "Latin capital letter %s"},
    {91, "Left square bracket"},
    {92, "Reverse solidus (backslash)"},
    {93, "Right square bracket"},
    {94, "Circumflex accent"},
    {95, "Horizontal bar (underscore)"},
    {96, "Acute accent"},
    {97, "Latin small letter %s"},
    {123, "Left curly brace"},
    {124, "Vertical bar"},
    {125, "Right curly brace"},
    {126, "Tilde"},
    {128, "Euro sign"},
    {130, "Single low-9 quotation mark"},
    {131, "Latin small letter f with hook"},
    {132, "Double low-9 quotation mark"},
    {133, "Horizontal ellipsis"},
    {134, "Dagger"},
    {135, "Double dagger"},
    {136, "Modifier letter circumflex accent"},
    {137, "Per mille sign"},
    {138, "Latin capital letter S with caron"},
    {139, "Single left-pointing angle quotation mark"},
    {140, "Latin capital ligature OE"},
    {142, "Latin capital letter Z with caron"},
    {145, "Left single quotation mark"},
    {146, "Right single quotation mark"},
    {147, "Left double quotation mark"},
    {148, "Right double quotation mark"},
    {149, "Bullet"},
    {150, "En dash"},
    {151, "Em dash"},
    {152, "Small tilde"},
    {153, "Trade mark sign"},
    {154, "Latin small letter s with caron"},
    {155, "Single right-pointing angle quotation mark"},
    {156, "Latin small ligature oe"},
    {158, "Latin small letter Z with caron"},
    {159, "Latin capital letter Y with diaeresis"},
    {160, "Non-breaking Space"},
    {161, "Inverted exclamation"},
    {162, "Cent sign"},
    {163, "Pound sterling"},
    {164, "General currency sign"},
    {165, "Yen sign"},
    {166, "Broken vertical bar"},
    {167, "Section sign"},
    {168, "Umlaut (dieresis)"},
    {169, "Copyright"},
    {170, "Feminine ordinal"},
    {171, "Left angle quote, guillemotleft"},
    {172, "Not sign"},
    {173, "Soft hyphen"},
    {174, "Registered trademark"},
    {175, "Macron accent"},
    {176, "Degree sign"},
    {177, "Plus or minus"},
    {178, "Superscript two"},
    {179, "Superscript three"},
    {180, "Acute accent"},
    {181, "Micro sign"},
    {182, "Paragraph sign"},
    {183, "Middle dot"},
    {184, "Cedilla"},
    {185, "Superscript one"},
    {186, "Masculine ordinal"},
    {187, "Right angle quote, guillemotright"},
    {188, "Fraction one-fourth"},
    {189, "Fraction one-half"},
    {190, "Fraction three-fourths"},
    {191, "Inverted question mark"},
    {192, "Capital A, grave accent"},
    {193, "Capital A, acute accent"},
    {194, "Capital A, circumflex accent"},
    {195, "Capital A, tilde"},
    {196, "Capital A, dieresis or umlaut mark"},
    {197, "Capital A, ring"},
    {198, "Capital AE dipthong (ligature)"},
    {199, "Capital C, cedilla"},
    {200, "Capital E, grave accent"},
    {201, "Capital E, acute accent"},
    {202, "Capital E, circumflex accent"},
    {203, "Capital E, dieresis or umlaut mark"},
    {204, "Capital I, grave accent"},
    {205, "Capital I, acute accent"},
    {206, "Capital I, circumflex accent"},
    {207, "Capital I, dieresis or umlaut mark"},
    {208, "Capital Eth, Icelandic"},
    {209, "Capital N, tilde"},
    {210, "Capital O, grave accent"},
    {211, "Capital O, acute accent"},
    {212, "Capital O, circumflex accent"},
    {213, "Capital O, tilde"},
    {214, "Capital O, dieresis or umlaut mark"},
    {215, "Multiply sign"},
    {216, "Capital O, slash"},
    {217, "Capital U, grave accent"},
    {218, "Capital U, acute accent"},
    {219, "Capital U, circumflex accent"},
    {220, "Capital U, dieresis or umlaut mark"},
    {221, "Capital Y, acute accent"},
    {222, "Capital THORN, Icelandic"},
    {223, "Small sharp s, German (sz ligature)"},
    {224, "Small a, grave accent"},
    {225, "Small a, acute accent"},
    {226, "Small a, circumflex accent"},
    {227, "Small a, tilde"},
    {228, "Small a, dieresis or umlaut mark"},
    {229, "Small a, ring"},
    {230, "Small ae dipthong (ligature)"},
    {231, "Small c, cedilla"},
    {232, "Small e, grave accent"},
    {233, "Small e, acute accent"},
    {234, "Small e, circumflex accent"},
    {235, "Small e, dieresis or umlaut mark"},
    {236, "Small i, grave accent"},
    {237, "Small i, acute accent"},
    {238, "Small i, circumflex accent"},
    {239, "Small i, dieresis or umlaut mark"},
    {240, "Small eth, Icelandic"},
    {241, "Small n, tilde"},
    {242, "Small o, grave accent"},
    {243, "Small o, acute accent"},
    {244, "Small o, circumflex accent"},
    {245, "Small o, tilde"},
    {246, "Small o, dieresis or umlaut mark"},
    {247, "Division sign"},
    {248, "Small o, slash"},
    {249, "Small u, grave accent"},
    {250, "Small u, acute accent"},
    {251, "Small u, circumflex accent"},
    {252, "Small u, dieresis or umlaut mark"},
    {253, "Small y, acute accent"},
    {254, "Small thorn, Icelandic"},
    {255, "Small y, dieresis or umlaut mark"},
};

// The HTML 4 names of ISO 8859-1, codes 160..255 in order.
constexpr std::array<const char*, 96> Latin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Gives the bare entity name, without the ampersand and semicolon, or null when the code has none
// here. Two sources are combined: the four markup characters below, and the Latin-1 table for the
// upper range. Code 39, the apostrophe, is in neither and gives null, as do ordinary letters and
// the codes 128 to 159.
const char* EntityName(int code) {
    switch (code) {
        case 34:
            return "quot";
        case 38:
            return "amp";
        case 60:
            return "lt";
        case 62:
            return "gt";
    }
    // The table starts at code 160, so the code less 160 is its index: 160 gives index 0, "nbsp";
    // 233 gives index 73, "eacute"; 255 gives index 95, "yuml". The range test must come first, as
    // std::array's operator[] is not required to check its index. Inserting or removing a name
    // would shift the name of every later code.
    if (code >= 160 && code <= 255) return Latin1Entities[code - 160];
    return nullptr;
}

// Looks a code up by binary search and gives null when the table has no row for it. Null therefore
// covers both the nameless codes, such as 129, and the digits and letters whose text the caller
// builds from a format row.
const char* CharacterName(int code) {
    // Finds the first row whose Code is not less than the one sought, which need not be an exact
    // match.
    auto found = std::lower_bound(std::begin(CharacterNames), std::end(CharacterNames), code,
                                  [](const TNumberedText& e, int c) { return e.Code < c; });
    // Both tests are needed, in this order. The end iterator must not be dereferenced, and a gap
    // lands on the next row: code 50 stops at 58, "Colon", which without the comparison would be
    // returned as the name of the digit 2.
    if (found == std::end(CharacterNames) || found->Code != code) return nullptr;
    return found->Text;
}

}  // namespace

// Maps a string number to its text by range, and gives null for a number outside the tables or
// without an entry. The same character has a number in both tables: 1038 gives "amp" and 2038
// gives "Ampersand". The result is static text that the caller does not own.
const char* FindString(int id) {
    if (id == LibraryVersionText) return ZQRES_VERSION;
    if (id == UnusedText) return "(Unused)";
    // The base itself is left out, since code 0 has no entity; the upper limit keeps the code
    // within one byte. For example, 1233 becomes code 233 and gives "eacute", while 1065 is in
    // range but gives null.
    if (id > EntityBase && id <= EntityBase + 255) return EntityName(id - EntityBase);
    // Here the base itself belongs to the range, because code 0 has a name: 2000 gives "NUL". 2009
    // gives "Horizontal tab", and 2065 gives the text with its %s still unfilled.
    if (id >= CharacterNameBase && id <= CharacterNameBase + 255)
        return CharacterName(id - CharacterNameBase);
    return nullptr;
}

}  // namespace kw::res
