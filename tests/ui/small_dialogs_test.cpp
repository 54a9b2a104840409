// The small dialogs driven offscreen: statistics, the replacement list, the tip of the
// day and its "show at start", the version halves and the version image, the splash's
// countdown and the About box, and the properties of a file.
#include <QAbstractButton>
#include <QCheckBox>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <set>

#include "engine/job/ResultLog.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/TextIds.h"
#include "platform/TextFormat.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/RecordingDesktop.h"
#include "ui/CommandTable.h"
#include "ui/FileVersion.h"
#include "ui/FormInfo.h"
#include "ui/FormList.h"
#include "ui/FormProperties.h"
#include "ui/FormTips.h"
#include "ui/MainWindow.h"
#include "ui/Sounds.h"
#include "ui/SplashForm.h"

using namespace kw;
using namespace kw::test;

namespace {

// Names the library's sounds as they are played, so a test sees which and in what order.
class RecordingSounds : public ISoundOutput {
  public:
    // Both reference waves are read up front because PlayToEnd receives only the bytes of a sound,
    // never its number. If the library does not load, both stay empty and a wave with content is
    // recorded as "other", so the sound test fails instead of passing by accident.
    RecordingSounds() {
        const auto library = LoadResourceLibrary();
        if (library) {
            click_ = library->LoadData(TResourceKind::Wave, 101).value_or("");
            hover_ = library->LoadData(TResourceKind::Wave, 102).value_or("");
        }
        SetSoundOutput(this);
    }
    // Takes the recorder out again, so that no later sound reaches an object that is gone.
    ~RecordingSounds() override { SetSoundOutput(nullptr); }
    void PlayToEnd(const std::string& wave) override {
        // The name comes from comparing whole waves, click first: the bytes of wave 102 give
        // "hover", and bytes that match neither give "other".
        Played.push_back(wave == click_ ? "click" : wave == hover_ ? "hover" : "other");
    }
    std::vector<std::string> Played;

