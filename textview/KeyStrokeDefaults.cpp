// The bindings every text view starts with, and that every window of the program keeps.
#include "textview/KeyStrokes.h"

namespace kw {

namespace {

// Refills a TZqKeyStrokes with the default bindings, taken from three constant tables and from two
// loops that compute those of the digit keys. SetDefaultKeystrokes empties the collection first,
// then AddAll hands each row to the unchecked Add, so nothing here stops a duplicate. Rows must
// therefore stay unique in key and modifiers: FindKeycode would never reach the second of two
// equal ones, and LoadFromValues would refuse the list that SaveToValues writes from them.
struct TDefaultBinding {
    TZqEditorCommand Command;
    std::uint16_t Key;
    TZqShiftState Shift;
};

// Lookups compare the whole modifier set for equality, so a Ctrl row does not answer Ctrl+Shift.
constexpr TZqShiftState ssCtrlShift = ssCtrl | ssShift;

// Order matters: a search for a key takes the first binding that has it.
constexpr TDefaultBinding kMovementKeys[] = {
    {ecUp, vkUp, ssNone},
    {ecSelUp, vkUp, ssShift},
    {ecScrollUp, vkUp, ssCtrl},
    {ecDown, vkDown, ssNone},
    {ecSelDown, vkDown, ssShift},
    {ecScrollDown, vkDown, ssCtrl},
    {ecLeft, vkLeft, ssNone},
    {ecSelLeft, vkLeft, ssShift},
    {ecWordLeft, vkLeft, ssCtrl},
    {ecSelWordLeft, vkLeft, ssCtrlShift},
    {ecRight, vkRight, ssNone},
    {ecSelRight, vkRight, ssShift},
    {ecWordRight, vkRight, ssCtrl},
    {ecSelWordRight, vkRight, ssCtrlShift},
    {ecPageDown, vkNext, ssNone},
    {ecSelPageDown, vkNext, ssShift},
    {ecPageBottom, vkNext, ssCtrl},
    {ecSelPageBottom, vkNext, ssCtrlShift},
    {ecPageUp, vkPrior, ssNone},
    {ecSelPageUp, vkPrior, ssShift},
    {ecPageTop, vkPrior, ssCtrl},
    {ecSelPageTop, vkPrior, ssCtrlShift},
    {ecLineStart, vkHome, ssNone},
    {ecSelLineStart, vkHome, ssShift},
    {ecEditorTop, vkHome, ssCtrl},
    {ecSelEditorTop, vkHome, ssCtrlShift},
    {ecLineEnd, vkEnd, ssNone},
    {ecSelLineEnd, vkEnd, ssShift},
    {ecEditorBottom, vkEnd, ssCtrl},
    {ecSelEditorBottom, vkEnd, ssCtrlShift},
};

// Letters are capitals because the virtual-key code of a letter is its uppercase ASCII code. A
// command may have several rows, as ecCopy has Ctrl+Insert and Ctrl+C.
constexpr TDefaultBinding kEditingKeys[] = {
    {ecToggleMode, vkInsert, ssNone},
    {ecCopy, vkInsert, ssCtrl},
    {ecPaste, vkInsert, ssShift},
    {ecDeleteChar, vkDelete, ssNone},
    {ecCut, vkDelete, ssShift},
    {ecDeleteLastChar, vkBack, ssNone},
    {ecDeleteLastWord, vkBack, ssCtrl},
    {ecUndo, vkBack, ssAlt},
    {ecRedo, vkBack, ssAlt | ssShift},
    {ecLineBreak, vkReturn, ssNone},
    {ecSelectAll, 'A', ssCtrl},
    {ecCopy, 'C', ssCtrl},
    {ecBlockIndent, 'I', ssCtrlShift},
    {ecLineBreak, 'M', ssCtrl},
    {ecInsertLine, 'N', ssCtrl},
    {ecDeleteWord, 'T', ssCtrl},
    {ecBlockUnindent, 'U', ssCtrlShift},
    {ecPaste, 'V', ssCtrl},
    {ecCut, 'X', ssCtrl},
    {ecDeleteLine, 'Y', ssCtrl},
    {ecDeleteEOL, 'Y', ssCtrlShift},
    {ecUndo, 'Z', ssCtrl},
    {ecRedo, 'Z', ssCtrlShift},
};

// N and C also stand in kEditingKeys with Ctrl alone; only Shift tells ecNormalSelect from
// ecInsertLine.
constexpr TDefaultBinding kSelectionModeKeys[] = {
    {ecNormalSelect, 'N', ssCtrlShift},
    {ecColumnSelect, 'C', ssCtrlShift},
    {ecLineSelect, 'L', ssCtrlShift},
};

template <std::size_t N>
void AddAll(TZqKeyStrokes& keystrokes, const TDefaultBinding (&bindings)[N]) {
    for (const auto& binding : bindings) {
        keystrokes.Add(binding.Command, binding.Key, binding.Shift);
    }
}

}  // namespace

void TZqKeyStrokes::SetDefaultKeystrokes() {
    Clear();
    AddAll(*this, kMovementKeys);
    AddAll(*this, kEditingKeys);
    // Relies on consecutive command codes: marker 3 gives ecGotoMarker0 + 3 on key '0' + 3 = 51,
    // the code of '3'.
    for (std::uint16_t marker = 0; marker <= 9; ++marker) {
        Add(TZqEditorCommand(ecGotoMarker0 + marker), std::uint16_t('0' + marker), ssCtrl);
    }
    for (std::uint16_t marker = 0; marker <= 9; ++marker) {
        Add(TZqEditorCommand(ecSetMarker0 + marker), std::uint16_t('0' + marker), ssCtrlShift);
    }
    AddAll(*this, kSelectionModeKeys);
}

}  // namespace kw
