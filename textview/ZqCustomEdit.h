// The program's read-only text view: lines in a fixed character grid with a
// line-number gutter, coloured fragments (matches and replaced text), a caret, three
// selection modes, scrolling and the command set of a programmer's editor.
// Threads: the user-interface thread only.
//
// Coordinates: columns and lines are 1-based; column c of a line is its UTF-16 unit
// c − 1. Painting touches only the rows and columns of the paint rectangle, so the
// cost of a paint does not depend on the size of the text.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "textview/ColorItems.h"
#include "textview/EditorCommands.h"
#include "textview/KeyStrokes.h"
#include "textview/LineNoList.h"
#include "textview/TextDrawer.h"
#include "textview/ZqEditList.h"
#include "textview/ZqGutter.h"

namespace kw {

// A clipboard operation the system refused.
class EZqEditError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TSelectionMode { smNormal, smColumn, smLine };
enum TCaretType { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TBorderStyle { bsNone, bsSingle };

// Behaviour switches; only eoDragDropEditing, eoDropFiles, eoHalfPageScroll,
// eoScrollPastEol and eoShowScrollHint change anything, the others are carried.
using TEditorOptions = unsigned;
inline constexpr TEditorOptions eoAutoIndent = 1u << 0;
inline constexpr TEditorOptions eoDragDropEditing = 1u << 1;
inline constexpr TEditorOptions eoDropFiles = 1u << 2;
inline constexpr TEditorOptions eoHalfPageScroll = 1u << 3;
inline constexpr TEditorOptions eoScrollPastEol = 1u << 4;
inline constexpr TEditorOptions eoShowScrollHint = 1u << 5;
inline constexpr TEditorOptions eoTabsToSpaces = 1u << 6;
inline constexpr TEditorOptions eoSmartTabs = 1u << 7;
inline constexpr TEditorOptions DefaultEditorOptions = 227;

using TStatusChanges = unsigned;
inline constexpr TStatusChanges scCaretX = 1;
inline constexpr TStatusChanges scCaretY = 2;
inline constexpr TStatusChanges scLeftChar = 4;
inline constexpr TStatusChanges scTopLine = 8;
inline constexpr TStatusChanges scInsertMode = 16;

// A colour given as $00BBGGRR: red is the low byte.
QColor ColorFromBgr(unsigned bgr);

class TZqCustomEdit : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr int ColumnLimit = 1024;

    using TNotifyEvent = std::function<void(TZqCustomEdit&)>;
    using TStatusChangeEvent = std::function<void(TZqCustomEdit&, TStatusChanges)>;
    using TPaintEvent = std::function<void(TZqCustomEdit&, QPainter&)>;
    using TDropFilesEvent =
        std::function<void(TZqCustomEdit&, int x, int y, const QStringList& files)>;
    using TProcessCommandEvent =
        std::function<void(TZqCustomEdit&, TZqEditorCommand& command, QChar& ch, void* argument)>;

    explicit TZqCustomEdit(QWidget* parent = nullptr);
    ~TZqCustomEdit() override;

    // ---- Content
    TZqEditList& Lines() { return lines_; }
    const TZqEditList& Lines() const { return lines_; }
    int LineCount() const { return lines_.Count(); }
    TColorItemList& Fragments() { return fragments_; }
    TLineNoList& LineNumbers() { return lineNumbers_; }
    TZqGutter& Gutter() { return gutter_; }
    const TZqGutter& Gutter() const { return gutter_; }
    // `start` is the 0-based column offset in the file line `line` (0-based).
    void AddFragment(int line, int start, int length, bool firstOnLine, bool matchStart,
                     bool replaced);
    // Clears lines (leaving one empty line), fragments and the line-number map.
    void ResetContent();
    // Moves `step` match starts on (back when negative; 0 shows the current one) and
    // puts the caret on it; returns the new current fragment.
    int GotoFragment(int step);

