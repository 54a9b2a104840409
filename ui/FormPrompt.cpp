#include "ui/FormPrompt.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "textview/ZqCustomEdit.h"

namespace kw {

namespace {

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

struct TAnswerButton {
    int Caption;
    int ConfirmTitle;  // 0: the answer needs no second question
    int ConfirmText;
};

// By answer code (TReplaceAnswer).
constexpr TAnswerButton AnswerButtons[8] = {
    {400, 0, 0},     {401, 0, 0},     {409, 387, 380}, {408, 388, 381},
    {393, 389, 382}, {394, 390, 383}, {403, 391, 384}, {404, 392, 385},
};

// Where each line of `text` starts, split as the text view splits it (CR, LF, CR LF).
std::vector<qsizetype> LineStarts(const QString& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') starts.push_back(i + 1);
    }
    if (starts.size() > 1 && starts.back() == text.size()) starts.pop_back();
    return starts;
}

// The length of line `line` without its break.
qsizetype LineLength(const QString& text, const std::vector<qsizetype>& starts, size_t line) {
    qsizetype end = line + 1 < starts.size() ? starts[line + 1] : text.size();
    while (end > starts[line] && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return end - starts[line];
}

}  // namespace

void ShowMarkedWindow(TZqCustomEdit& view, const std::string& before, const std::string& middle,
                      const std::string& after, int64_t firstLine) {
    // Decoded piece by piece, so the marked columns are those of the pieces themselves.
    const QString head = QString::fromUtf8(before);
    const QString text = head + QString::fromUtf8(middle) + QString::fromUtf8(after);
    const qsizetype b = head.size();
    const qsizetype e = b + QString::fromUtf8(middle).size();
    const std::vector<qsizetype> starts = LineStarts(text);

    view.ResetContent();
    view.Lines().SetText(text);
    for (size_t line = 0; line < starts.size(); ++line) {
        view.LineNumbers().Add(static_cast<int>(firstLine + static_cast<int64_t>(line)));
    }
    bool first = true;
    for (size_t line = 0; line < starts.size(); ++line) {
        const qsizetype start = starts[line];
        const qsizetype end = start + LineLength(text, starts, line);
        const bool lastLine = line + 1 == starts.size() || e < starts[line + 1];
        if (end < b && !lastLine) continue;  // before the marked text
        if (start > e) break;
        const qsizetype from = std::max(b, start);
        const qsizetype to = std::min(e, end);
        view.AddFragment(static_cast<int>(firstLine + static_cast<int64_t>(line)),
                         static_cast<int>(from - start),
                         static_cast<int>(std::max<qsizetype>(0, to - from)), true, first, false);
        first = false;
        if (lastLine) break;
    }
    view.MoveCaretTo(1, 1);
}

TFormPrompt::TFormPrompt(QWidget* parent) : QDialog(parent) {
    titleFormat_ = LangText(386);
    auto* panelView = new QWidget(this);
    LabelFindText = new QLabel(Text(8), panelView);
    ZqCustomEditFindText = CreateView();
    LabelReplaceWith = new QLabel(Text(9), panelView);
    ZqCustomEditReplaceWith = CreateView();
    LabelFindText->setBuddy(ZqCustomEditFindText);
    LabelReplaceWith->setBuddy(ZqCustomEditReplaceWith);
    auto* views = new QVBoxLayout(panelView);
    views->setContentsMargins(0, 0, 0, 0);
    views->addWidget(LabelFindText);
    views->addWidget(ZqCustomEditFindText, 1);  // both views equally high
    views->addWidget(LabelReplaceWith);
    views->addWidget(ZqCustomEditReplaceWith, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(19, 4, 0, 0);  // the empty margin left of the views
    row->addWidget(panelView, 1);
    row->addWidget(CreateButtonPanel());
    StatusBar1 = new QStatusBar(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row, 1);
    column->addWidget(StatusBar1);
    resize(568, 312);
}

TZqCustomEdit* TFormPrompt::CreateView() {
    auto* view = new TZqCustomEdit(this);
    view->SetReadOnly(true);
    view->SetWantTabs(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    view->SetFont(font);
    view->Gutter().SetWidth(40);
    view->Gutter().SetDigitCount(6);
    view->Gutter().SetLeftOffset(4);
    view->SetFocusColor(Qt::white);
    view->SetReplacedFragmentText(ColorFromBgr(0x00008000));
    view->SetSelectedFragmentText(ColorFromBgr(0x00FFFF00));
    view->SetSelectedReplacedFragmentText(ColorFromBgr(0x0000FF00));
    view->SetScrollInfoFmt("TopLine: %d");
    return view;
}

QWidget* TFormPrompt::CreateButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setFixedWidth(116);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 20, 9, 8);
    column->setSpacing(5);
    for (int answer = raYes; answer <= raAbort; ++answer) {
        auto* button = new QPushButton(Text(AnswerButtons[answer].Caption), panel);
        button->setAutoDefault(false);
        button->setProperty("HelpContext", 4800 + answer);  // for F1, once help exists
        connect(button, &QPushButton::clicked, this, [this, answer] { AnswerClick(answer); });
        // Pairs of answers that belong together: this occurrence, this file, all files,
        // and the two that stop.
        if (answer == raYesToAll || answer == raYesToAllFiles || answer == raCancel) {
            column->addSpacing(10);
        }
        column->addWidget(button);
        buttons_[answer] = button;
    }
    column->addStretch(1);
    buttons_[raCancel]->setDefault(true);  // Enter, as Escape, means Cancel
    return panel;
}

// A language change while the program runs reaches the prompt too, though it is made once.
void TFormPrompt::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && buttons_[raAbort] != nullptr) {
        titleFormat_ = LangText(386);
        LabelFindText->setText(Text(8));
        LabelReplaceWith->setText(Text(9));
        for (int answer = raYes; answer <= raAbort; ++answer)
            buttons_[answer]->setText(Text(AnswerButtons[answer].Caption));
        SetPromptFile(fileName_);
    }
    QDialog::changeEvent(event);
}

void TFormPrompt::SetPromptFile(const std::string& fileName) {
    fileName_ = fileName;
    setWindowTitle(QString::fromStdString(FormatText(titleFormat_, {fileName})));
}

void TFormPrompt::ShowQuestion(const TReplaceQuestion& question) {
    ShowMarkedWindow(*ZqCustomEditFindText, question.Before, question.Found, question.After,
                     question.FirstLine);
    ShowMarkedWindow(*ZqCustomEditReplaceWith, question.Before, question.New, question.After,
                     question.FirstLine);
    SetPromptFile(question.FilePath);
}

int TFormPrompt::Ask(const TReplaceQuestion& question) {
    ShowQuestion(question);
    exec();
    return answer_;
}

void TFormPrompt::AnswerClick(int answer) {
    answer_ = answer;
    const TAnswerButton& button = AnswerButtons[answer];
    if (button.ConfirmTitle != 0 &&
        LangBoxId(button.ConfirmTitle, button.ConfirmText, MB_YESNO | MB_ICONWARNING) != IDYES) {
        return;  // the question stays open
    }
    done(answer == raYes ? QDialog::Accepted : QDialog::Rejected);
}

void TFormPrompt::reject() {
    AnswerClick(raCancel);
}

// Closed through its title bar: the file stays as it is, and so do the further files,
// as with Cancel, but without the second question the window's close button never asks.
void TFormPrompt::closeEvent(QCloseEvent* event) {
    answer_ = raCancel;
    event->accept();
    QDialog::done(QDialog::Rejected);
}

}  // namespace kw
