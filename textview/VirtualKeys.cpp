// Qt key events to the virtual keys of the bindings.
#include "textview/VirtualKeys.h"

#include <optional>

namespace kw {

namespace {

// Turns a Qt key code and its modifier flags into a virtual-key code and a shift set, using
// constant tables and functions without state. VirtualKeyFromQt asks PadKey first when the event
// carries KeypadModifier, and falls back to PlainKey when the pad has no code for the key.
// PlainKey settles letters, digits and function keys by range and leaves the rest to a table
// search.
struct TKeyPair {
    int QtKey;
    std::uint16_t Vk;
};

// Keys of the numeric pad while they type digits and operators.
constexpr TKeyPair kPadKeys[] = {
    {Qt::Key_Asterisk, vkMultiply}, {Qt::Key_Plus, vkAdd},      {Qt::Key_Minus, vkSubtract},
    {Qt::Key_Period, vkDecimal},    {Qt::Key_Comma, vkDecimal}, {Qt::Key_Slash, vkDivide},
};

// Several Qt keys may share one code, but a Qt key may stand here once only, since Lookup stops at
// the first match. Keys such as Key_Plus are also in kPadKeys with another code (vkAdd there,
// vkOemPlus here), so the two tables can't be merged.
constexpr TKeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, vkBack},
    {Qt::Key_Tab, vkTab},
    {Qt::Key_Backtab, vkTab},
    {Qt::Key_Clear, vkClear},
    {Qt::Key_Return, vkReturn},
    {Qt::Key_Enter, vkReturn},
    {Qt::Key_Shift, vkShift},
    {Qt::Key_Control, vkControl},
    {Qt::Key_Alt, vkMenu},
    {Qt::Key_Pause, vkPause},
    {Qt::Key_CapsLock, vkCapital},
    {Qt::Key_Escape, vkEscape},
    {Qt::Key_Space, vkSpace},
    {Qt::Key_PageUp, vkPrior},
    {Qt::Key_PageDown, vkNext},
    {Qt::Key_End, vkEnd},
    {Qt::Key_Home, vkHome},
    {Qt::Key_Left, vkLeft},
    {Qt::Key_Up, vkUp},
    {Qt::Key_Right, vkRight},
    {Qt::Key_Down, vkDown},
    {Qt::Key_Print, vkSnapshot},
    {Qt::Key_Insert, vkInsert},
    {Qt::Key_Delete, vkDelete},
    {Qt::Key_Help, vkHelp},
    {Qt::Key_Meta, vkLWin},
    {Qt::Key_Menu, vkApps},
    {Qt::Key_NumLock, vkNumLock},
    {Qt::Key_ScrollLock, vkScroll},
    // Punctuation, unshifted and shifted, on the keys a US keyboard has them on.
    {Qt::Key_Semicolon, vkOem1},
    {Qt::Key_Colon, vkOem1},
    {Qt::Key_Equal, vkOemPlus},
    {Qt::Key_Plus, vkOemPlus},
    {Qt::Key_Comma, vkOemComma},
    {Qt::Key_Less, vkOemComma},
    {Qt::Key_Minus, vkOemMinus},
    {Qt::Key_Underscore, vkOemMinus},
    {Qt::Key_Period, vkOemPeriod},
    {Qt::Key_Greater, vkOemPeriod},
    {Qt::Key_Slash, vkOem2},
    {Qt::Key_Question, vkOem2},
    {Qt::Key_QuoteLeft, vkOem3},
    {Qt::Key_AsciiTilde, vkOem3},
    {Qt::Key_BracketLeft, vkOem4},
    {Qt::Key_BraceLeft, vkOem4},
    {Qt::Key_Backslash, vkOem5},
    {Qt::Key_Bar, vkOem5},
    {Qt::Key_BracketRight, vkOem6},
    {Qt::Key_BraceRight, vkOem6},
    {Qt::Key_Apostrophe, vkOem7},
    {Qt::Key_QuoteDbl, vkOem7},
    // What Shift+1 .. Shift+0 type on a US keyboard.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

template <std::size_t N>
std::optional<std::uint16_t> Lookup(const TKeyPair (&table)[N], int qtKey) {
    for (const auto& pair : table) {
        if (pair.QtKey == qtKey) return pair.Vk;
    }
    return std::nullopt;
}

// Flags other than these three are dropped; KeypadModifier only picks the table in
// VirtualKeyFromQt. Ctrl+Shift gives 4 | 1 = 5.
TZqShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers) {
    TZqShiftState shift = ssNone;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    return shift;
}

// Key_7 on the pad gives 0x60 + 7 = 0x67. An arrow or Enter gives nullopt, which sends the caller
// on to PlainKey.
std::optional<std::uint16_t> PadKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return std::uint16_t(vkNumpad0 + (qtKey - Qt::Key_0));
    return Lookup(kPadKeys, qtKey);
}

std::uint16_t PlainKey(int qtKey) {
    // Qt's codes of letters and digits are their ASCII codes, as are the virtual keys.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::uint16_t(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::uint16_t(qtKey);
    // Works by offset because both code ranges are contiguous: F5 gives 0x70 + 4 = 0x74. Function
    // keys above F24 miss this range and the table, and end as 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::uint16_t(vkF1 + (qtKey - Qt::Key_F1));
    return Lookup(kNamedKeys, qtKey).value_or(0);
}

}  // namespace

TZqVirtualKey VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    TZqVirtualKey result;
    result.Shift = ShiftFromQt(modifiers);
    std::optional<std::uint16_t> padKey;
    if (modifiers & Qt::KeypadModifier) padKey = PadKey(qtKey);
    result.Key = padKey ? *padKey : PlainKey(qtKey);
    return result;
}

}  // namespace kw
