// The replace prompt: its two views, its eight answers, and prompted replace jobs of the
// real window answered through it, checked against the files on disk.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

#include "engine/replace/ReplaceWorker.h"
#include "foundation/OptionsRecord.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowDriving.h"
#include "textview/ZqCustomEdit.h"
#include "ui/CommandTable.h"
#include "ui/FormPrompt.h"

using namespace kw;
using namespace kw::test;

namespace {

// The fragments of a view as (display line, start column, length), 0-based.
std::vector<std::tuple<int, int, int>> FragmentsOf(TZqCustomEdit& view) {
    std::vector<std::tuple<int, int, int>> found;
    for (int i = 0; i < view.Fragments().Count(); ++i) {
        const TColorItem& item = view.Fragments()[i];
        found.emplace_back(view.LineNumbers().DisplayLine(item.Line) - 1, item.StartCol - 1,
                           item.EndCol - item.StartCol);
    }
    return found;
}

// Clicks the answers in turn, one each time the prompt shows, and notes which file
// each question was about.
class PromptAnswerer : public QObject {
  public:
    PromptAnswerer(TFormPrompt& prompt, std::deque<int> answers)
        : prompt_(prompt), answers_(std::move(answers)) {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start();
    }
    std::vector<QString> Titles;
    std::function<void()> OnQuestion;  // runs while each question shows

  private:
    void Step() {
        if (!prompt_.isVisible() || answers_.empty() || busy_) return;
        busy_ = true;  // a second question runs a nested loop of its own
        Titles.push_back(prompt_.windowTitle());
        if (OnQuestion) OnQuestion();
        const int answer = answers_.front();
        answers_.pop_front();
        prompt_.Button(answer)->click();
        busy_ = false;
    }
    TFormPrompt& prompt_;
    std::deque<int> answers_;
    QTimer timer_;
    bool busy_ = false;
};

struct PromptJob {
    std::vector<std::pair<std::string, std::string>> Files;  // name, content before
    std::deque<int> Answers;
    std::vector<std::string> ExpectedFirst;  // contents after, the first asked file first
    int Questions = 0;
};

}  // namespace

class ReplacePromptTest : public QObject {
    Q_OBJECT

  private slots:
    // The found text spans three lines: its start to the end of the first, the whole
    // second line, and the third up to its end; the gutter numbers the file's lines.
    void AMatchOverThreeLinesIsMarkedOnEachOfThem() {
        GuiProgramFolder program;
        TFormPrompt prompt;
        TReplaceQuestion question;
        question.FilePath = "/tmp/some folder/file.txt";
        question.Before = "line zero\nfirst ";
        question.Found = "start\nmiddle line\nend";
        question.New = "one";
        question.After = " rest\nlast\n";
        question.FirstLine = 0;
        prompt.ShowQuestion(question);
        using F = std::tuple<int, int, int>;
        QCOMPARE(prompt.FindView().LineCount(), 5);
        QCOMPARE(FragmentsOf(prompt.FindView()),
                 (std::vector<F>{{1, 6, 5}, {2, 0, 11}, {3, 0, 3}}));
        QCOMPARE(prompt.ReplaceView().LineCount(), 3);
        QCOMPARE(FragmentsOf(prompt.ReplaceView()), (std::vector<F>{{1, 6, 3}}));
        QCOMPARE(prompt.FindView().LineNumbers().FileLine(1), 0);  // shown as line 1
        QCOMPARE(prompt.windowTitle(),
                 QString::fromStdString(LangTextFmt(386, {question.FilePath})));

        // An empty replacement leaves a fragment of no length where the text was; a
        // window further down numbers its lines from there.
        question.New.clear();
        question.FirstLine = 41;
        prompt.ShowQuestion(question);
        QCOMPARE(FragmentsOf(prompt.ReplaceView()), (std::vector<F>{{1, 6, 0}}));
        QCOMPARE(prompt.ReplaceView().LineNumbers().FileLine(2), 42);
        QCOMPARE(prompt.ReplaceView().Lines().Get(1), QString("first  rest"));
    }

