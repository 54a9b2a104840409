// Keys and commands of the text view: a key becomes a command through the key
// bindings, and a command runs inside one batch. Only movement, selection, scrolling,
// copy and mode commands act; the editing commands pass through and change nothing.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include "textview/ZqCustomEdit.h"

namespace kw {

void TZqCustomEdit::keyPressEvent(QKeyEvent* event) {
    if (LeftToTheDialog(*event)) {
        event->ignore();
        return;
    }
    const TZqVirtualKey key = VirtualKeyFromQt(event->key(), event->modifiers());
    const TZqEditorCommand command =
        key.Key == 0 ? ecNone : keyToCommand_.KeyToCommand(keystrokes_, key.Key, key.Shift);
    if (command != ecNone) {
        // An exception must not unwind through Qt's event loop; a refused clipboard is
        // the only one a command raises, and a key press can only signal it.
        try {
            RunCommand(command, QChar(), nullptr);
        } catch (const EZqEditError&) {
            QApplication::beep();
        }
        event->accept();
        return;
    }
    const QString text = event->text();
    // Escape, Enter and the other control keys carry a character too, but they belong
    // to the window around the control (a dialog's Cancel and default buttons).
    const bool control = !text.isEmpty() && text[0] != '\t' &&
                         (text[0].unicode() < 0x20 || text[0].unicode() == 0x7F);
    if (!text.isEmpty() && !text[0].isNull() && !control &&
        !(event->modifiers() & Qt::ControlModifier)) {
        for (QChar ch : text) RunCommand(ecChar, ch, nullptr);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// In a dialog Enter and Escape are its default and Cancel buttons, as for the edit
// boxes of any dialog: the control wants arrows, characters and (when asked) Tab only.
bool TZqCustomEdit::LeftToTheDialog(const QKeyEvent& event) const {
    const int key = event.key();
    const bool dialogKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return dialogKey && modifiers == Qt::NoModifier && qobject_cast<QDialog*>(window()) != nullptr;
}

bool TZqCustomEdit::focusNextPrevChild(bool next) {
    if (wantTabs_) return false;  // Tab reaches the control as a key
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TZqCustomEdit::DoProcessCommand(TZqEditorCommand& command, QChar& ch, void* argument) {
    if (command >= ecUserFirst) {
        if (OnProcessUserCommand) OnProcessUserCommand(*this, command, ch, argument);
    } else if (OnProcessCommand) {
        OnProcessCommand(*this, command, ch, argument);
    }
}

void TZqCustomEdit::RunCommand(TZqEditorCommand command, QChar ch, void* argument) {
    DoProcessCommand(command, ch, argument);
    if (command == ecNone || command >= ecUserFirst) return;
    {
        TBatch batch(*this);  // closed also when the command throws
        ExecuteCommand(command, argument);
    }
    if (OnCommandDone) OnCommandDone(*this);
}

void TZqCustomEdit::ExecuteCommand(TZqEditorCommand command, void* argument) {
    if (ExecuteMove(command, argument)) return;
    switch (command) {
        case ecSelectAll:
            SelectWholeText();
            break;
        case ecClearAll:
            if (!readOnly_) ResetContent();
            break;
        case ecCopy:
            CopySelection();
            break;
        case ecScrollUp:
        case ecScrollDown:
        case ecScrollLeft:
        case ecScrollRight:
            ExecuteScroll(command);
            break;
        case ecInsertMode:
            SetInsertMode(true);
            break;
        case ecOverwriteMode:
            SetInsertMode(false);
            break;
        case ecToggleMode:
            SetInsertMode(!insertMode_);
            break;
        case ecNormalSelect:
            SetSelectionMode(smNormal);
            break;
        case ecColumnSelect:
            SetSelectionMode(smColumn);
            break;
        case ecLineSelect:
            SetSelectionMode(smLine);
            break;
        default:
            break;  // editing commands: this view is never edited
    }
}

// The movement commands and their selecting twins; false for any other command.
bool TZqCustomEdit::ExecuteMove(TZqEditorCommand command, void* argument) {
    const bool extend = command > ecSelOffset && command <= ecSelGotoXY;
    const TZqEditorCommand move = extend ? command - ecSelOffset : command;
    if (move < ecLeft || move > ecGotoXY) return false;
    const QPoint caret = CaretXY();
    const int page = (options_ & eoHalfPageScroll) ? visibleLines_ / 2 : visibleLines_;
    bool repaint = true;
    switch (move) {
        case ecLeft:
        case ecRight:
            StepCaretColumns(move == ecLeft ? -1 : 1, extend);
            repaint = false;
            break;
        case ecUp:
        case ecDown:
            StepCaretLines(move == ecUp ? -1 : 1, extend);
            break;
        case ecWordLeft:
            MoveCaretAndSelect(caret, PrevWordStart(), extend);
            repaint = false;
            break;
        case ecWordRight:
            MoveCaretAndSelect(caret, NextWordStart(), extend);
            repaint = false;
            break;
        case ecLineStart:
            MoveCaretAndSelect(caret, QPoint(1, caretLine_), extend);
            repaint = false;
            break;
        case ecLineEnd:
            MoveCaretAndSelect(caret, QPoint(lines_.Length(caretLine_ - 1) + 1, caretLine_),
                               extend);
            repaint = false;
            break;
        case ecPageUp:
        case ecPageDown:
            StepCaretLines(move == ecPageUp ? -page : page, extend);
            break;
        case ecPageLeft:
        case ecPageRight:
            StepCaretColumns(move == ecPageLeft ? -visibleColumns_ : visibleColumns_, extend);
            repaint = false;
            break;
        case ecPageTop:
            MoveCaretAndSelect(caret, QPoint(caretColumn_, firstVisibleLine_), extend);
            break;
        case ecPageBottom:
            MoveCaretAndSelect(caret, QPoint(caretColumn_, firstVisibleLine_ + visibleLines_ - 1),
                               extend);
            break;
        case ecEditorTop:
            MoveCaretAndSelect(caret, QPoint(1, 1), extend);
            break;
        case ecEditorBottom:
            MoveCaretAndSelect(caret, QPoint(1, LineCount()), extend);
            // The last line sits in the middle of the window.
            if (LineCount() - visibleLines_ / 2 > firstVisibleLine_)
                SetFirstVisibleLine(LineCount() - visibleLines_ / 2);
            break;
        case ecGotoXY:
            if (!argument) return true;
            MoveCaretAndSelect(caret, *static_cast<const QPoint*>(argument), extend);
            break;
    }
    if (repaint) viewport()->update();
    return true;
}

void TZqCustomEdit::ExecuteScroll(TZqEditorCommand command) {
    switch (command) {
        case ecScrollUp:
            SetFirstVisibleLine(firstVisibleLine_ - 1);
            if (caretLine_ > firstVisibleLine_ + visibleLines_ - 1)
                MoveCaretTo(caretColumn_, firstVisibleLine_ + visibleLines_ - 1);
            break;
        case ecScrollDown:
            SetFirstVisibleLine(firstVisibleLine_ + 1);
            if (caretLine_ < firstVisibleLine_) MoveCaretTo(caretColumn_, firstVisibleLine_);
            break;
        case ecScrollLeft:
            SetFirstVisibleColumn(firstVisibleColumn_ - 1);
            if (caretColumn_ > firstVisibleColumn_ + visibleColumns_)
                MoveCaretTo(firstVisibleColumn_ + visibleColumns_, caretLine_);
            break;
        case ecScrollRight:
            SetFirstVisibleColumn(firstVisibleColumn_ + 1);
            if (caretColumn_ < firstVisibleColumn_) MoveCaretTo(firstVisibleColumn_, caretLine_);
            break;
        default:
            break;
    }
    viewport()->update();
}

}  // namespace kw
