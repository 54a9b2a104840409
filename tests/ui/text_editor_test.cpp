// The text editor and its character table, offscreen: what a one-line input looks like
// on the editor's lines and what comes back, a three-line text composed there and
// found in a file, templates, the character table's codes, the status panels, the font
// kept for the next opening, and the question before unsaved changes are lost.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "escape/Escapes.h"
#include "foundation/ResourceLibrary.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowDriving.h"
#include "ui/CharacterCodes.h"
#include "ui/CommandTable.h"
#include "ui/EditorText.h"
#include "ui/FormAsc.h"
#include "ui/FormEditor.h"
#include "ui/MainWindow.h"

using namespace kw;
using namespace kw::test;

Q_DECLARE_METATYPE(std::string)

namespace {

// Turns the lines into a QStringList, so that a failed comparison can name the first line that
// differs.
QStringList Lines(const TEditorText& text) {
    QStringList lines;
    for (const std::string& line : text.Lines) lines << QString::fromStdString(line);
    return lines;
}

// Reads the memo's document block by block, one block to a line, and so sees what is displayed
// before the editor's Text() turns it back into escapes. An empty last line is a block too and
// appears as an empty string.
QStringList MemoLines(const TFormEditor& editor) {
    QStringList lines;
    const QTextDocument* document = editor.Memo()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines;
}

// Line and column count from 0 here, while the status panel counts from 1. The line must exist and
// the column must lie within it: the column is simply added to the block's start, so too large a
// value would land in a later line.
void PutCaret(TFormEditor& editor, int line, int column) {
    QTextCursor caret(editor.Memo()->document()->findBlockByNumber(line));
    caret.setPosition(caret.position() + column);
    editor.Memo()->setTextCursor(caret);
}

}  // namespace

class TextEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- The one-line input on the editor's lines, and back.

    // Each row: the input, the editor's lines, and what Save gives back. The job reads
    // the same bytes from what comes back as from the input (decoding errors included),
    // but for a text that mixes line-break forms: it comes back in its first form.
    void InputShowsOnLinesAndComesBackUnchanged_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("back");
        // A row without a third text expects its input back unchanged, so only rows that really
        // change spell out the result.
        const auto row = [](const char* name, const char* input, QStringList lines,
                            const char* back = nullptr) {
            QTest::newRow(name) << QString(input) << lines << QString(back ? back : input);
        };
        row("line feed", R"(a\nb)", {"a", "b"});
        // A break at the very end still opens a line, so the list ends with an empty string.
        // Without it the final break would be lost on the way back.
        row("carriage return and line feed", R"(a\r\nb\r\n)", {"a", "b", ""});
        row("lone carriage return", R"(a\rb)", {"a", "b"});
        // The first break, \r\n, is taken for the whole text, so the later \n comes back as \r\n.
        row("mixed: the first form for all", R"(a\r\nb\nc)", {"a", "b", "c"}, R"(a\r\nb\r\nc)");
        // Escapes pair up from the left: the two backslashes belong together and the n is an
        // ordinary letter. A plain search for \n would split this line wrongly.
        row("escaped backslash before n is no line break", R"(a\\nb)", {R"(a\\nb)"});
        // This is not a raw string: it holds the two characters \t, a bar and one real tab, and
        // neither form may be turned into the other.
        row("tab escape and real tab stay", "\\t|\t", {"\\t|\t"});
        row("hex letters show as themselves", R"(\x41\x4a)", {"AJ"}, "AJ");
        // C3 A9 is the UTF-8 form of one character and can be shown as such. In the next row E9
        // stands alone, which is not valid UTF-8, so it has to stay an escape or the byte would
        // change.
        row("hex UTF-8 shows as its character", R"(caf\xC3\xA9)", {"café"}, "café");
        row("lone high byte stays an escape", R"(caf\xE9)", {R"(caf\xE9)"});
        // \x5C is a backslash. Shown as a character, it would join the n behind it and come back
        // as \n, a line break that the input never had.
        row("hex backslash stays an escape", R"(\x5Cn)", {R"(\x5Cn)"});
        // \x0D stays in hex and does not count as a line break; otherwise the input would come
        // back in a different form and on more lines.
        row("hex controls stay escapes", R"(\x0D\x00\x09)", {R"(\x0D\x00\x09)"});
        // The valid \n still splits the text although wrong escapes follow it. Those are kept
        // letter for letter, so the job reports the same error as for the input.
        row("bad escapes and a trailing backslash stay", R"(x\ny\q\xZ1\)", {"x", R"(y\q\xZ1\)"});
        // C3 needs a continuation byte, but E9 is not one, and A9 alone does not complete E9. None
        // of the three forms a character, so all of them stay escapes.
        row("UTF-8 broken by a bad byte", R"(\xC3\xE9\xA9)", {R"(\xC3\xE9\xA9)"});
        // Even an empty input has one line, since the memo needs a line to show.
        row("empty", "", {""});
    }
    void InputShowsOnLinesAndComesBackUnchanged() {
        QFETCH(QString, input);
        QFETCH(QStringList, lines);
        QFETCH(QString, back);
        const TEditorText text = EditorTextOf(input.toStdString());
        QCOMPARE(Lines(text), lines);
        // The break form found while splitting is passed back in, because the lines themselves no
        // longer hold it.
        const std::string saved = InputOfEditorText(text.Lines, text.LineBreak);
        QCOMPARE(QString::fromStdString(saved), back);
        // The mixed row has different bytes on purpose, as its second break has grown from \n to
        // \r\n, so comparing the decoded bytes would fail.
        if (QString(QTest::currentDataTag()).startsWith("mixed")) return;
        // Turns a decoding error into text, so that rows with bad escapes can be compared as well:
        // the saved form must fail with the same message as the input.
        const auto decoded = [](const std::string& bytes) {
            try {
                return DecodeEscapes(bytes, false);
            } catch (const std::exception& e) {
                return std::string("error: ") + e.what();
            }
        };
        QCOMPARE(QString::fromStdString(decoded(saved)),
                 QString::fromStdString(decoded(input.toStdString())));
    }

    void ATextWithoutLineBreakGetsThePlatformsOne() {
        const TEditorText text = EditorTextOf("one");
        // Both sides are cast to int so that a failure prints the values.
        QCOMPARE(int(text.LineBreak), int(PlatformLineBreak));
        QCOMPARE(InputOfEditorText({"one", "two"}, TLineBreak::Lf), std::string(R"(one\ntwo)"));
        QCOMPARE(InputOfEditorText({"one", "two"}, TLineBreak::CrLf), std::string(R"(one\r\ntwo)"));
    }

    // ---- Composed in the editor, found in a file.

    // Three lines with a real tab and a backslash from the character table come back
    // as one escaped line that decodes to exactly those bytes, and the job finds them.
    void AThreeLineTextComposedInTheEditorIsFound() {
        GuiProgramFolder program;
        TempFolder tree;
        tree.Write("three.txt", "head\nalpha\tone\nbeta \\ two\ngamma tail\n");
        // Holds only the first two lines of the text, so a search that ignored the third line
        // would wrongly list this file too.
        tree.Write("two.txt", "alpha\tone\nbeta \\ two\n");
        ScriptedBoxes boxes;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Type(form.SearchBox(), "old");

        // Set once the dialog's steps have run. Without it the test could not tell an editor that
        // never opened from one that worked.
        bool ran = false;
        // Registered before the action is triggered, because the trigger returns only after the
        // editor has closed.
        WhenModal<TFormEditor>(
            [](TFormEditor& editor) {
                QCOMPARE(MemoLines(editor), QStringList{"old"});
                // The typed keys go to the memo only if the window is active and the memo has the
                // focus, which the next check confirms.
                QVERIFY(Activate(editor));
                QCOMPARE(QApplication::focusWidget(), editor.Memo());
                // With everything selected, the first typed letter replaces "old".
                editor.Memo()->selectAll();
                QPlainTextEdit* memo = editor.Memo();
                QTest::keyClicks(memo, "alpha");
                // The Tab key has to put a real tab into the text and not move the focus to the
                // next control.
                QTest::keyClick(memo, Qt::Key_Tab);
                QTest::keyClicks(memo, "one");
                QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, "beta ");
                // The table inserts the backslash already escaped, as two characters, so that
                // decoding gives back a single one.
                editor.CharacterTable()->SelectCode('\\');
                editor.CharacterTable()->InsertClick();
                QTest::keyClicks(memo, " two");
                QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, "gamma");
                // "gamma" has five letters, so the caret stands behind them in column 6 of the
                // third line.
                QCOMPARE(editor.PanelText(1), QString("Ln 3, Col 6"));
                QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);  // Save
                QVERIFY(!editor.isVisible());
            },
            &ran);
        form.Action(tagEditSearch)->trigger();
        QVERIFY(ran);

        const std::string input = form.SearchBox()->currentText().toStdString();
        // The tab stays a real tab, each line end becomes the two characters \n, and the backslash
        // stays doubled. This is one line of input, as the search box requires.
        QCOMPARE(input, std::string("alpha\tone\\nbeta \\\\ two\\ngamma"));
        QCOMPARE(DecodeEscapes(input, false), std::string("alpha\tone\nbeta \\ two\ngamma"));

        Type(form.PathBox(), QString::fromStdString(tree.Folder()));
        Type(form.FilterBox(), "*.txt");
        QVERIFY(Activate(form));
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(WaitForJobEnd(form));
        // Just one row, so two.txt was not listed. In three.txt the text ends in the middle of the
        // last line, before " tail".
        QCOMPARE(form.Results().RowCount(), 1);
        QCOMPARE(Cell(form, 0, ColName), QString("three.txt"));
        QCOMPARE(form.Manager().MatchCountOf(form.Results().ResultOfRow(0)), 1);
        // The single match runs over three lines, so the count of matches is 1 while the count of
        // matched lines is 3.
        QCOMPARE(form.Manager().MatchedLinesOf(form.Results().ResultOfRow(0)), int64_t{3});
    }

    // The replacement's editor has no templates; the caption says which text it edits.
    void TheReplacementEditorOffersNoTemplates() {
        GuiProgramFolder program;
        // The constructor's argument chooses the text: true edits the search text, false the
        // replacement.
        TFormEditor search(true);
        TFormEditor replace(false);
        QVERIFY(search.TemplateButton()->isEnabled());
        QVERIFY(!replace.TemplateButton()->isEnabled());
        QCOMPARE(search.windowTitle().toStdString(), LangText(104));
        QCOMPARE(replace.windowTitle().toStdString(), LangText(105));
    }

    // With no templates in the settings the library writes its defaults first; a
    // template goes in at the caret, in place of the selection.
    void ATemplateGoesInAtTheCaret() {
        GuiProgramFolder program;
        // Makes sure that the five entries below come from the defaults and not from settings the
        // fixture brought along.
        QVERIFY(!SettingsFile->SectionExists("Regular Expression Template"));
        TFormEditor editor(true);
        QMenu* menu = editor.TemplateMenu();
        QCOMPARE(menu->actions().size(), qsizetype{5});
        QCOMPARE(menu->actions()[1]->text(), QString("Integer Number"));
        // The tool tip shows the template's own text, ([+\-]?\d+); the outermost brackets in the
        // source belong to the raw string.
        QCOMPARE(menu->actions()[1]->toolTip(), QString(R"(([+\-]?\d+))"));
        editor.LoadText("ab");
        // Between "a" and "b", so the template must end up with one letter on each side.
        PutCaret(editor, 0, 1);
        menu->actions()[1]->trigger();
        QCOMPARE(MemoLines(editor), QStringList{R"(a([+\-]?\d+)b)"});
        // Inserting from the menu counts as an edit, so closing the editor afterwards would ask
        // about the change.
        QVERIFY(editor.Memo()->document()->isModified());

        // Templates of the user's own replace the defaults.
        SettingsFile->ReplaceSection("Regular Expression Template", {{"Word", R"(\w+)"}});
        // A second editor is opened to pick up the replaced section; its menu holds the one entry
        // and none of the defaults.
        TFormEditor own(true);
        QCOMPARE(own.TemplateMenu()->actions().size(), qsizetype{1});
        own.LoadText("x");
        // With all text selected, the template takes the place of "x" instead of being added
        // beside it.
        own.Memo()->selectAll();
        own.TemplateMenu()->actions()[0]->trigger();
        QCOMPARE(MemoLines(own), QStringList{R"(\w+)"});
    }

    // ---- The character table.

    void EachCodeHasItsNameCellAndInsertText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("inserted");
        // Control codes are shown by their short names but inserted as escapes, so the memo never
        // holds the control character itself. Codes with a short escape use it, as 7 gives \a;
        // others get two hex digits, as 27 gives \x1B.
        QTest::newRow("NUL") << 0 << "NUL"
                             << "NUL"
                             << ""
                             << R"(\x00)";
        QTest::newRow("bell") << 7 << "BEL"
                              << "BEL"
                              << ""
                              << R"(\a)";
        QTest::newRow("tab") << 9 << "TAB"
                             << "Horizontal tab"
                             << ""
                             << R"(\t)";
        // Inserted as a real line break, not as the characters \n, so that it splits the line in
        // the memo. Code 13 does the same, and the break's form is settled when the text is saved.
        QTest::newRow("line feed") << 10 << "LF"
                                   << "Line feed"
                                   << ""
                                   << "\n";
        QTest::newRow("form feed") << 12 << "FF"
                                   << "FF"
                                   << ""
                                   << R"(\f)";
        QTest::newRow("carriage return") << 13 << "CR"
                                         << "Carriage Return"
                                         << ""
                                         << "\n";
        QTest::newRow("escape") << 27 << "ESC"
                                << "ESC"
                                << ""
                                << R"(\x1B)";
        QTest::newRow("space") << 32 << " "
                               << "Space"
                               << ""
                               << " ";
        QTest::newRow("quote") << 34 << "\""
                               << "Quotation mark"
                               << "quot"
                               << "\"";
        QTest::newRow("ampersand") << 38 << "&"
                                   << "Ampersand"
                                   << "amp"
                                   << "&";
        QTest::newRow("digit") << 48 << "0"
                               << "Digit 0"
                               << ""
                               << "0";
        QTest::newRow("capital") << 65 << "A"
                                 << "Latin capital letter A"
                                 << ""
                                 << "A";
        // Doubled on insertion, since a single backslash would join the character behind it into
        // an escape.
        QTest::newRow("backslash") << 92 << "\\"
                                   << "Reverse solidus (backslash)"
                                   << ""
                                   << R"(\\)";
        QTest::newRow("small") << 122 << "z"
                               << "Latin small letter z"
                               << ""
                               << "z";
        QTest::newRow("tilde") << 126 << "~"
                               << "Tilde"
                               << ""
                               << "~";
        QTest::newRow("delete") << 127 << "DEL"
                                << "(Unused)"
                                << ""
                                << R"(\x7F)";
        // The cell shows the character that Windows-1252 has at this place, but what goes in is
        // the byte 80. Inserting the character itself would search for its three UTF-8 bytes
        // instead.
        QTest::newRow("euro") << 128 << QString(QChar(0x20AC)) << "Euro sign"
                              << ""
                              << R"(\x80)";
        // No character is assigned here, so the cell is empty, yet the byte can still be inserted.
        QTest::newRow("unassigned") << 129 << ""
                                    << "(Unused)"
                                    << ""
                                    << R"(\x81)";
        QTest::newRow("no-break space") << 160 << QString(QChar(0xA0)) << "Non-breaking Space"
                                        << "nbsp"
                                        << R"(\xA0)";
        QTest::newRow("e acute") << 233 << "é"
                                 << "Small e, acute accent"
                                 << "eacute"
                                 << R"(\xE9)";
        QTest::newRow("y diaeresis") << 255 << "ÿ"
                                     << "Small y, dieresis or umlaut mark"
                                     << "yuml"
                                     << R"(\xFF)";
    }
    void EachCodeHasItsNameCellAndInsertText() {
        QFETCH(int, code);
        QFETCH(QString, cell);
        QFETCH(QString, name);
        QFETCH(QString, entity);
        QFETCH(QString, inserted);
        GuiProgramFolder program;
        // The table is given only a plain pointer to the library, so the library is declared first
        // and outlives it.
        const auto library = LoadResourceLibrary();
        QVERIFY(library);
        QCOMPARE(CodeCellText(code), cell);
        QCOMPARE(QString::fromStdString(CodeName(library.get(), code)), name);
        QCOMPARE(QString::fromStdString(CodeEntityName(library.get(), code)), entity);
        QCOMPARE(QString::fromStdString(CodeInsertText(code)), inserted);

        // The table shows the same and hands out the same.
        TASCForm table(library.get(), nullptr);
        std::string handed;
        // Appends rather than assigns, so a text handed out twice for one click would show up as a
        // difference.
        table.OnInsert = [&handed](const std::string& text) { handed += text; };
        table.SelectCode(code);
        QCOMPARE(table.InfoLabel()->text(), name);
        // Two hex digits in capitals with a leading zero: code 7 reads 07 and code 233 reads E9.
        QCOMPARE(table.HexEdit()->text(), QString("%1").arg(code, 2, 16, QChar('0')).toUpper());
        QCOMPARE(table.Grid()->currentItem()->text(), cell);
        QCOMPARE(table.HtmlButton()->isEnabled(), !entity.isEmpty());
        table.InsertClick();
        QCOMPARE(QString::fromStdString(handed), inserted);
        handed.clear();
        table.HtmlClick();
        // A code without an entity name must hand out nothing at all, not an empty "&;". Code 34
        // gives &quot; here.
        QCOMPARE(QString::fromStdString(handed), entity.isEmpty() ? "" : "&" + entity + ";");
    }

    // By code and by entity name, at the caret; Enter in the grid and a double-click
    // insert as the Insert button does; a line break from the table splits the line.
    void TheTableInsertsIntoTheEditorAtTheCaret() {
        GuiProgramFolder program;
        TFormEditor editor(true);
        editor.LoadText(R"(ab\ncd)");
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The caret starts between "a" and "b". Each insertion leaves it behind the new text, so
        // the following ones line up in order.
        PutCaret(editor, 0, 1);
        editor.CharacterTableAction()->trigger();
        TASCForm& table = *editor.CharacterTable();
        QVERIFY(table.isVisible());
        table.SelectCode(0);
        table.InsertClick();
        QCOMPARE(MemoLines(editor), (QStringList{R"(a\x00b)", "cd"}));
        table.SelectCode(233);
        table.HtmlClick();
        QCOMPARE(MemoLines(editor), (QStringList{R"(a\x00&eacute;b)", "cd"}));
        QTest::keyClick(table.Grid(), Qt::Key_Right);  // 234
        QCOMPARE(table.SelectedCode(), 234);
        QTest::keyClick(table.Grid(), Qt::Key_Return);
        QCOMPARE(MemoLines(editor), (QStringList{R"(a\x00&eacute;\xEAb)", "cd"}));
        QTableWidget* grid = table.Grid();
        // The grid has sixteen codes to a row, so row 7 and column 14 hold 7 * 16 + 14 = 126, the
        // tilde.
        const QPoint tilde = grid->visualRect(grid->model()->index(7, 14)).center();
        // The single click comes first to select the cell. Only one tilde appears in the memo
        // afterwards, so a click alone inserts nothing.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tilde);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tilde);
        QCOMPARE(table.SelectedCode(), 126);
        table.SelectCode(13);
        table.InsertClick();
        QCOMPARE(MemoLines(editor), (QStringList{R"(a\x00&eacute;\xEA~)", "b", "cd"}));
        // Both breaks come out as \n: the loaded text had that form, and the one added from the
        // table takes it over although code 13 was chosen.
        QCOMPARE(editor.Text(), std::string(R"(a\x00&eacute;\xEA~\nb\ncd)"));
        QCOMPARE(editor.PanelText(1), QString("Ln 2, Col 1"));

        // Escape hides the table; the editor shows it again.
        QTest::keyClick(table.Grid(), Qt::Key_Escape);
        QVERIFY(!table.isVisible());
        editor.CharacterTableAction()->trigger();
        QVERIFY(table.isVisible());
        // Hiding keeps the table and its selection, so the user goes on from the code chosen last.
        QCOMPARE(table.SelectedCode(), 13);
    }

    // ---- Status, font and closing.

    void TheStatusPanelsFollowTheCaretAndTheLength() {
        GuiProgramFolder program;
        TFormEditor editor(true);
        editor.LoadText(R"(abc\r\nde)");
        QCOMPARE(editor.PanelText(1).toStdString(), LangTextFmt(274, {1, 1}));
        // Five characters and one line break of two bytes.
        QCOMPARE(editor.PanelText(2).toStdString(), LangTextFmt(129, {7}));
        PutCaret(editor, 1, 2);
        QCOMPARE(editor.PanelText(1).toStdString(), LangTextFmt(274, {2, 3}));
        editor.InsertText("é");
        QCOMPARE(editor.PanelText(1).toStdString(), LangTextFmt(274, {2, 4}));
        // The accented letter is two bytes in UTF-8 but raises the length by one, from 7 to 8, so
        // the panel counts characters.
        QCOMPARE(editor.PanelText(2).toStdString(), LangTextFmt(129, {8}));
    }

    void ABoldItalicFontIsKeptForTheNextOpening() {
        GuiProgramFolder program;
        QFont chosen = QApplication::font();
        chosen.setBold(true);
        chosen.setItalic(true);
        chosen.setPointSize(15);
        {
            TFormEditor editor(true);
            // The memo must not be bold beforehand, or the check on the next editor would prove
            // nothing about the settings.
            QVERIFY(!editor.Memo()->font().bold());
            editor.ApplyFont(chosen);
        }
        // The style is stored as one number: bold with italic gives 3 and underline alone gives 4,
        // as the next test shows. Changing these values would misread fonts already kept.
        QCOMPARE(SettingsFile->ReadInteger("Editor", "Font Style", 0), 3);
        // This is the editor for the replacement, while the font was set in the one for the
        // search, so both share a single stored font.
        TFormEditor again(false);
        QVERIFY(again.Memo()->font().bold());
        QVERIFY(again.Memo()->font().italic());
        QVERIFY(!again.Memo()->font().underline());
        QCOMPARE(again.Memo()->font().pointSize(), 15);
    }

    // The font dialog's OK gives the memo the font and keeps it at once.
    void TheFontDialogSetsTheMemosFont() {
        GuiProgramFolder program;
        TFormEditor editor(true);
        QFont chosen = editor.Memo()->font();
        // Chosen relative to the present size, so the new font differs whatever the platform
        // starts with.
        chosen.setPointSize(chosen.pointSize() + 3);
        chosen.setUnderline(true);
        bool ran = false;
        WhenModal<QFontDialog>(
            [&chosen](QFontDialog& dialog) {
                dialog.setCurrentFont(chosen);
                dialog.accept();
            },
            &ran);
        editor.FontAction()->trigger();
        QVERIFY(ran);
        QCOMPARE(editor.Memo()->font().pointSize(), chosen.pointSize());
        QVERIFY(editor.Memo()->font().underline());
        QCOMPARE(SettingsFile->ReadInteger("Editor", "Font Style", 0), 4);
    }

    // Closing a changed text asks whether to use it: Yes uses it, No leaves the main
    // window's text as it was, Cancel goes on editing. An unchanged text just closes.
    void ClosingAChangedTextAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("result");
        // No question is expected in this row, so the prepared answer goes unused and the main
        // window keeps its text.
        QTest::newRow("unchanged") << int{IDYES} << false << false << false << "before";
        // The two lines composed in the editor come back as one line of input with the characters
        // \n between them.
        QTest::newRow("yes") << int{IDYES} << true << true << false << R"(line one\nline two)";
        QTest::newRow("no") << int{IDNO} << true << true << false << "before";
        QTest::newRow("cancel") << int{IDCANCEL} << true << true << true << "before";
    }
    void ClosingAChangedTextAsks() {
        QFETCH(int, answer);
        QFETCH(bool, modified);
        QFETCH(bool, asked);
        QFETCH(bool, open);
        QFETCH(QString, result);
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        // The answer is set before the editor opens, because the question comes up in the middle
        // of the Escape key below.
        boxes.Answer(answer);
        TMainForm form;
        Type(form.ReplaceBox(), "before");
        bool stillOpen = false;
        WhenModal<TFormEditor>([&](TFormEditor& editor) {
            if (modified) {
                editor.Memo()->selectAll();
                editor.InsertText("line one\nline two");
            }
            QTest::keyClick(editor.Memo(), Qt::Key_Escape);
            // keyClick returns after the key and the question have been dealt with, so this shows
            // at once whether the answer closed the editor.
            stillOpen = editor.isVisible();
        });
        form.Action(tagEditReplace)->trigger();
        QCOMPARE(stillOpen, open);
        QCOMPARE(boxes.Shown.size(), size_t{asked ? 1u : 0u});
        if (asked) {
            QCOMPARE(boxes.Shown[0].Text, LangText(120));
            QCOMPARE(boxes.Shown[0].Title, LangText(TitleWarning));
            // The low four bits of the flags hold the set of buttons; the mask leaves out the icon
            // and other bits.
            QCOMPARE(boxes.Shown[0].Flags & 0xF, unsigned{MB_YESNOCANCEL});
        }
        QCOMPARE(form.ReplaceBox()->currentText(), result);
    }

    // The editor opens as large as it was left.
    void TheEditorKeepsItsSize() {
        GuiProgramFolder program;
        {
            // This editor is resized but never shown, and ends with its block, so its size has to
            // be stored by then for the second one to read.
            TFormEditor editor(true);
            editor.resize(640, 380);
        }
        TFormEditor again(true);
        QCOMPARE(again.size(), QSize(640, 380));
    }
};

QTEST_MAIN(TextEditorTest)
#include "text_editor_test.moc"
