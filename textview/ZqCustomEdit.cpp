// The text view's set-up, properties, line-list notifications, batching and
// invalidation, and fragment navigation.
#include "textview/ZqCustomEdit.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <algorithm>

namespace kw {

// Sets up the text view and keeps its derived state (longest line, cell size, gutter width,
// visible rows and columns, text origin) in step with the lines, the font and the gutter. The line
// list and the gutter report changes through callbacks wired in the constructor, which update that
// state and mark rows for repainting. While the list is changing, repaint areas gather in one
// rectangle that LinesChanged hands to the viewport. Batches likewise hold back status reports
// until the outermost one ends.
QColor ColorFromBgr(unsigned bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TZqCustomEdit::TZqCustomEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    WireLines();
    // The gutter is configured before WireGutter connects its OnChange, so these calls don't run
    // GutterChanged before the font is measured; FontChanged below picks up the resulting width.
    gutter_.SetShowLineNumbers(true);
    gutter_.SetDigitCount(6);
    gutter_.SetColor(palette().color(QPalette::Button));
    // With red in the low byte, 0x00FF0000 is blue; likewise 0x0000FFFF below is red plus green,
    // so yellow.
    gutter_.SetTextColor(ColorFromBgr(0x00FF0000));
    WireGutter();

    resize(200, 150);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // paint erases nothing first
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setPointSize(10);
    // Must exist before FontChanged, which measures the character cell through it.
    drawer_ = std::make_unique<TTextDrawer>(font_, true);
    fontColor_ = palette().color(QPalette::Text);
    color_ = palette().color(QPalette::Base);
    selectColor_ = palette().color(QPalette::Highlight);
    selectText_ = palette().color(QPalette::HighlightedText);
    focusColor_ = ColorFromBgr(0x0000FFFF);
    focusText_ = fontColor_;
    fragmentText_ = ColorFromBgr(0x000000FF);
    replacedFragmentText_ = ColorFromBgr(0x00008000);
    selectedFragmentText_ = ColorFromBgr(0x00FFFF00);
    selectedReplacedFragmentText_ = ColorFromBgr(0x0000FF00);
    FontChanged();
    keystrokes_.SetDefaultKeystrokes();

    dragScrollTimer_.setSingleShot(true);
    connect(&dragScrollTimer_, &QTimer::timeout, this, [this] { DragSelectPass(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnVerticalAction(action); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { HideScrollHint(); });
}

TZqCustomEdit::~TZqCustomEdit() {
    HideScrollHint();
}

void TZqCustomEdit::WireLines() {
    // The new line is already counted here: its index is LineCount() - 1 and its display line
    // LineCount().
    lines_.AfterAppend = [this] {
        NoteLineLength(LineCount() - 1);
        InvalidateTextRows(LineCount(), LineCount());
        InvalidateGutterRows(LineCount(), LineCount());
    };
    lines_.BeforeClear = [this] {
        pendingRect_ = QRect();
        Invalidate(viewport()->rect());
        blockBegin_ = blockEnd_ = QPoint(1, 1);
        caretColumn_ = caretLine_ = 1;
        firstVisibleLine_ = firstVisibleColumn_ = 1;
        textOrigin_ = gutterWidth_ + 2;
        longestLine_ = 0;
        focusLine_ = 1;
    };
    // Runs while the line is still in the list, so its length can be read and its index must be
    // skipped in the scan. The full scan is needed only if the line is as long as the longest:
    // with lengths 5, 9 and 9, removing one 9 scans and keeps 9.
    lines_.BeforeRemove = [this](int index) {
        if (lines_.Length(index) != longestLine_) return;
        int longest = 0;
        for (int i = 0; i < LineCount(); ++i)
            if (i != index) longest = std::max(longest, lines_.Length(i));
        longestLine_ = longest;
    };
    // The lines below have moved up, so everything from the removed position (index is 0-based,
    // rows are 1-based) to the bottom of the window is repainted.
    lines_.AfterRemove = [this](int index) {
        InvalidateTextRows(index + 1, firstVisibleLine_ + visibleLines_);
        InvalidateGutterRows(index + 1, firstVisibleLine_ + visibleLines_);
    };
    lines_.AfterInsert = [this](int index) {
        NoteLineLength(index);
        InvalidateTextRows(index + 1, firstVisibleLine_ + visibleLines_);
    };
    lines_.AfterReplace = [this](int index) {
        NoteLineLength(index);
        InvalidateTextRows(index + 1, index + 1);
    };
    // A bulk load also recomputes the longest line: without it the horizontal scroll
    // range would not reach the text just added.
    lines_.AfterSetText = [this] { RecomputeLongestLine(); };
    lines_.AfterBulkLoad = [this] { RecomputeLongestLine(); };
    lines_.OnChanging = [this] { linesChanging_ = true; };
    lines_.OnChanged = [this] { LinesChanged(); };
}

void TZqCustomEdit::LinesChanged() {
    linesChanging_ = false;
    RefreshScrollBars();
    if (caretLine_ > LineCount()) MoveCaretTo(caretColumn_, LineCount());
    blockBegin_ = blockEnd_ = CaretXY();
    if (!pendingRect_.isNull()) viewport()->update(pendingRect_);
    pendingRect_ = QRect();
}

void TZqCustomEdit::WireGutter() {
    gutter_.OnChange = [this] { GutterChanged(); };
}

// Can only raise the maximum; lowering it takes a scan of the lines, as in RecomputeLongestLine.
void TZqCustomEdit::NoteLineLength(int index) {
    longestLine_ = std::max(longestLine_, lines_.Length(index));
}

void TZqCustomEdit::RecomputeLongestLine() {
    int longest = 0;
    for (int i = 0; i < LineCount(); ++i) longest = std::max(longest, lines_.Length(i));
    longestLine_ = longest;
}

void TZqCustomEdit::SetColour(QColor& field, const QColor& value) {
    if (field == value) return;
    field = value;
    viewport()->update();
}

void TZqCustomEdit::SetFont(const QFont& font) {
    font_ = font;
    FontChanged();
}

void TZqCustomEdit::SetExtraLineSpacing(int pixels) {
    extraLineSpacing_ = std::max(0, pixels);
    FontChanged();
}

// The order matters: the gutter width needs the new cell width, the text origin and the visible
// counts need both, and the scroll bars are refreshed once those counts are right.
void TZqCustomEdit::FontChanged() {
    drawer_->SetBaseFont(font_);
    drawer_->SetBaseStyle(font_.bold());
    cellWidth_ = drawer_->CharWidth();
    lineHeight_ = drawer_->CharHeight() + extraLineSpacing_;
    gutterWidth_ = std::max(0, gutter_.PixelWidth(cellWidth_));
    UpdateTextOrigin();
    UpdateWindowMetrics();
    RefreshScrollBars();
    MakeCaret();
    viewport()->update();
}

void TZqCustomEdit::UpdateWindowMetrics() {
    // At least one of each, so that page moves and scrolling always make progress.
    visibleLines_ = std::max(1, viewport()->height() / lineHeight_);
    // The 2 is the pixel gap between gutter and column 1, as in ColumnX. Only whole columns count:
    // a 500-pixel viewport with a 58-pixel gutter and 8-pixel cells has (500 - 58 - 2) / 8 = 55.
    visibleColumns_ = std::max(1, (viewport()->width() - gutterWidth_ - 2) / cellWidth_);
}

void TZqCustomEdit::GutterChanged() {
    const int width = gutter_.PixelWidth(cellWidth_);
    // At an unchanged width the text stays where it is and repainting the gutter is enough; a new
    // width shifts every column and changes how many fit.
    if (width == gutterWidth_) {
        InvalidateGutterRows(-1, -1);
        return;
    }
    gutterWidth_ = std::max(0, width);
    UpdateTextOrigin();
    UpdateWindowMetrics();
    RefreshScrollBars();
    viewport()->update();
}

void TZqCustomEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateWindowMetrics();
    RefreshScrollBars();
}

void TZqCustomEdit::SetTabWidth(int width) {
    tabWidth_ = std::clamp(width, 0, 16);
    viewport()->update();
}

void TZqCustomEdit::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    viewport()->update();
}

void TZqCustomEdit::SetSelectionMode(TSelectionMode mode) {
    if (mode == selectionMode_) return;
    selectionMode_ = mode;
    if (HasSelection()) viewport()->update();
}

// The viewport covers the text area and receives the drags there, so it needs the setting as well
// as the control. DefaultEditorOptions lacks the eoDropFiles bit, so drops stay off until they are
// asked for here.
void TZqCustomEdit::SetOptions(TEditorOptions options) {
    options_ = options;
    setAcceptDrops((options_ & eoDropFiles) != 0);
    viewport()->setAcceptDrops((options_ & eoDropFiles) != 0);
}

void TZqCustomEdit::SetScrollBars(TScrollStyle bars) {
    scrollBars_ = bars;
    const bool horizontal = bars == TScrollStyle::ssHorizontal || bars == TScrollStyle::ssBoth;
    const bool vertical = bars == TScrollStyle::ssVertical || bars == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    UpdateWindowMetrics();  // the text area changed size, the control did not
    RefreshScrollBars(true);
}

void TZqCustomEdit::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    setFrameStyle(style == TBorderStyle::bsSingle ? QFrame::StyledPanel | QFrame::Sunken
                                                  : QFrame::NoFrame);
    UpdateWindowMetrics();
    RefreshScrollBars();
}

