// TFormAdv: building the pages. Captions and help contexts come from Translate.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/Settings.h"
#include "ui/AdvancedOptionRules.h"
#include "ui/FormAdv.h"
#include "ui/NumberEdit.h"
#include "ui/TemplateEditor.h"

namespace kw {

namespace {

// Builds three of the dialog's tab pages as plain widget trees: preferences, exclusions and
// search. Each Create method makes a page without a parent, stores the controls it makes in the
// TFormAdv members and returns the page, which the caller must put into a parent to give it an
// owner. Those members are null until the method has run, so values and captions can be set only
// afterwards. No stored option is read here.
constexpr int kHistoryMinimum = 5;
constexpr int kHistoryMaximum = 100;

// Returns the same pointer with its own type, so creating, naming and assigning to a typed member
// fit in one expression without a cast. The object name is what findChild and style sheets look
// up.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The edit shows a date without its time of day, so a caller that needs the time has to keep it
// separately.
QDateEdit* DatePicker(QWidget* parent, const char* name) {
    auto* picker = Named(new QDateEdit(parent), name);
    picker->setCalendarPopup(true);
    // The format is read from the default locale once, at creation; a later change of that locale
    // does not reach an existing picker.
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return picker;
}

}  // namespace

// Keyboard Tab order follows the order in which the controls are created, not their grid cells, so
// moving a creation line changes it.
QWidget* TFormAdv::CreatePreferencePage() {
    auto* page = Named(new QWidget, "TabPreference");
    CB_OfficeXP = Named(new QCheckBox(page), "CB_OfficeXP");
    Label4 = Named(new QLabel(page), "Label4");
    ComboBox_Lang = Named(new QComboBox(page), "ComboBox_Lang");
    // The buddy takes the focus when the label's mnemonic is pressed. The link holds although the
    // label has no text yet.
    Label4->setBuddy(ComboBox_Lang);
    Label_LangName = Named(new QLabel(page), "Label_LangName");
    Label_Lang = Named(new QLabel(page), "Label_Lang");
    Label3 = Named(new QLabel(page), "Label3");
    PBNumEdit_Record =
        Named(new TNumberEdit(page, kHistoryMinimum, kHistoryMaximum), "PBNumEdit_Record");
    Label3->setBuddy(PBNumEdit_Record);
    Label_Workers = Named(new QLabel(page), "Label_Workers");
    PBNumEdit_Workers = Named(new TNumberEdit(page, 0, MaxSearchWorkers), "PBNumEdit_Workers");
    Label_Workers->setBuddy(PBNumEdit_Workers);
    Label5 = Named(new QLabel(page), "Label5");
    EditLogViewer = Named(new QLineEdit(page), "EditLogViewer");
    Label5->setBuddy(EditLogViewer);
    SpeedButton1 = Named(new QToolButton(page), "SpeedButton1");
    SpeedButton1->setText("...");
    // The lambda drops the signal's checked argument, and with `this` as context the connection
    // ends with the dialog.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { BrowseLogViewer(); });
    GB_Startup = Named(new QGroupBox(page), "GB_Startup");
    CK_Tips = Named(new QCheckBox(GB_Startup), "CK_Tips");
    CK_Splash = Named(new QCheckBox(GB_Startup), "CK_Splash");

    auto* startup = new QVBoxLayout(GB_Startup);
    startup->addWidget(CK_Tips);
    startup->addWidget(CK_Splash);
    auto* viewer = new QHBoxLayout;
    viewer->addWidget(EditLogViewer, 1);
    viewer->addWidget(SpeedButton1);

    auto* grid = new QGridLayout(page);
    grid->addWidget(CB_OfficeXP, 0, 0, 1, 2);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(ComboBox_Lang, 1, 1);
    grid->addWidget(Label_LangName, 2, 0);
    grid->addWidget(Label_Lang, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(PBNumEdit_Record, 3, 1);
    grid->addWidget(Label_Workers, 4, 0);
    grid->addWidget(PBNumEdit_Workers, 4, 1);
    grid->addWidget(Label5, 5, 0, 1, 2);
    grid->addLayout(viewer, 6, 0, 1, 2);
    grid->addWidget(GB_Startup, 7, 0, 1, 2);
    // Row 8 is empty and takes all spare height, so rows 0 to 7 stay together at the top. A
    // control added in row 8 means moving this stretch down.
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    // This signal also fires when code changes the index, for example when the first item enters
    // the empty box and the index goes from -1 to 0. Connecting last means the handler finds every
    // control of this page in place.
    connect(ComboBox_Lang, &QComboBox::currentIndexChanged, this,
            [this] { ComboBox_LangSelect(); });
    return page;
}

QWidget* TFormAdv::CreateExcludePage() {
    auto* page = Named(new QWidget, "TabExclude");
    GroupBox1 = Named(new QGroupBox(page), "GroupBox1");
    CK_FolderHidden = Named(new QCheckBox(GroupBox1), "CK_FolderHidden");
    CK_FolderReadOnly = Named(new QCheckBox(GroupBox1), "CK_FolderReadOnly");
    CK_FolderSysFile = Named(new QCheckBox(GroupBox1), "CK_FolderSysFile");
    auto* folders = new QVBoxLayout(GroupBox1);
    for (QCheckBox* box : {CK_FolderHidden, CK_FolderReadOnly, CK_FolderSysFile})
        folders->addWidget(box);
    // This group has three boxes beside the four of GroupBox2. The stretch takes the extra height,
    // so the three keep their spacing at the top.
    folders->addStretch(1);

    GroupBox2 = Named(new QGroupBox(page), "GroupBox2");
    CK_FileArchive = Named(new QCheckBox(GroupBox2), "CK_FileArchive");
    CK_FileHidden = Named(new QCheckBox(GroupBox2), "CK_FileHidden");
    CK_FileReadOnly = Named(new QCheckBox(GroupBox2), "CK_FileReadOnly");
    CK_FileSysFile = Named(new QCheckBox(GroupBox2), "CK_FileSysFile");
    auto* files = new QVBoxLayout(GroupBox2);
    for (QCheckBox* box : {CK_FileArchive, CK_FileHidden, CK_FileReadOnly, CK_FileSysFile})
        files->addWidget(box);

    CK_FollowLinksOut = Named(new QCheckBox(page), "CK_FollowLinksOut");
    CK_SizeLow = Named(new QCheckBox(page), "CK_SizeLow");
    // Both size bounds accept the same range, 0 to MaxSizeBoundKb; nothing here ties the lower one
    // to the upper.
    EditLow = Named(new TNumberEdit(page, 0, MaxSizeBoundKb), "EditLow");
    CK_SizeHigh = Named(new QCheckBox(page), "CK_SizeHigh");
    EditHigh = Named(new TNumberEdit(page, 0, MaxSizeBoundKb), "EditHigh");
    CK_DateBefore = Named(new QCheckBox(page), "CK_DateBefore");
    DTBefore = DatePicker(page, "DTBefore");
    CK_DateAfter = Named(new QCheckBox(page), "CK_DateAfter");
    DTAfter = DatePicker(page, "DTAfter");

    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addWidget(GroupBox2);
    auto* bounds = new QGridLayout;
    bounds->addWidget(CK_SizeLow, 0, 0);
    bounds->addWidget(EditLow, 0, 1);
    bounds->addWidget(new QLabel("KB", page), 0, 2);
    bounds->addWidget(CK_SizeHigh, 1, 0);
    bounds->addWidget(EditHigh, 1, 1);
    bounds->addWidget(new QLabel("KB", page), 1, 2);
    bounds->addWidget(CK_DateBefore, 2, 0);
    // The pickers span columns 1 and 2 because they have no unit label, which lines their right
    // edge up with the "KB" texts above.
    bounds->addWidget(DTBefore, 2, 1, 1, 2);
    bounds->addWidget(CK_DateAfter, 3, 0);
    bounds->addWidget(DTAfter, 3, 1, 1, 2);
    bounds->setColumnStretch(1, 1);
    auto* column = new QVBoxLayout(page);
    column->addLayout(groups);
    column->addLayout(bounds);
    column->addWidget(CK_FollowLinksOut);
    column->addStretch(1);
    return page;
}

// The three archive kinds are children of Group_Archive, so disabling the group disables them
// together, while CB_Compressed and CB_ZIPError belong to the page and keep their own state.
QWidget* TFormAdv::CreateSearchPage() {
    auto* page = Named(new QWidget, "TabSearch");
    CB_Compressed = Named(new QCheckBox(page), "CB_Compressed");
    Group_Archive = Named(new QGroupBox(page), "Group_Archive");
    CB_ZIP = Named(new QCheckBox(Group_Archive), "CB_ZIP");
    CB_RAR = Named(new QCheckBox(Group_Archive), "CB_RAR");
    CB_ACE = Named(new QCheckBox(Group_Archive), "CB_ACE");
    auto* kinds = new QHBoxLayout(Group_Archive);
    for (QCheckBox* box : {CB_ZIP, CB_RAR, CB_ACE}) kinds->addWidget(box);
    kinds->addStretch(1);
    CB_ZIPError = Named(new QCheckBox(page), "CB_ZIPError");
    auto* column = new QVBoxLayout(page);
    column->addWidget(CB_Compressed);
    column->addWidget(Group_Archive);
    column->addWidget(CB_ZIPError);
    column->addStretch(1);
    return page;
}

}  // namespace kw
