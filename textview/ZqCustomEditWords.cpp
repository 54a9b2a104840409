// Words in the text view: the word moves of the caret and the word a double click
// selects. A word is a run of characters above code 32; blanks are codes 1..32.
#include <algorithm>

#include "textview/Utf8Text.h"
#include "textview/ZqCustomEdit.h"

namespace kw {
namespace {

// Word moves work on the UTF-8 bytes: a blank is one byte of 32 or less, and every
// byte of any other character is above 32, so a move decodes nothing and costs only
// the distance it goes, even in a line of many megabytes.
bool IsBlankByte(char byte) {
    return static_cast<unsigned char>(byte) <= 32;
}

// The column of byte offset `at`, which starts a character.
int ColumnOfByte(QByteArrayView bytes, qsizetype at) {
    return static_cast<int>(Utf16Length(bytes.data(), at)) + 1;
}

qsizetype ByteOfColumn(QByteArrayView bytes, int column) {
    return Utf8OffsetOfUnit(bytes.data(), bytes.size(), column - 1);
}

}  // namespace

QPoint TZqCustomEdit::NextWordStart() {
    const QByteArrayView text = lines_.Utf8(caretLine_ - 1);
    const int n = lines_.Length(caretLine_ - 1);
    if (caretColumn_ < n) {
        qsizetype at = ByteOfColumn(text, caretColumn_);
        while (at < text.size() && !IsBlankByte(text[at])) ++at;
        while (at < text.size() && IsBlankByte(text[at])) ++at;
        return QPoint(at < text.size() ? ColumnOfByte(text, at) : n + 1, caretLine_);
    }
    if (caretLine_ < LineCount()) {
        const QByteArrayView next = lines_.Utf8(caretLine_);
        qsizetype at = 0;
        while (at < next.size() && IsBlankByte(next[at])) ++at;
        return QPoint(at < next.size() ? ColumnOfByte(next, at) : 1, caretLine_ + 1);
    }
    return CaretXY();
}

QPoint TZqCustomEdit::PrevWordStart() {
    const QByteArrayView text = lines_.Utf8(caretLine_ - 1);
    const int c = std::min(caretColumn_, lines_.Length(caretLine_ - 1) + 1);
    if (c > 1) {
        qsizetype at = ByteOfColumn(text, c) - 1;  // the last byte before the caret
        while (at >= 0 && IsBlankByte(text[at])) --at;
        if (at >= 0) {
            while (at > 0 && !IsBlankByte(text[at - 1])) --at;
            return QPoint(ColumnOfByte(text, at), caretLine_);
        }
    }
    if (caretLine_ > 1) return QPoint(lines_.Length(caretLine_ - 2) + 1, caretLine_ - 1);
    return QPoint(1, caretLine_);
}

void TZqCustomEdit::SelectWordAt(QPoint point) {
    const int line = LimitLine(point.y());
    const QByteArrayView text = lines_.Utf8(line - 1);
    const int n = lines_.Length(line - 1);
    if (n == 0) return;
    const qsizetype start = ByteOfColumn(text, std::clamp(point.x(), 1, n));
    qsizetype at = start;
    while (at > 0 && IsBlankByte(text[at])) --at;
    if (IsBlankByte(text[at])) {
        at = start;
        while (at < text.size() && IsBlankByte(text[at])) ++at;
        if (at >= text.size()) return;
    }
    qsizetype first = at, end = at;
    while (first > 0 && !IsBlankByte(text[first - 1])) --first;
    while (end < text.size() && !IsBlankByte(text[end])) ++end;
    const int endColumn = ColumnOfByte(text, end);
    AnchorSelection(QPoint(ColumnOfByte(text, first), line));
    ExtendSelection(QPoint(endColumn, line));
    MoveCaretTo(endColumn, line);
    InvalidateTextRows(line, line);
}

}  // namespace kw
