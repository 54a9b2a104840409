// Keys, commands, mouse and scrolling of the text view, driven through real events
// offscreen: key bindings to commands, command hooks, page and wheel scrolling, the
// scaled scroll bar, clicks and drag-selecting past the edge.
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "TextViewFixture.h"

using namespace kw;

namespace {

QStringList NumberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QString("line %1").arg(i);
    return lines;
}

// The event goes to the viewport, not to the view. Delta is in eighths of a degree, so 120 is one
// notch; a positive delta scrolls towards the start of the text.
void Wheel(TZqCustomEdit& view, int delta) {
    const QPoint pos(view.viewport()->width() / 2, 5);
    QWheelEvent event(pos, view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

void SendMouse(TZqCustomEdit& view, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt keeps two things apart: the button that caused the event and the buttons held after it. A
    // move is caused by no button though the left one may be held, and a release names the left
    // button while the caller passes none as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, view.viewport()->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

// The client point in the middle of cell (column, line), or at a fraction of its width.
QPoint CellPoint(const TZqCustomEdit& view, int column, int line, double fraction = 0.5) {
    const QRect cell = kwtest::CellRect(view, column, line);
    // The fraction decides on which side of the character the caret lands: at 0.25 of column 3 a
    // click gives column 3, at 0.75 it gives column 4. Tests that need an exact column therefore
    // avoid the middle.
    return QPoint(cell.left() + int(cell.width() * fraction), cell.center().y());
}

// The hint is a top-level label of the tool tip kind, so it is looked for among the application's
// windows. A hidden label is returned as well; the caller has to check whether it is visible.
QLabel* FindHint() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && label->windowType() == Qt::ToolTip)
            return label;
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot builds a new view, so no caret,
// option or handler carries over; only the clipboard is shared by the whole program.
class ViewCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void KeysRunTheirBoundCommands() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abcdefgh", "abcdefgh", "abcdefgh"});
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretXY(), QPoint(3, 1));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.SelectionMode(), smColumn);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        // The caret started at (3, 1) and went one line down and two columns right, to (5, 2). In
        // column mode that is a block of columns 3 and 4 on both lines; a normal selection would
        // have held "cdefgh" and "abcd".
        QCOMPARE(view.SelectionText(), QString("cd\r\ncd"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("cd\r\ncd"));
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        // Control+End goes to the start of the last line, not behind its last character. Without
        // Shift it also drops the selection.
        QCOMPARE(view.CaretXY(), QPoint(1, 3));
        QVERIFY(!view.HasSelection());
        QTest::keyClick(&view, Qt::Key_Insert);
        QVERIFY(!view.InsertMode());
    }

    // Escape and Enter belong to the dialog around a view: its Cancel and its default
    // button. Typed letters stay with the view.
    void EscapeAndEnterReachTheDialog() {
        // Each key closes its dialog, so each gets a new one. The view and the button are children
        // of the dialog and are deleted with it.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            QDialog dialog;
            auto* view = new TZqCustomEdit(&dialog);
            auto* ok = new QPushButton("OK", &dialog);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            view->setFocus();
            std::vector<QChar> typed;
            view->OnProcessCommand = [&typed](TZqCustomEdit&, TZqEditorCommand& command, QChar& ch,
                                              void*) {
                // A typed letter comes through the hook as ecChar. The comparison at the end of
                // the loop thus proves two things: the letter reached the view, and neither Escape
                // nor Enter arrived there as a character.
                if (command == ecChar) typed.push_back(ch);
            };
            QTest::keyClick(view, Qt::Key_A);
            QVERIFY(dialog.isVisible());
            QTest::keyClick(view, key);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(),
                     key == Qt::Key_Escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
            QCOMPARE(typed, std::vector<QChar>{QChar('a')});
        }
    }

    void CopyWithoutSelectionLeavesTheClipboard() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc"});
        // A known text is put in first, because the clipboard may still hold what an earlier test
        // copied.
        QGuiApplication::clipboard()->setText("kept");
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    }

    void EditingKeysChangeNothingButTheCommandIsDone() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc", "def"});
        view.SetReadOnly(true);
        int done = 0;
        view.OnCommandDone = [&](TZqCustomEdit&) { ++done; };
        QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Delete);
        QTest::keyClick(&view, Qt::Key_X);  // a character: ecChar
        view.RunCommand(ecClearAll, QChar(), nullptr);
        // One each for Control+Y, Delete, the letter and ecClearAll: a command that read-only mode
        // keeps from changing the text still counts as done.
        QCOMPARE(done, 4);
        // Lines().Text() joins lines with a bare line feed, while SelectionText() uses a carriage
        // return and line feed.
        QCOMPARE(view.Lines().Text(), QString("abc\ndef"));
        // The same command now empties the text, which shows that read-only mode alone had held it
        // back.
        view.SetReadOnly(false);
        view.RunCommand(ecClearAll, QChar(), nullptr);
        QCOMPARE(view.Lines().Text(), QString());
    }

    void HandlersMayChangeOrCancelACommand() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"a", "b", "c"});
        view.MoveCaretTo(1, 2);
        view.OnProcessCommand = [](TZqCustomEdit&, TZqEditorCommand& command, QChar&, void*) {
            if (command == ecDown) command = ecUp;
            if (command == ecRight) command = ecNone;
        };
        int done = 0;
        view.OnCommandDone = [&](TZqCustomEdit&) { ++done; };
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        QCOMPARE(done, 1);  // a cancelled command is not done
        TZqEditorCommand seen = ecNone;
        view.OnProcessUserCommand = [&](TZqCustomEdit&, TZqEditorCommand& command, QChar&, void*) {
            seen = command;
        };
        view.RunCommand(ecUserFirst + 5, QChar(), nullptr);
        QCOMPARE(seen, TZqEditorCommand(ecUserFirst + 5));
        // The count stays at 1: a user command goes to its own handler and is not reported as
        // done.
        QCOMPARE(done, 1);
    }

    void GotoXYTakesItsPointFromTheData() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc", "defgh"});
        const QPoint target(4, 2);
        // With null data there is no target, and the caret stays where it is.
        view.RunCommand(ecGotoXY, QChar(), nullptr);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));
        // The data parameter is an untyped, non-const pointer, which for this command must point
        // to a QPoint.
        view.RunCommand(ecSelGotoXY, QChar(), const_cast<QPoint*>(&target));
        QCOMPARE(view.CaretXY(), target);
        // Column 4 lies before the fourth character, so of "defgh" only "def" is selected.
        QCOMPARE(view.SelectionText(), QString("abc\r\ndef"));
    }

    void ATwoKeySequenceRunsItsCommand() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc def"});
        view.Keystrokes().Add(ecLineEnd, 'Q', ssCtrl, 'E', ssNone);
        QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_E);
        // The text has seven characters, and the line end is the column behind the last one.
        QCOMPARE(view.CaretXY(), QPoint(8, 1));
    }

    void EditorBottomPutsTheLastLineInTheMiddle() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(10));
        kwtest::SetVisibleLines(view, 4);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.CaretXY(), QPoint(1, 10));
        QCOMPARE(view.FirstVisibleLine(), 8);
    }

    void PagesMoveByTheWindowOrHalfOfIt() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        kwtest::SetVisibleLines(view, 21);
        QTest::keyClick(&view, Qt::Key_PageDown);
        // A full page is all 21 visible lines: 1 + 21 = 22. Half a page rounds down to 10, which
        // gives 32 next and then 22 again on the way back.
        QCOMPARE(view.CaretLine(), 22);
        view.SetOptions(view.Options() | eoHalfPageScroll);
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.CaretLine(), 32);
        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(view.CaretLine(), 22);
        QCOMPARE(view.SelectionText().count("\r\n"), 10);
    }

    void ScrollCommandsDragTheCaretAlong() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(50));
        kwtest::SetVisibleLines(view, 5);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(view.FirstVisibleLine(), 2);
        QCOMPARE(view.CaretLine(), 2);
        view.MoveCaretTo(1, 6);
        QTest::keyClick(&view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(view.FirstVisibleLine(), 1);
        QCOMPARE(view.CaretLine(), 5);
    }

    void WheelScrollsWholeNotchesOnly() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        kwtest::SetVisibleLines(view, 10);
        view.SetFirstVisibleLine(50);
        Wheel(view, 240);
        // Two notches at three lines each: 50 - 6 = 44.
        QCOMPARE(view.FirstVisibleLine(), 44);
        // Half a notch does not scroll but is remembered; the next 60 completes the 120 and
        // scrolls three lines, to 41.
        Wheel(view, 60);
        QCOMPARE(view.FirstVisibleLine(), 44);
        Wheel(view, 60);
        QCOMPARE(view.FirstVisibleLine(), 41);
        Wheel(view, -120);
        QCOMPARE(view.FirstVisibleLine(), 44);
        QCOMPARE(view.CaretXY(), QPoint(1, 1));  // the wheel never moves the caret
    }

    void LongTextsUseTheScaledScrollBar() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100000));
        QCOMPARE(view.verticalScrollBar()->minimum(), 0);
        QVERIFY(view.verticalScrollBar()->maximum() <= 32767);
        view.verticalScrollBar()->setValue(16384);
        QVERIFY(qAbs(view.FirstVisibleLine() - 50000) < 10);
        view.SetFirstVisibleLine(100000);  // the last line can be scrolled to the top
        QCOMPARE(view.FirstVisibleLine(), 100000);
        QVERIFY(view.verticalScrollBar()->maximum() - view.verticalScrollBar()->value() <= 1);
    }

    void StatusChangesAreReportedOncePerCommand() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        kwtest::SetVisibleLines(view, 10);
        QList<TStatusChanges> reports;
        view.OnStatusChange = [&](TZqCustomEdit&, TStatusChanges changes) { reports << changes; };
        QTest::keyClick(&view, Qt::Key_PageDown);
        // Caret line and first line change together but arrive as one report with both flags. The
        // column stays at 1, so scCaretX is absent.
        QCOMPARE(reports, QList<TStatusChanges>{scCaretY | scTopLine});
        reports.clear();
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(reports, QList<TStatusChanges>{scCaretX});
        reports.clear();
        QTest::keyClick(&view, Qt::Key_Insert);
        QCOMPARE(reports, QList<TStatusChanges>{scInsertMode});
    }

    void TheScrollHintShowsTheFirstVisibleLine() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        view.SetScrollInfoFmt("Line %d of 100%% %s");
        view.verticalScrollBar()->setSliderPosition(40);
        // This raises the action signal that a user's drag would raise; setting the value alone
        // would not.
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderMove);
        QLabel* hint = nullptr;
        QTRY_VERIFY((hint = FindHint()) != nullptr && hint->isVisible());
        // %d takes the line number and %% becomes a single percent sign, while %s stays in the
        // text as it is.
        QCOMPARE(hint->text(), QString("Line 40 of 100% %s"));
        QCOMPARE(view.FirstVisibleLine(), 40);
        // No mouse button was really pressed on the slider, so its release is signalled by hand.
        emit view.verticalScrollBar()->sliderReleased();
        QVERIFY(!hint->isVisible());
    }

    void FilesAreDroppedOnlyWhenTheOptionsAllowIt() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abc"});
        QStringList dropped;
        view.OnDropFiles = [&](TZqCustomEdit&, int, int, const QStringList& files) {
            dropped = files;
        };
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two.txt")});
        // As the desktop does it: the drop goes to the widget that accepted the entry.
        auto drop = [&] {
            QDragEnterEvent enter(QPoint(30, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &enter);
            QDropEvent event(QPointF(30, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &event);
        };
        drop();
        QVERIFY(dropped.isEmpty());
        // The option is looked at when the events arrive, so the same drop now gets through, with
        // the file URLs turned into local paths.
        view.SetOptions(view.Options() | eoDropFiles);
        drop();
        QCOMPARE(dropped, (QStringList{"/tmp/one.txt", "/tmp/two.txt"}));
    }

    void HidingTheScrollBarsGivesTheTextMoreRoom() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        const int columns = view.VisibleColumns(), lines = view.VisibleLines();
        // The style is written with its type because ssNone is also the name of the empty key
        // modifier used for keystrokes.
        view.SetScrollBars(TScrollStyle::ssNone);
        view.SetBorderStyle(TBorderStyle::bsNone);
        // Besides the gutter, two pixels of the width are not available to text. The division
        // drops a column that fits only in part.
        QCOMPARE(view.VisibleColumns(),
                 (view.viewport()->width() - view.GutterWidth() - 2) / view.CellWidth());
        QCOMPARE(view.VisibleLines(), view.viewport()->height() / view.LineHeight());
        QVERIFY(view.VisibleColumns() > columns);
        // The height gained may be less than a full line, so an equal count is accepted here.
        QVERIFY(view.VisibleLines() >= lines);
    }

    void ClicksPlaceTheCaretAndShiftExtends() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abcdef", "ghijkl"});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 3, 1, 0.75));
        QCOMPARE(view.CaretXY(), QPoint(4, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 3, 1, 0.25));
        QCOMPARE(view.CaretXY(), QPoint(3, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          CellPoint(view, 2, 2, 0.25));
        QCOMPARE(view.SelectionText(), QString("cdef\r\ng"));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 5, 2, 0.25));
        QVERIFY(!view.HasSelection());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 3, 2));
        QCOMPARE(view.SelectionText(), QString("ghijkl"));
    }

    void PressingInASelectionOfAReadOnlyViewStartsANewOne() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, {"abcdefgh"});
        view.SetReadOnly(true);
        view.AnchorSelection(QPoint(2, 1));
        view.ExtendSelection(QPoint(8, 1));
        // The press lies inside the selected columns 2 to 7. It becomes the new anchor at column
        // 4, and the move to column 6 selects "de".
        SendMouse(view, QEvent::MouseButtonPress, CellPoint(view, 4, 1, 0.25), Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, CellPoint(view, 6, 1, 0.25), Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, CellPoint(view, 6, 1, 0.25), Qt::NoButton);
        QCOMPARE(view.SelectionText(), QString("de"));
        // A click without a move in the selection collapses it at the click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 5, 1, 0.25));
        QVERIFY(!view.HasSelection());
        QCOMPARE(view.CaretXY(), QPoint(5, 1));
    }

    void DraggingPastTheBottomScrollsAndSelects() {
        TZqCustomEdit view;
        kwtest::SetUpView(view, NumberedLines(100));
        kwtest::SetVisibleLines(view, 10);
        SendMouse(view, QEvent::MouseButtonPress, CellPoint(view, 1, 2, 0.25), Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, CellPoint(view, 3, 4, 0.25), Qt::LeftButton);
        QCOMPARE(view.SelectionText(), QString("line 2\r\nline 3\r\nli"));
        const QPoint below(CellPoint(view, 3, 4).x(), view.viewport()->height() + 3);
        SendMouse(view, QEvent::MouseMove, below, Qt::LeftButton);
        // Only one move is sent below the edge, so the view has to go on scrolling by itself while
        // the mouse rests. The wait keeps events running until it has.
        QTRY_VERIFY(view.FirstVisibleLine() >= 3);
        SendMouse(view, QEvent::MouseButtonRelease, below, Qt::NoButton);
        const int first = view.FirstVisibleLine();
        QTest::qWait(250);
        QCOMPARE(view.FirstVisibleLine(), first);  // scrolling ends with the release
        QCOMPARE(view.BlockBegin(), QPoint(1, 2));
        QCOMPARE(view.BlockEnd().y(), first + view.VisibleLines() - 1);
    }
};

// Supplies main() with an application object and runs the slots. The moc include below is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ViewCommandsTest)
#include "view_commands_test.moc"