void TZqCustomEdit::SetKeystrokes(const TZqKeyStrokes* keystrokes) {
    if (keystrokes)
        keystrokes_ = *keystrokes;
    else
        keystrokes_.Clear();
}

void TZqCustomEdit::AddFragment(int line, int start, int length, bool firstOnLine, bool matchStart,
                                bool replaced) {
    fragments_.AddFragment(line, start, length, firstOnLine, matchStart, replaced);
}

// Clearing the lines resets caret, selection and scroll position through BeforeClear. Fragments
// and line numbers are separate stores that refer to those lines, so they must be emptied along
// with them.
void TZqCustomEdit::ResetContent() {
    lines_.Clear();
    fragments_.Clear();
    lineNumbers_.Clear();
    viewport()->update();
}

int TZqCustomEdit::GotoFragment(int step) {
    const int count = fragments_.Count();
    // Step 0 shows the current fragment; if none is current yet, the first one becomes current.
    if (step == 0 && fragments_.Current == -1 && count > 0) fragments_.Current = 0;
    // Steps beyond either end are dropped, not wrapped: with 3 fragments, a step of 5 stops once
    // StepForward returns 2.
    for (; step > 0; --step) {
        const int at = fragments_.StepForward();
        if (at >= count - 1 || fragments_.Current < 0) break;
    }
    for (; step < 0; ++step)
        if (fragments_.StepBack() < 0) break;
    const int current = fragments_.Current;
    if (current >= 0 && current < count) {
        const TColorItem& item = fragments_[current];
        const int line = lineNumbers_.DisplayLine(item.Line);
        // A fragment whose file line has no display line leaves the caret alone, yet its index is
        // still returned.
        if (line > 0) {
            BeginBatch();
            MoveCaretTo(item.StartCol, line);
            ScrollToCaret();
            EndBatch();
        }
    }
    return current;
}

