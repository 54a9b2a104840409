// The tip of the day: its pictures from the resource library, the tip cycle and the
// "Show Tips" setting written when it closes.
#include "ui/FormTips.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <random>

#include "engine/job/ResultLog.h"
#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "ui/LibraryPictures.h"

namespace kw {

namespace {

// Runs the tip of the day as a modal dialog: ShowTipOfTheDay builds it, waits in exec and then
// stores the check box. The tip on show is kept as its text number in tipNumber_; the next and
// previous buttons work out a new number and pass it to ShowTip, which bounds it and sets the
// label. Translate fills in the captions at construction and again when the language changes, and
// reads the current tip anew from the same number.
QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

}  // namespace

// Picks 0 to 16 and adds 2008, so the result runs from 2008 to 2024. The generator is static: it
// is seeded from the clock on the first call, and later calls go on with its sequence.
int RandomFirstTip() {
    static std::mt19937 generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(0, LastTip - FirstTip - 1);
    return FirstTip + 1 + pick(generator);
}

TFormTips::TFormTips(ILogOpener& desktop, std::function<void()> helpContents, QWidget* parent)
    : QDialog(parent), desktop_(desktop), helpContents_(std::move(helpContents)) {
    setObjectName("FormTips");
    Image_Welcome = new QLabel(this);
    Image_Tips = new QLabel(this);
    // The pictures are optional: without the library both labels stay empty and the dialog still
    // works. The library is released at the end of this block, as the labels keep their own
    // pixmaps.
    if (auto library = LoadResourceLibrary()) {
        Image_Welcome->setPixmap(LibraryPicture(*library, TResourceKind::Bitmap, 146, true));
        Image_Tips->setPixmap(LibraryPicture(*library, TResourceKind::Bitmap, 147, true));
    }
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::ToolTipBase);
    panel->setForegroundRole(QPalette::ToolTipText);
    Label1 = new QLabel(panel);
    Label1->setObjectName("Label1");
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    Label1->setFont(heading);
    LabelTips = new QLabel(panel);
    LabelTips->setObjectName("LabelTips");
    LabelTips->setWordWrap(true);
    LabelTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelTips->setMinimumHeight(90);
    auto* inside = new QGridLayout(panel);
    inside->addWidget(Image_Tips, 0, 0, Qt::AlignTop);
    inside->addWidget(Label1, 0, 1);
    inside->addWidget(LabelTips, 1, 1);
    inside->setColumnStretch(1, 1);
    inside->setRowStretch(1, 1);

    Button3 = new QPushButton(this);
    Button4 = new QPushButton(this);
    Button6 = new QPushButton(this);
    Button5 = new QPushButton(this);
    Button1 = new QPushButton(this);
    Button1->setDefault(true);
    CheckBox1 = new QCheckBox(this);
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (helpContents_) helpContents_();
    });
    connect(Button4, &QPushButton::clicked, this, [this] { NextTip(); });
    connect(Button6, &QPushButton::clicked, this, [this] { PreviousTip(); });
    connect(Button5, &QPushButton::clicked, this, [this] { OpenWebSite(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button5->setEnabled(!SettingsFile->ReadString("Option", "Web Site", "").empty());

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {Button4, Button6, Button3, Button5}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(panel, 1);
    middle->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1, 1);
    bottom->addWidget(Button1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Image_Welcome);
    column->addLayout(middle, 1);
    column->addLayout(bottom);
    // Translate needs the buttons, the check box and the labels made before it. It shows the text
    // of the initial tipNumber_, which ShowTip replaces at once with the random first tip.
    Translate();
    ShowTip(RandomFirstTip());
    setMinimumSize(426, 197);
    resize(520, 260);
}

void TFormTips::Translate() {
    setWindowTitle(Text(2000));
    const std::pair<QAbstractButton*, int> captions[] = {
        {Button3, 2001}, {Button4, 2002},   {Button5, 2003},
        {Button1, 2004}, {CheckBox1, 2005}, {Button6, TextPreviousTip}};
    for (const auto& [button, number] : captions) button->setText(Text(number));
    Label1->setText(Text(2006));
    LabelTips->setText(Text(tipNumber_));
}

void TFormTips::changeEvent(QEvent* event) {
    // LabelTips is null until the constructor makes it, so a language change that arrives earlier
    // is not translated here.
    if (event->type() == QEvent::LanguageChange && LabelTips) Translate();
    QDialog::changeEvent(event);
}

void TFormTips::ShowTip(int number) {
    // A number outside the range falls back to the first tip: 2025 becomes 2007.
    tipNumber_ = number < FirstTip || number > LastTip ? FirstTip : number;
    LabelTips->setText(Text(tipNumber_));
}

void TFormTips::NextTip() {
    // Wraps at the end: after 2024 comes 2007, the tip that a random start leaves out.
    ShowTip(tipNumber_ == LastTip ? FirstTip : tipNumber_ + 1);
}

void TFormTips::PreviousTip() {
    ShowTip(tipNumber_ == FirstTip ? LastTip : tipNumber_ - 1);
}

void TFormTips::OpenWebSite() {
    try {
        // The address is read again at the click, while the button's enabled state dates from
        // construction. A failure ends in a message box, as an exception must not leave a slot.
        desktop_.OpenDocument(SettingsFile->ReadString("Option", "Web Site", ""));
    } catch (const std::exception& error) {
        LangBox(error.what(), TitleError, MB_OK);
    }
}

void ShowTipOfTheDay(ILogOpener& desktop, std::function<void()> helpContents, QWidget* parent) {
    TFormTips tips(desktop, std::move(helpContents), parent);
    tips.exec();
    // The result of exec is ignored, so closing by Escape writes the setting too. The box starts
    // unticked: closing without touching it writes true.
    SettingsFile->WriteBool("Option", "Show Tips", !tips.CheckBox1->isChecked());
}

}  // namespace kw