    // ---- Look
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color) { SetColour(fontColor_, color); }
    QColor Color() const { return color_; }
    void SetColor(const QColor& color) { SetColour(color_, color); }
    QColor SelectColor() const { return selectColor_; }
    void SetSelectColor(const QColor& color) { SetColour(selectColor_, color); }
    QColor SelectText() const { return selectText_; }
    void SetSelectText(const QColor& color) { SetColour(selectText_, color); }
    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor& color) { SetColour(focusColor_, color); }
    QColor FocusText() const { return focusText_; }
    void SetFocusText(const QColor& color) { SetColour(focusText_, color); }
    QColor FragmentText() const { return fragmentText_; }
    void SetFragmentText(const QColor& color) { SetColour(fragmentText_, color); }
    QColor ReplacedFragmentText() const { return replacedFragmentText_; }
    void SetReplacedFragmentText(const QColor& color) { SetColour(replacedFragmentText_, color); }
    QColor SelectedFragmentText() const { return selectedFragmentText_; }
    void SetSelectedFragmentText(const QColor& color) { SetColour(selectedFragmentText_, color); }
    QColor SelectedReplacedFragmentText() const { return selectedReplacedFragmentText_; }
    void SetSelectedReplacedFragmentText(const QColor& color) {
        SetColour(selectedReplacedFragmentText_, color);
    }
    int ExtraLineSpacing() const { return extraLineSpacing_; }
    void SetExtraLineSpacing(int pixels);
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int width);  // limited to 0..16
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool hide);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle bars);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);

    // ---- Behaviour
    TSelectionMode SelectionMode() const { return selectionMode_; }
    void SetSelectionMode(TSelectionMode mode);
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool insert);
    TCaretType InsertCaret() const { return insertCaret_; }
    void SetInsertCaret(TCaretType type);
    TCaretType OverwriteCaret() const { return overwriteCaret_; }
    void SetOverwriteCaret(TCaretType type);
    TEditorOptions Options() const { return options_; }
    void SetOptions(TEditorOptions options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool want) { wantTabs_ = want; }
    // "%d" stands for the first visible line, "%%" for a percent sign.
    QString ScrollInfoFmt() const { return scrollInfoFmt_; }
    void SetScrollInfoFmt(const QString& format) { scrollInfoFmt_ = format; }
    TZqKeyStrokes& Keystrokes() { return keystrokes_; }
    // Null empties the bindings; otherwise they become a copy of `keystrokes`.
    void SetKeystrokes(const TZqKeyStrokes* keystrokes);
    virtual void SetDefaultKeystrokes() { keystrokes_.SetDefaultKeystrokes(); }

    // ---- Geometry and state
    int CaretColumn() const { return caretColumn_; }
    int CaretLine() const { return caretLine_; }
    QPoint CaretXY() const { return QPoint(caretColumn_, caretLine_); }
    QPoint BlockBegin() const { return blockBegin_; }
    QPoint BlockEnd() const { return blockEnd_; }
    int FirstVisibleLine() const { return firstVisibleLine_; }
    int FirstVisibleColumn() const { return firstVisibleColumn_; }
    int VisibleLines() const { return visibleLines_; }
    int VisibleColumns() const { return visibleColumns_; }
    int CellWidth() const { return cellWidth_; }
    int LineHeight() const { return lineHeight_; }
    int GutterWidth() const { return gutterWidth_; }
    // The x of column 1 (far left of the window once scrolled; limited to the int range).
    int TextOrigin() const { return textOrigin_; }
    int LongestLine() const { return longestLine_; }
    int FocusLine() const { return focusLine_; }
    // The largest first visible column: the written limit, widened to the longest line
    // so that no text is ever out of reach.
    int MaxFirstColumn() const;

    // ---- Caret and selection
    virtual void MoveCaretTo(int column, int line);
    void MoveCaretTo(QPoint point) { MoveCaretTo(point.x(), point.y()); }
    void ScrollToCaret();
    bool HasSelection() const;
    void AnchorSelection(QPoint point);
    void ExtendSelection(QPoint point);
    void MoveCaretAndSelect(QPoint from, QPoint to, bool extend);
    void StepCaretColumns(int delta, bool extend);
    void StepCaretLines(int delta, bool extend);
    void SelectWholeText();
    QString SelectionText() const;
    void CopySelection();
    void PointToCaret(int x, int y);
    bool InsideSelection(int column, int line) const;
    void SelectWordAt(QPoint point);
    virtual QPoint NextWordStart();
    virtual QPoint PrevWordStart();

    // ---- Scrolling
    void SetFirstVisibleLine(int line);
    void SetFirstVisibleColumn(int column);
    void RefreshScrollBars(bool force = false);

    // ---- Commands
    // Runs a command as a key would: through OnProcessCommand (OnProcessUserCommand from
    // ecUserFirst on), then in one batch, then OnCommandDone. `argument` is read only by
    // ecGotoXY and ecSelGotoXY, as a `const QPoint*` of (column, line).
    virtual void RunCommand(TZqEditorCommand command, QChar ch, void* argument);

    // ---- Batching and invalidation
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();
    // A batch open for the lifetime of the object.
    class TBatch {
      public:
        explicit TBatch(TZqCustomEdit& view) : view_(view) { view_.BeginBatch(); }
        ~TBatch() { view_.EndBatch(); }
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

      private:
        TZqCustomEdit& view_;
    };
    void ReportStatus(TStatusChanges changes);
    // Display lines a..b; both −1: the whole area.
    void InvalidateTextRows(int a, int b);
    void InvalidateGutterRows(int a, int b);

    // ---- Events (all optional)
    TNotifyEvent OnCaretChange;
    TNotifyEvent OnSelectionChange;
    TStatusChangeEvent OnStatusChange;
    TPaintEvent OnPaint;
    TDropFilesEvent OnDropFiles;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TNotifyEvent OnCommandDone;

  protected:
    virtual void PaintTextArea(QPainter& painter, const QRect& rect, int firstLine, int lastLine,
                               int firstColumn, int lastColumn);
    virtual void DoProcessCommand(TZqEditorCommand& command, QChar& ch, void* argument);
    virtual void DoSelectionChange();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool LeftToTheDialog(const QKeyEvent& event) const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // Set-up (ZqCustomEdit.cpp)
    void WireLines();
    void WireGutter();
    void SetColour(QColor& field, const QColor& value);
    void FontChanged();
    void UpdateWindowMetrics();
    void GutterChanged();
    void RecomputeLongestLine();
    void NoteLineLength(int index);
    void LinesChanged();
    // 1 .. LineCount, and 1 while the list is empty during a bulk load.
    int LimitLine(int line) const { return std::max(1, std::min(line, LineCount())); }
    int RowTop(int line) const { return (line - firstVisibleLine_) * lineHeight_; }
    // Pixels are counted from the first visible column, so that columns far into a line
    // of hundreds of millions of characters never overflow.
    int ColumnX(int column) const {
        return (column - firstVisibleColumn_) * cellWidth_ + gutterWidth_ + 2;
    }
    void UpdateTextOrigin();
    void Invalidate(const QRect& rect);

    // Painting (ZqCustomEditPaint.cpp)
    void PaintGutter(QPainter& painter, const QRect& rect, int firstLine, int lastLine);
    bool ExpandTabs(int line);
    void ShiftFragmentsForTabs(int fileLine, const QString& unexpanded);
    void PaintCaret(QPainter& painter);
    struct TPaintSelection;
    TPaintSelection SelectionForPaint(int firstLine, int lastLine) const;
    void PaintLine(QPainter& painter, const QRect& rect, int line, int firstColumn, int lastColumn,
                   const TPaintSelection& selection);
    void CollectRuns(int line, int firstColumn, int lastColumn, int selStart, int selEnd);
    void DrawRuns(QPainter& painter, const QRect& rect, int line, int firstColumn, int lastColumn);

    // Caret (ZqCustomEditCaret.cpp)
    void PlaceCaret();
    void MakeCaret();
    QRect CaretRect() const;

    // Selection (ZqCustomEditSelection.cpp)
    QPoint LimitSelectionPoint(QPoint point) const;

    // Scrolling (ZqCustomEditScroll.cpp)
    void ShowScrollHint();
    void HideScrollHint();
    int LinesPerWheelNotch(bool ctrl) const;
    void OnVerticalAction(int action);

    // Mouse (ZqCustomEditMouse.cpp)
    bool OverTextArea(QPoint pos) const;
    bool CanDragSelection() const { return !readOnly_ && (options_ & eoDragDropEditing); }
    void DragSelectPass();
    void UpdateMouseCursor(QPoint pos);

    // Commands (ZqCustomEditCommands.cpp)
    void ExecuteCommand(TZqEditorCommand command, void* argument);
    bool ExecuteMove(TZqEditorCommand command, void* argument);
    void ExecuteScroll(TZqEditorCommand command);

    TZqEditList lines_;
    TColorItemList fragments_;
    TLineNoList lineNumbers_;
    TColList colList_;
    std::vector<TColorRun> runs_;
    TZqGutter gutter_;
    TZqKeyStrokes keystrokes_;
    TZqKeyToCommand keyToCommand_;
    std::unique_ptr<TTextDrawer> drawer_;

    QFont font_;
    QColor fontColor_, color_, selectColor_, selectText_, focusColor_, focusText_;
    QColor fragmentText_, replacedFragmentText_, selectedFragmentText_,
        selectedReplacedFragmentText_;
    int extraLineSpacing_ = 0;
    int tabWidth_ = 8;
    bool hideSelection_ = false;
    TSelectionMode selectionMode_ = smNormal;
    bool insertMode_ = true;
    TCaretType insertCaret_ = ctVerticalLine;
    TCaretType overwriteCaret_ = ctBlock;
    TEditorOptions options_ = DefaultEditorOptions;
    bool readOnly_ = false;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    bool wantTabs_ = false;
    QString scrollInfoFmt_ = QStringLiteral("TopLine: %d");

    int caretColumn_ = 1, caretLine_ = 1;
    QPoint blockBegin_{1, 1}, blockEnd_{1, 1};
    int firstVisibleLine_ = 1, firstVisibleColumn_ = 1;
    int visibleLines_ = 1, visibleColumns_ = 1;
    int cellWidth_ = 8, lineHeight_ = 16;
    int gutterWidth_ = 0, textOrigin_ = 2;
    int longestLine_ = 0;
    int focusLine_ = 1;

    int batchDepth_ = 0;
    bool caretPending_ = false, scrollBarsPending_ = false, linesChanging_ = false;
    QRect pendingRect_;
    TStatusChanges pendingStatus_ = 0;

    // Caret shape and blinking; the caret exists only while the control has the focus.
    QSize caretSize_;
    QPoint caretOffset_;
    bool caretExists_ = false, caretShown_ = false, caretBlinkOn_ = true;
    QRect caretPainted_;
    QBasicTimer caretTimer_;

    // Mouse state
    QPoint pressPoint_;
    bool leftHeld_ = false;
    bool waitForDrag_ = false, dragSelecting_ = false, wordJustSelected_ = false;
    QPoint lastMousePos_;
    QTimer dragScrollTimer_;
    int wheelRemainder_ = 0;
    bool syncingBars_ = false;
};

}  // namespace kw