  private:
    std::string click_, hover_;
};

// Sends the event straight to the widget, so the test does not depend on where the real pointer
// is. sendEvent returns only after the widget has handled it, so its effects can be checked on the
// next line.
void Enter(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

// The language text as a QString, so that captions are compared with the loaded language file and
// not with words fixed here.
QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

}  // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void StatisticsShowTheFourCounters() {
        GuiProgramFolder program;
        TOptionsRecord record{};
        record.StatFilesSearched = 1234567;
        record.StatFilesFound = 12;
        record.StatFilesReplaced = 3;
        record.StatBackups = 0;
        TFormInfo dialog(record, nullptr);
        QCOMPARE(dialog.windowTitle(), Text(364));
        const int64_t counters[] = {1234567, 12, 3, 0};
        // Label i belongs to text 365 + i: label 0 shows text 365 with 1234567, and label 3 shows
        // text 368 with 0.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.Label(i)->text(),
                     QString::fromStdString(LangTextFmt(365 + i, {counters[i]})));
        }
        // The loop would also pass if the label and LangTextFmt both left the number ungrouped, so
        // the grouped form is looked for on its own.
        QVERIFY(dialog.Label(0)->text().contains(QString::fromStdString(GroupThousands(1234567))));
        QCOMPARE(dialog.Button1->text(), Text(402));
    }

    void TheReplacementListNumbersEachText() {
        GuiProgramFolder program;
        // The second text is "second \1" with a single backslash. The list has to show it as
        // entered, with the group reference neither expanded nor doubled.
        TFormList dialog({"first", "second \\1"}, nullptr);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), Text(152));
        QCOMPARE(dialog.ListView1->headerItem()->text(0), Text(153));
        QCOMPARE(dialog.ListView1->headerItem()->text(1), Text(154));
        QCOMPARE(dialog.ListView1->topLevelItemCount(), 2);
        QCOMPARE(dialog.ListView1->topLevelItem(0)->text(0), QString("1"));
        QCOMPARE(dialog.ListView1->topLevelItem(1)->text(0), QString("2"));
        QCOMPARE(dialog.ListView1->topLevelItem(1)->text(1), QString("second \\1"));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void TheFirstTipIsNeverTheFirstOfAll() {
        std::set<int> seen;
        // 2000 draws over 17 possible tips make it practically certain that an even draw hits each
        // of them, so the exact checks below do not fail by chance.
        for (int i = 0; i < 2000; ++i) seen.insert(RandomFirstTip());
        // The set is sorted, so its ends are the smallest and largest tip drawn. Together with the
        // size, 2024 - 2007 = 17, they prove that no number between them is left out.
        QCOMPARE(*seen.begin(), FirstTip + 1);
        QCOMPARE(*seen.rbegin(), LastTip);
        QCOMPARE(seen.size(), size_t(LastTip - FirstTip));
    }

    void NextAndPreviousCycleThroughAllEighteenTips() {
        GuiProgramFolder program;
        RecordingDesktop desktop;
        TFormTips tips(desktop, {}, nullptr);
        // Starting at the last tip makes the very first click wrap round to the first one, and
        // eighteen clicks then end where they began.
        tips.ShowTip(LastTip);
        std::set<QString> texts;
        for (int i = 0; i < 18; ++i) {
            tips.Button4->click();
            QCOMPARE(tips.LabelTips->text(), Text(tips.TipNumber()));
            QVERIFY(!tips.LabelTips->text().isEmpty());
            texts.insert(tips.LabelTips->text());
        }
        // A set drops duplicates, so eighteen entries mean that each step showed a different text.
        QCOMPARE(texts.size(), size_t{18});
        QCOMPARE(tips.TipNumber(), LastTip);
        tips.NextTip();
        QCOMPARE(tips.TipNumber(), FirstTip);  // after 2024 comes 2007, then 2008
        tips.NextTip();
        QCOMPARE(tips.TipNumber(), FirstTip + 1);
        // Two steps back from 2008: the first click reaches 2007, the second wraps to 2024.
        tips.Button6->click();
        tips.Button6->click();
        QCOMPARE(tips.TipNumber(), LastTip);
        QCOMPARE(tips.windowTitle(), Text(2000));
        QCOMPARE(tips.CheckBox1->text(), Text(2005));
    }

    void DontShowAtStartIsRemembered() {
        GuiProgramFolder program;
        RecordingDesktop desktop;
        bool helped = false;
        // The second round has to overwrite what the first one stored, so both directions of the
        // check box are covered.
        for (bool dontShow : {true, false}) {
            // ShowTipOfTheDay does not return until the dialog closes, so the clicks are queued
            // beforehand and run inside the dialog's own event loop. Capturing by reference is
            // fine because the call ends within the same round of the loop.
            QTimer::singleShot(0, [&] {
                auto* tips = qobject_cast<TFormTips*>(QApplication::activeModalWidget());
                QVERIFY(tips);
                tips->CheckBox1->setChecked(dontShow);
                tips->Button3->click();  // help contents
                tips->Button1->click();
            });
            ShowTipOfTheDay(
                desktop, [&] { helped = true; }, nullptr);
            // The default passed here is the opposite of the expected value. With dontShow true, a
            // missing entry would read as true while false is expected, so the check passes only
            // if the dialog really wrote the setting.
            QCOMPARE(SettingsFile->ReadBool("Option", "Show Tips", dontShow), !dontShow);
            QVERIFY(helped);
        }
    }

    void VersionHalves_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("four parts") << "3.4.6.355"
                                    << "3.4.6"
                                    << "355";
        QTest::newRow("no dot") << "7"
                                << "7"
                                << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void VersionHalves() {
        QFETCH(QString, text);
        QFETCH(QString, version);
        QFETCH(QString, build);
        QCOMPARE(QString::fromStdString(VersionPart(text.toStdString())), version);
        QCOMPARE(QString::fromStdString(BuildPart(text.toStdString())), build);
    }

    // The image of 3.4.6 (Build 355): its width from the glyphs, "3" first at x = 1 and 2
    // pixels lower, the opening bracket at the top after the version and a gap.
    void TheVersionImageIsDrawnFromTheGlyphStrip() {
        // Each pixel's colour records its own place, x in red and y times 10 in green. The largest
        // values are 230 and 150, so nothing overflows a colour channel and no two pixels are
        // alike; a copied pixel therefore tells exactly where it came from.
        QImage strip(231, 16, QImage::Format_RGB32);
        for (int x = 0; x < strip.width(); ++x) {
            for (int y = 0; y < strip.height(); ++y) strip.setPixel(x, y, qRgb(x, y * 10, 0));
        }
        const QImage image = VersionImage(strip, "3.4.6", "355");
        const int glyphs = 12 + 12 + 12 + 3 * 12;  // 3, 4, 6 and 3, 5, 5
        // The sum is 1 + 72 + 18 + 42 + 8 + 8 + 12 = 161 pixels. A glyph width changed in the
        // strip's table has to be changed here as well.
        QCOMPARE(image.width(), 1 + glyphs + 3 * 6 + 42 + 8 + 8 + 12);
        QCOMPARE(image.height(), 16);
        QCOMPARE(image.pixel(1, 2), strip.pixel(GlyphOf('3').X, 0));
        // Row 9 of the image must hold row 7 of the strip, which confirms the shift of two rows
        // inside the glyph and not just at its corner.
        QCOMPARE(image.pixel(1 + 5, 9), strip.pixel(GlyphOf('3').X + 5, 7));
        // Adds up to 55: the left margin of 1, three digits of 12, two dots of 6 and a gap of 6.
        // The bracket is 8 wide, so the "B" starts at 63, again two rows down.
        const int bracket = 1 + 12 + 6 + 12 + 6 + 12 + 6;  // "3.4.6" and the gap
        QCOMPARE(image.pixel(bracket, 0), strip.pixel(GlyphOf('(').X, 0));
        QCOMPARE(image.pixel(bracket + 8, 2), strip.pixel(GlyphOf('B').X, 0));
    }

    void TheStartPictureClosesWhenItsCountdownEnds() {
        GuiProgramFolder program;
        RecordingDesktop desktop;
        TSplashForm splash(TSplashForm::TRole::StartPicture, desktop, nullptr);
        QVERIFY(!splash.ImageSplash->pixmap().isNull());
        QCOMPARE(splash.ImageSplash->pixmap().size(), QSize(340, 210));
        QVERIFY(!splash.ImageVer->pixmap().isNull());
        QVERIFY(splash.Label_About == nullptr);
        // The spy records only signals sent after it was made, so it has to exist before the
        // countdown starts.
        QSignalSpy ended(&splash, &TSplashForm::CountdownEnded);
        splash.show();
        splash.StartCountdown(1);
        QVERIFY(splash.CountingDown());
        // Runs the event loop until the signal arrives and gives up after three seconds, so a
        // countdown that never ends fails the test instead of hanging it.
        QVERIFY(ended.wait(3000));
        QVERIFY(!splash.CountingDown());
        QCOMPARE(splash.result(), int(QDialog::Rejected));
        QVERIFY(!splash.isVisible());
    }

    void TheAboutBoxNamesTheVersionsAndClosesWithItsButton() {
        // The fixture starts with this settings text, and the address in it is the one the click
        // on the link must hand to the desktop below.
        GuiProgramFolder program("[Option]\r\nWeb Site=https://example.org/kw\r\n");
        RecordingDesktop desktop;
        // Must come before the box is built, because the label is read directly after construction
        // and already holds the split version.
        QApplication::setApplicationVersion("3.4.6.355");
        TSplashForm about(TSplashForm::TRole::AboutBox, desktop, nullptr);
        QVERIFY(about.Label_About);
        const QString text = about.Label_About->text();
        QVERIFY2(text.contains("3.4.6 (Build 355)"), qPrintable(text));
        // Only the shape of the library's version is checked, so a library with another number
        // does not break the test.
        QVERIFY2(text.contains(QRegularExpression("ZqRes \\d+\\.\\d+\\.\\d+")), qPrintable(text));
        QVERIFY(text.contains(qVersion()));
        QTest::mouseClick(about.Label_Copyright, Qt::LeftButton);
        QCOMPARE(desktop.Opened, std::vector<std::string>{"https://example.org/kw"});
        about.show();
        QTest::mouseClick(about.ImageButton_Close, Qt::LeftButton);
        QCOMPARE(about.result(), int(QDialog::Rejected));
        QVERIFY(!about.isVisible());
    }

    // The link sounds when the mouse enters it and when it is clicked, before the site
    // opens; the close button sounds on entering only while enabled, and on its click.
    void TheLinkAndTheCloseButtonSound() {
        GuiProgramFolder program("[Option]\r\nWeb Site=https://example.org/kw\r\n");
        // Declared before the box, so it is destroyed after it and still takes any sound the box
        // plays while closing.
        RecordingSounds sounds;
        RecordingDesktop desktop;
        TSplashForm about(TSplashForm::TRole::AboutBox, desktop, nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        Enter(about.Label_Copyright);
        QCOMPARE(sounds.Played, std::vector<std::string>{"hover"});
        QTest::mouseClick(about.Label_Copyright, Qt::LeftButton);
        QCOMPARE(sounds.Played, (std::vector<std::string>{"hover", "click"}));
        QCOMPARE(desktop.Opened.size(), size_t{1});
        sounds.Played.clear();
        // The same event is sent to the button twice, first disabled and then enabled, so the
        // enabled state alone accounts for the difference in sound.
        about.ImageButton_Close->setEnabled(false);
        Enter(about.ImageButton_Close);
        QVERIFY(sounds.Played.empty());
        about.ImageButton_Close->setEnabled(true);
        Enter(about.ImageButton_Close);
        QTest::mouseClick(about.ImageButton_Close, Qt::LeftButton);
        QCOMPARE(sounds.Played, (std::vector<std::string>{"hover", "click"}));
        QCOMPARE(about.result(), int(QDialog::Rejected));
    }

    void PropertiesShowTheFileAndRefuseAGoneOne() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        // The content is five bytes long, which the size row must show, and the name row must keep
        // the leading dot.
        program.Write("data/.notes.txt", "hello");
        const std::string path = program.File("data/.notes.txt");
        // Without the owner's write bit the permission text has to begin with "r-".
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        {
            TFormProperties dialog(path, "", nullptr);
            QCOMPARE(dialog.Value(TextPropertyName), QString(".notes.txt"));
            QCOMPARE(dialog.Value(TextPropertyFolder),
                     QString::fromStdString(program.File("data")));
            QCOMPARE(dialog.Value(TextPropertySize),
                     QString::fromStdString(LangTextFmt(TextPropertyBytes, {int64_t{5}})));
            QCOMPARE(dialog.Value(TextPropertyKind), Text(TextKindFile));
            const QString attributes = dialog.Value(TextPropertyAttributes);
            QVERIFY2(attributes.contains(Text(160)) && attributes.contains(Text(159)),
                     qPrintable(attributes));
            QVERIFY(dialog.Value(TextPropertyPermissions).startsWith("r-"));
            QCOMPARE(dialog.Value(TextPropertyMember), QString());
        }
        {
            // The second argument names a member inside the file. No such member exists here; the
            // dialog shows the name as given.
            TFormProperties member(path, "docs/inside.txt", nullptr);
            QCOMPARE(member.Value(TextPropertyMember), QString("docs/inside.txt"));
        }
        const std::string gone = program.File("gone.txt");
        // For a missing file the call reports false after one message and opens no dialog, so
        // nothing has to be closed from a timer here.
        QVERIFY(!ShowProperties(gone, "", nullptr));
        QCOMPARE(boxes.Shown.size(), size_t{1});
        QCOMPARE(boxes.Shown[0].Text, LangTextFmt(TextPropertiesGone, {gone}));
    }

    void TheMainWindowOpensThem() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        TMainForm form;
        for (int tag : {tagStatistic, tagReplaceList, tagAbout, tagAdvancedOption})
            QVERIFY2(form.Action(tag)->isEnabled(), qPrintable(QString::number(tag)));
        QVERIFY(!form.Action(tagProperties)->isEnabled());  // nothing selected
        QString shown;
        // ActionsExecute blocks while the dialog is open, so this is queued first. Accepting the
        // dialog lets the call return; if none is open, the name stays empty and the comparison
        // below fails cleanly.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            shown = dialog->objectName();
            qobject_cast<QDialog*>(dialog)->accept();
        });
        form.ActionsExecute(tagStatistic);
        QCOMPARE(shown, QString("FormInfo"));
    }
};

QTEST_MAIN(SmallDialogsTest)
#include "small_dialogs_test.moc"
