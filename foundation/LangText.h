// Texts by number from the current language file, and the message boxes built on them.
// The boxes go through IMessageBoxes, which the GUI implements; without one a box
// is not shown and answers IDCANCEL (see SetMessageBoxes).
// Thread safety: LangText, LangTextFmt and DateTimeText may be called from any thread
// (workers word their errors with them). The boxes and SetMessageBoxes are for the
// main thread; a worker asks through the message port's Synchronize.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/DateTime.h"
#include "platform/TextFormat.h"

namespace kw {

// Message-box flags and answers, with the values of the desktop API they come from.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,  // stop
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,  // exclamation
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Message-box titles: the title number chooses the icon.
enum : int { TitleWarning = 411, TitleError = 412, TitleInformation = 413, TitleQuestion = 414 };

class IMessageBoxes {
  public:
    virtual ~IMessageBoxes() = default;
    // Main thread only. Returns the pressed button (IDOK, IDYES ...).
    virtual int Show(const std::string& text, const std::string& title, unsigned flags) = 0;
};

// Installs the boxes (the GUI's, or a test double); nullptr removes them. Without
// boxes LangBox shows nothing and returns IDCANCEL.
void SetMessageBoxes(IMessageBoxes* boxes);

// The text of key "%.4d" in section "String"; empty when the key or the language file
// is missing. A text holding a backslash is decoded; one with an escape that cannot be
// decoded is returned as it stands. Never raises for a text's contents.
std::string LangText(int number);
std::string LangTextFmt(int number, std::initializer_list<FormatArg> values);

// Title LangText(titleNumber), flags | MB_TASKMODAL; without an icon in the flags the
// title number chooses one: 411 and 414 warning, 412 error, 413 information.
int LangBox(const std::string& text, int titleNumber, unsigned flags);
int LangBoxId(int titleNumber, int textNumber, unsigned flags);
int LangBoxFmt(int titleNumber, int textNumber, unsigned flags,
               std::initializer_list<FormatArg> values);

// A blank, then the value formatted with the date-time pattern of text 229.
std::string DateTimeText(TDateTime value);

// The escape codec's message source: LangText(number), or empty, which makes the codec
// use its built-in English message, when that text cannot be decoded itself.
std::string EscapeErrorText(int number);

}  // namespace kw