    void YesAndNoCloseAtOnceTheOthersAskFirst() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        TFormPrompt prompt;
        for (const int answer : {int(raYes), int(raNo)}) {
            prompt.show();
            prompt.AnswerClick(answer);
            QVERIFY(!prompt.isVisible());
            QCOMPARE(prompt.Answer(), answer);
        }
        QVERIFY(boxes.Shown.empty());
        const int questions[][3] = {{raYesToAll, 387, 380},      {raNoToAll, 388, 381},
                                    {raYesToAllFiles, 389, 382}, {raNoToAllFiles, 390, 383},
                                    {raCancel, 391, 384},        {raAbort, 392, 385}};
        for (const auto& [answer, title, text] : questions) {
            prompt.show();
            boxes.Answer(IDNO);
            prompt.AnswerClick(answer);
            QVERIFY(prompt.isVisible());  // No: the question stays open
            QCOMPARE(boxes.Shown.back().Title, LangText(title));
            QCOMPARE(boxes.Shown.back().Text, LangText(text));
            prompt.AnswerClick(answer);  // Yes this time
            QVERIFY(!prompt.isVisible());
            QCOMPARE(prompt.Answer(), answer);
        }
    }

    // Enter and Escape both mean Cancel, and so ask its question; the window's close
    // button ends the question as Cancel without asking.
    void EnterEscapeAndCloseMeanCancel() {
        GuiProgramFolder program;
        ScriptedBoxes boxes;
        TFormPrompt prompt;
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            prompt.show();
            QVERIFY(QTest::qWaitForWindowExposed(&prompt));
            boxes.Answer(IDNO);
            QTest::keyClick(&prompt, key);
            QVERIFY(prompt.isVisible());
            QCOMPARE(boxes.Shown.back().Text, LangText(384));
            QTest::keyClick(&prompt, key);
            QVERIFY(!prompt.isVisible());
            QCOMPARE(prompt.Answer(), int(raCancel));
        }
        const size_t asked = boxes.Shown.size();
        prompt.show();
        prompt.AnswerClick(raYes);
        prompt.show();
        prompt.close();
        QCOMPARE(prompt.Answer(), int(raCancel));
        QCOMPARE(boxes.Shown.size(), asked);
    }

    // A prompted replace of the real window, answered through its prompt: every answer,
    // the files as they end up on disk, and the status of their rows.
    void EveryAnswerLeavesTheFilesItSays_data() {
        QTest::addColumn<int>("job");
        QTest::newRow("Yes, No, Yes to All") << 0;
        QTest::newRow("Yes, No to All") << 1;
        QTest::newRow("Yes to All Files") << 2;
        QTest::newRow("Yes, No to All Files") << 3;
        QTest::newRow("Yes, Cancel") << 4;
        QTest::newRow("Yes, Abort") << 5;
    }

    void EveryAnswerLeavesTheFilesItSays() {
        QFETCH(int, job);
        const PromptJob jobs[] = {
            {{{"a.txt", "x x x x\nx x\n"}}, {raYes, raNo, raYesToAll}, {"y x y y\ny y\n"}, 3},
            {{{"a.txt", "x x x\n"}}, {raYes, raNoToAll}, {"y x x\n"}, 2},
            {{{"a.txt", "x x\n"}, {"b.txt", "x x\n"}}, {raYesToAllFiles}, {"y y\n", "y y\n"}, 1},
            {{{"a.txt", "x x\n"}, {"b.txt", "x x\n"}},
             {raYes, raNoToAllFiles},
             {"y x\n", "x x\n"},
             2},
            {{{"a.txt", "x x\n"}, {"b.txt", "x x\n"}}, {raYes, raCancel}, {"x x\n", "x x\n"}, 2},
            {{{"a.txt", "x x\n"}, {"b.txt", "x x\n"}}, {raYes, raAbort}, {"x x\n", "x x\n"}, 2},
        };
        const PromptJob& script = jobs[job];
        GuiProgramFolder program;
        Options.Flags |= ofPromptReplace;
        Options.Flags &= ~ofBackup;
        TempFolder tree;
        for (const auto& [name, content] : script.Files) tree.Write(name, content);
        ScriptedBoxes boxes;  // every second question: Yes
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Type(form->SearchBox(), "x");
        Type(form->PathBox(), QString::fromStdString(tree.Folder()));
        Type(form->FilterBox(), "*.txt");
        QTest::keyClick(form.get(), Qt::Key_F5);
        QVERIFY(WaitForJobEnd(*form));
        Type(form->ReplaceBox(), "y");
        PromptAnswerer answerer(form->Prompt(), script.Answers);
        bool viewerOffered = false;  // the viewer stays shut while a replace runs
        answerer.OnQuestion = [&] {
            viewerOffered = viewerOffered || form->Action(tagViewContext)->isEnabled();
        };
        form->Results().SetCurrentRow(0);
        QTest::keyClick(form.get(), Qt::Key_F7);
        QVERIFY(WaitForJobEnd(*form));

        QCOMPARE(int(answerer.Titles.size()), script.Questions);
        QVERIFY(!viewerOffered);
        QVERIFY(form->Action(tagViewContext)->isEnabled());
        // The first file asked about comes first in the expectations.
        const bool aFirst = answerer.Titles.front().contains("a.txt");
        std::vector<std::string> order = {"a.txt", "b.txt"};
        if (!aFirst) std::swap(order[0], order[1]);
        for (size_t i = 0; i < script.ExpectedFirst.size(); ++i) {
            const std::string& name = script.Files.size() == 1 ? script.Files[0].first : order[i];
            QCOMPARE(ReadFile(tree.File(name)), script.ExpectedFirst[i]);
            const int row = RowNamed(*form, QString::fromStdString(name));
            const std::string before = script.Files.size() == 1 ? script.Files[0].second
                                       : name == "a.txt"        ? script.Files[0].second
                                                                : script.Files[1].second;
            const bool changed = script.ExpectedFirst[i] != before;
            QCOMPARE(form->Results().Model().Row(row).Status == rsReplaced, changed);
        }
    }
};

QTEST_MAIN(ReplacePromptTest)
#include "replace_prompt_test.moc"