// Only the outermost EndBatch carries out the postponed work. ReportStatus(0) adds no change of
// its own; it sends what was gathered, so scCaretX and scTopLine raised in one batch arrive as a
// single report of 1 | 8 = 9.
void TZqCustomEdit::EndBatch() {
    if (batchDepth_ > 0) --batchDepth_;
    if (batchDepth_ > 0) return;
    if (scrollBarsPending_) RefreshScrollBars();
    if (caretPending_) PlaceCaret();
    ReportStatus(0);
}

void TZqCustomEdit::ReportStatus(TStatusChanges changes) {
    pendingStatus_ |= changes;
    if (batchDepth_ > 0 || pendingStatus_ == 0) return;
    // The pending set is emptied before the handler runs, so changes the handler causes form a new
    // report instead of repeating this one.
    const TStatusChanges report = pendingStatus_;
    pendingStatus_ = 0;
    if (OnStatusChange) OnStatusChange(*this, report);
}

// united() yields the bounding rectangle, so the one later repaint may cover rows between two
// changed areas too.
void TZqCustomEdit::Invalidate(const QRect& rect) {
    if (linesChanging_)
        pendingRect_ = pendingRect_.united(rect);
    else
        viewport()->update(rect);
}

void TZqCustomEdit::InvalidateTextRows(int a, int b) {
    const int width = viewport()->width();
    if (a == -1 && b == -1) {
        Invalidate(QRect(gutterWidth_, 0, width - gutterWidth_, viewport()->height()));
        return;
    }
    if (a > b) std::swap(a, b);
    a = std::max(a, firstVisibleLine_);
    b = std::min(b, firstVisibleLine_ + visibleLines_);
    if (a > b) return;
    Invalidate(QRect(gutterWidth_, RowTop(a), width - gutterWidth_, (b - a + 1) * lineHeight_));
}

void TZqCustomEdit::InvalidateGutterRows(int a, int b) {
    if (gutterWidth_ <= 0) return;
    if (a == -1 && b == -1) {
        Invalidate(QRect(0, 0, gutterWidth_, viewport()->height()));
        return;
    }
    if (a > b) std::swap(a, b);
    a = std::max(a, firstVisibleLine_);
    b = std::min(b, firstVisibleLine_ + visibleLines_);
    if (a > b) return;
    Invalidate(QRect(0, RowTop(a), gutterWidth_, (b - a + 1) * lineHeight_));
}

void TZqCustomEdit::UpdateTextOrigin() {
    // Computed in 64 bits because far into a very long line the product exceeds int: 300,000,000
    // columns of 8 pixels are 2.4 billion. In the usual case, first column 11 with a 58-pixel
    // gutter gives 58 - 80 + 2 = -20.
    const long long origin =
        gutterWidth_ - static_cast<long long>(firstVisibleColumn_ - 1) * cellWidth_ + 2;
    textOrigin_ = static_cast<int>(std::max<long long>(origin, INT32_MIN));
}

// The 2 leaves room for the position after the last character. With 80 visible columns, a longest
// line of 3000 gives 3002 - 80 = 2922, so columns 2922..3001 show; a longest line of 200 gives
// 1024 - 80 = 944.
int TZqCustomEdit::MaxFirstColumn() const {
    return std::max(1, std::max(ColumnLimit, longestLine_ + 2) - visibleColumns_);
}

}  // namespace kw
