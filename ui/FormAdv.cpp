// TFormAdv: creation and translation, loading the options copy, the preferences and
// the templates, and OK, which checks every page before it writes anything.
#include "ui/FormAdv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "foundation/LangText.h"
#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/TempFiles.h"
#include "ui/ButtonFrame.h"
#include "ui/HelpContexts.h"
#include "ui/HelpSystem.h"
#include "ui/NumberEdit.h"
#include "ui/TemplateEditor.h"

namespace kw {

namespace {

constexpr const char* SectionOption = "Option";
constexpr const char* SectionTemplates = "Regular Expression Template";
// Translate indexes this array with the tab's position, so the constructor's addTab order, TPage
// and these four entries must agree. A further tab needs an entry here too, or Translate reads
// past the end.
constexpr int kPageCaptions[] = {108, 166, 132, 109};  // in TPage order
// Written by the destructor and read at the end of the constructor; it lives as long as the
// program runs and isn't stored in the settings.
int lastPage = 0;  // the page shown last, shown again at the next opening

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

// Dates in the options are doubles: whole days counted from this day, with the time of day as the
// fraction. 2.75 is 1 January 1900, 18:00.
const QDate kDayZero(1899, 12, 30);

QDate DateOf(double value) {
    return kDayZero.addDays(static_cast<qint64>(std::floor(value)));
}

double TimeOf(double value) {
    return value - std::floor(value);
}

double DateTimeOf(const QDate& date, double timeOfDay) {
    return static_cast<double>(kDayZero.daysTo(date)) + timeOfDay;
}

// The templates the resource library writes for an empty section, written into a
// temporary file so that the settings stay untouched until OK.
TTemplateRows DefaultTemplates() {
    TTemplateRows rows;
    // Without a resource library the result is empty, and the template editor then starts without
    // rows.
    std::unique_ptr<TResourceLibrary> library = LoadResourceLibrary();
    if (!library) return rows;
    const std::string path = MakeTempFileName(".ini");
    library->DefRegExp(path);
    library.reset();
    for (const std::string& line : TIniFile(path).ReadSectionValues(SectionTemplates)) {
        // Only the first "=" separates name from expression, so "name=a=b" gives "name" and "a=b";
        // an expression may hold further "=" signs. Lines without one are dropped. LoadTemplates
        // splits the same way.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            rows.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    std::error_code ec;
    // The error code overload doesn't throw on a failed delete, so a leftover temporary file can't
    // cost the caller the rows already read.
    std::filesystem::remove(path, ec);
    return rows;
}

// A folder, a missing path and a path that can't be examined all give false; the error code takes
// the place of an exception. A symbolic link to a regular file counts as one.
bool IsExistingFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TFormAdv::TFormAdv(const TOptionsRecord& options, QWidget* parent)
    : QDialog(parent), options_(options), copy_(options) {
    setObjectName("FormAdv");
    // Must be set before LoadPreferences, which lists the languages of this folder.
    LangFolder = ProgramFolder + "lang/";
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Every page's tab in sight: the dialog grows to the captions of the language.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    // Tabs go in without captions; Translate supplies them by position, both now and after each
    // language change.
    PageControl1->addTab(CreatePreferencePage(), QString());
    PageControl1->addTab(CreateExcludePage(), QString());
    PageControl1->addTab(CreateSearchPage(), QString());
    TemplateEditor = new kw::TTemplateEditor(PageControl1);
    PageControl1->addTab(TemplateEditor, QString());
    ButtonFrame = new TButtonFrame(this);
    connect(ButtonFrame->ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonFrame->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 0);
    column->addWidget(PageControl1, 1);
    column->addWidget(ButtonFrame);

    // Translate comes before the loading steps, so its call to ComboBox_LangSelect still finds an
    // empty language list; LoadPreferences calls it again once the list is filled.
    Translate();
    LoadOptionsCopy();
    LoadTemplates();
    LoadPreferences();
    // The clamp keeps the remembered index within the tabs that exist.
    PageControl1->setCurrentIndex(std::clamp(lastPage, 0, PageControl1->count() - 1));
}

// This body runs before QWidget's destructor deletes the children, so PageControl1 can still be
// asked. The page is remembered after Cancel as well as after OK.
TFormAdv::~TFormAdv() {
    lastPage = PageControl1->currentIndex();
}

// Runs in the constructor and again at each language change, so it may only set texts and help
// contexts and must leave what the user has entered alone.
void TFormAdv::Translate() {
    setWindowTitle(Text(155));
    for (int page = 0; page < PageControl1->count(); ++page)
        PageControl1->setTabText(page, Text(kPageCaptions[page]));
    struct TCaption {
        QWidget* Control;
        int Caption;  // 0: the control takes only its help context
        int HelpContext;
    };
    const TCaption captions[] = {
        {CB_OfficeXP, 21, 5500},
        {Label4, 116, 0},
        {ComboBox_Lang, 0, 5600},
        {Label_LangName, 22, 0},
        {Label3, 118, 0},
        {PBNumEdit_Record, 0, 5700},
        {Label_Workers, TextSearchWorkersLabel, 0},
        {PBNumEdit_Workers, 0, HelpSearchWorkers},
        {Label5, 112, 0},
        {EditLogViewer, 0, 5900},
        {SpeedButton1, 0, 5900},
        {GB_Startup, 210, 0},
        {CK_Tips, 211, 5800},
        {CK_Splash, 212, 5801},
        {GroupBox1, 156, 3500},
        {CK_FolderHidden, 159, 0},
        {CK_FolderReadOnly, 160, 0},
        {CK_FolderSysFile, 161, 0},
        {CK_SizeLow, 162, 3700},
        {EditLow, 0, 3800},
        {CK_SizeHigh, 163, 3900},
        {EditHigh, 0, 4000},
        {CK_DateBefore, 164, 4100},
        {DTBefore, 0, 4200},
        {CK_DateAfter, 165, 4300},
        {DTAfter, 0, 4400},
        {GroupBox2, 157, 3600},
        {CK_FileArchive, 158, 0},
        {CK_FileHidden, 159, 0},
        {CK_FileReadOnly, 160, 0},
        {CK_FileSysFile, 161, 0},
        {CK_FollowLinksOut, TextFollowLinksOut, 0},
        {CB_Compressed, 133, 3501},
        {Group_Archive, 134, 0},
        {CB_ZIP, 135, 3511},
        {CB_RAR, 136, 3512},
        {CB_ACE, 137, 3513},
        {CB_ZIPError, 138, 3502},
        {TemplateEditor, 0, 6200},
        {ButtonFrame->ButtonOk, 0, 4500},
        {ButtonFrame->ButtonCancel, 0, 4600},
    };
    for (const TCaption& row : captions) {
        // The caption goes to a group box title, a label or a check box. A control of another type
        // would silently get no caption and needs its own branch here, or its own call below the
        // loop as the number boxes' limit texts have.
        if (row.Caption != 0) {
            if (auto* box = qobject_cast<QGroupBox*>(row.Control)) {
                box->setTitle(Text(row.Caption));
            } else if (auto* label = qobject_cast<QLabel*>(row.Control)) {
                label->setText(Text(row.Caption));
            } else if (auto* check = qobject_cast<QCheckBox*>(row.Control)) {
                check->setText(Text(row.Caption));
            }
        }
        SetHelpContext(row.Control, row.HelpContext);
    }
    PBNumEdit_Record->SetLimitTexts(TextHistoryTooShort, TextHistoryTooLong);
    PBNumEdit_Workers->SetLimitTexts(TextSearchWorkersRange, TextSearchWorkersRange);
    PBNumEdit_Workers->setToolTip(Text(TextSearchWorkersHint));
    EditLow->SetLimitTexts(TextSizeBoundRange, TextSizeBoundRange);
    EditHigh->SetLimitTexts(TextSizeBoundRange, TextSizeBoundRange);
    SpeedButton1->setToolTip(Text(TextChooseLogViewer));
    TemplateEditor->Translate();
    ButtonFrame->Translate();
    ApplyWhatsThis(this);
    ComboBox_LangSelect();
}

void TFormAdv::changeEvent(QEvent* event) {
    // The constructor creates ButtonFrame after all the pages, so once it is set, every control
    // Translate touches exists. An event arriving earlier only goes on to QDialog.
    if (event->type() == QEvent::LanguageChange && ButtonFrame != nullptr) Translate();
    QDialog::changeEvent(event);
}

void TFormAdv::LoadOptionsCopy() {
    // CheckFilters repeats these bit values when it builds the masks, so both places must change
    // together. A FolderAttrExclude of 3 (2 + 1) checks CK_FolderHidden and CK_FolderReadOnly and
    // leaves CK_FolderSysFile clear.
    const std::pair<QCheckBox*, uint32_t> folderBits[] = {
        {CK_FolderHidden, 2}, {CK_FolderReadOnly, 1}, {CK_FolderSysFile, 4}};
    for (const auto& [box, bit] : folderBits) box->setChecked(copy_.FolderAttrExclude & bit);
    const std::pair<QCheckBox*, uint32_t> fileBits[] = {
        {CK_FileArchive, 32}, {CK_FileHidden, 2}, {CK_FileReadOnly, 1}, {CK_FileSysFile, 4}};
    for (const auto& [box, bit] : fileBits) box->setChecked(copy_.FileAttrExclude & bit);
    // A size bound is in force only when it is above zero; the check box is derived from that, as
    // there is no separate on/off field like the ones the dates have.
    CK_SizeLow->setChecked(copy_.SizeLow > 0);
    CK_SizeHigh->setChecked(copy_.SizeHigh > 0);
    EditLow->SetValue(static_cast<double>(ShownKb(copy_.SizeLow)));
    EditHigh->SetValue(static_cast<double>(ShownKb(copy_.SizeHigh)));
    CK_DateBefore->setChecked(copy_.DateBeforeOn != 0);
    CK_DateAfter->setChecked(copy_.DateAfterOn != 0);
    DTBefore->setDate(DateOf(copy_.DateBefore));
    DTAfter->setDate(DateOf(copy_.DateAfter));
    // The date boxes give back only a day, so the time of day is kept aside and CheckFilters adds
    // it again. A stored 45000.25 moved one day later becomes 45001.25; without this, OK would
    // reset the time to midnight.
    beforeTime_ = TimeOf(copy_.DateBefore);
    afterTime_ = TimeOf(copy_.DateAfter);
    CB_Compressed->setChecked(HasFlag(copy_.Flags, ofSearchArchives));
    CB_ZIPError->setChecked(HasFlag(copy_.Flags, ofReportArchiveErrors));
    CK_FollowLinksOut->setChecked(HasFlag(copy_.Flags, ofFollowLinksOut));
    CB_ZIP->setChecked(HasArchiveKind(copy_.ArchiveKinds, 0));
    CB_RAR->setChecked(HasArchiveKind(copy_.ArchiveKinds, 1));
    CB_ACE->setChecked(HasArchiveKind(copy_.ArchiveKinds, 2));
}

// Meant to run once per dialog: the languages are appended to the combo box without clearing it,
// so a second run would list them twice.
void TFormAdv::LoadPreferences() {
    CB_OfficeXP->setChecked(SettingsFile->ReadBool(SectionOption, "Menu Style", true));
    PBNumEdit_Record->SetValue(
        SettingsFile->ReadInteger(SectionOption, "History Records", DefaultHistoryLimit));
    PBNumEdit_Workers->SetValue(SearchWorkersSetting());
    LanguageNames = ListLanguages(LangFolder);
    {
        // Filling the list and choosing the entry would otherwise emit change signals for
        // half-loaded contents; the name label is brought up to date once, by the call after this
        // block.
        const QSignalBlocker quiet(ComboBox_Lang);
        for (const TLanguageEntry& entry : LanguageNames)
            ComboBox_Lang->addItem(QString::fromStdString(entry.File));
        const std::string language = SettingsFile->ReadString(SectionOption, "Language", "");
        if (language.empty()) {
            ComboBox_Lang->setCurrentIndex(ComboBox_Lang->count() > 0 ? 0 : -1);
        } else {
            // Qt::MatchFixedString ignores case, so a setting that differs from the file name only
            // in case still finds it. A name not in the list gives -1, which leaves nothing
            // selected.
            ComboBox_Lang->setCurrentIndex(
                ComboBox_Lang->findText(QString::fromStdString(language), Qt::MatchFixedString));
        }
    }
    ComboBox_LangSelect();
    CK_Tips->setChecked(SettingsFile->ReadBool(SectionOption, "Show Tips", true));
    CK_Splash->setChecked(SettingsFile->ReadBool(SectionOption, "Show Splash", true));
    // Empty: the log opens with the desktop's program for it.
    EditLogViewer->setText(
        QString::fromStdString(SettingsFile->ReadString(SectionOption, "Log Viewer", "")));
}

void TFormAdv::LoadTemplates() {
    TTemplateRows rows;
    for (const std::string& line : SettingsFile->ReadSectionValues(SectionTemplates)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            rows.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    // Defaults stand in whenever the section yields no name=value line, so a section saved without
    // rows shows them again at the next opening. They reach the settings only through
    // SaveTemplates.
    if (rows.empty()) rows = DefaultTemplates();
    TemplateEditor->SetRows(rows);
}

void TFormAdv::ComboBox_LangSelect() {
    // The label may not exist yet when this is called, and then there is nothing to update.
    if (!Label_Lang) return;
    const std::string file = ComboBox_Lang->currentText().toStdString();
    // Stays empty when no entry has the selected file, which clears the label instead of leaving
    // the previous language's name there.
    QString name;
    for (const TLanguageEntry& entry : LanguageNames) {
        if (entry.File == file) name = QString::fromStdString(entry.Name);
    }
    Label_Lang->setText(name);
}

void TFormAdv::BrowseLogViewer() {
    // The dialog's title is Label5's caption without its shortcut mark and colon. Cancelling
    // returns an empty string, which leaves the entered path as it was.
    const QString chosen = QFileDialog::getOpenFileName(
        this, Label5->text().remove('&').remove(':'), EditLogViewer->text(),
        Text(TextProgramFilter), nullptr, QFileDialog::ReadOnly);
    if (!chosen.isEmpty()) EditLogViewer->setText(chosen);
}

void TFormAdv::ShowPage(TPage page) {
    PageControl1->setCurrentIndex(page);
}

// ---- OK

void TFormAdv::ButtonOkClick() {
    if (ApplyAndSave()) accept();
}

bool TFormAdv::ApplyAndSave() {
    TOptionsRecord record = options_;  // as it stands now, with the dialog's fields on top
    // The checks stop at the first that fails, so the user sees one message and one page at a
    // time. CheckNumbers must stay ahead of saving, as SavePreferences dereferences the number
    // boxes' values. CheckFilters fills only the local record, so a refusal leaves options_
    // untouched.
    if (!CheckNumbers() || !CheckFilters(record) || !CheckPreferences() || !CheckTemplates())
        return false;
    try {
        SaveOptions(record);
        SavePreferences();
        SaveTemplates();
    } catch (const std::exception& error) {
        LangBox(error.what(), TitleError, MB_OK);
        // False keeps the dialog open with its entries, so the user can try again or cancel.
        return false;
    }
    return true;
}

bool TFormAdv::CheckNumbers() {
    const std::pair<TNumberEdit*, TPage> boxes[] = {{PBNumEdit_Record, PagePreference},
                                                    {PBNumEdit_Workers, PagePreference},
                                                    {EditLow, PageExclude},
                                                    {EditHigh, PageExclude}};
    for (const auto& [box, page] : boxes) {
        // Both limits are allowed values. An empty or unreadable box has no value and fails here
        // too, and the size boxes are tested even when their check boxes are off.
        if (box->Value() && *box->Value() >= box->Minimum() && *box->Value() <= box->Maximum())
            continue;
        ShowPage(page);
        box->CheckEntry();
        return false;
    }
    return true;
}

bool TFormAdv::CheckFilters(TOptionsRecord& record) {
    // Both masks are built from zero, so a cleared box really removes its bit; the flags and
    // archive kinds further down start from the record's present value instead.
    uint32_t folders = 0;
    if (CK_FolderHidden->isChecked()) folders |= 2;
    if (CK_FolderReadOnly->isChecked()) folders |= 1;
    if (CK_FolderSysFile->isChecked()) folders |= 4;
    uint32_t files = 0;
    if (CK_FileArchive->isChecked()) files |= 32;
    if (CK_FileHidden->isChecked()) files |= 2;
    if (CK_FileReadOnly->isChecked()) files |= 1;
    if (CK_FileSysFile->isChecked()) files |= 4;
    record.FolderAttrExclude = folders;
    record.FileAttrExclude = files;
    record.DateAfterOn = CK_DateAfter->isChecked() ? 1 : 0;
    record.DateBeforeOn = CK_DateBefore->isChecked() ? 1 : 0;
    record.DateAfter = DateTimeOf(DTAfter->date(), afterTime_);
    record.DateBefore = DateTimeOf(DTBefore->date(), beforeTime_);
    record.SizeLow = StoredBound(EditLow->Value().value_or(0), CK_SizeLow->isChecked());
    record.SizeHigh = StoredBound(EditHigh->Value().value_or(0), CK_SizeHigh->isChecked());
    int fault = 0;
    // Bounds are compared only when both are in force. A low of 500 with a high of 100 is refused,
    // equal bounds pass, and a high that is switched off never conflicts.
    if (record.SizeLow > 0 && record.SizeHigh > 0 && record.SizeHigh < record.SizeLow) {
        fault = TextSizeBoundsCrossed;
    } else if (record.DateAfter < record.DateBefore) {
        fault = TextDatesCrossed;
    }
    if (fault != 0) {
        ShowPage(PageExclude);
        LangBoxId(TitleError, fault, MB_OK);
        return false;
    }
    record.Flags = WithFlag(record.Flags, ofSearchArchives, CB_Compressed->isChecked());
    record.Flags = WithFlag(record.Flags, ofReportArchiveErrors, CB_ZIPError->isChecked());
    record.Flags = WithFlag(record.Flags, ofFollowLinksOut, CK_FollowLinksOut->isChecked());
    uint32_t kinds = record.ArchiveKinds;
    kinds = WithArchiveKind(kinds, 0, CB_ZIP->isChecked());
    kinds = WithArchiveKind(kinds, 1, CB_RAR->isChecked());
    kinds = WithArchiveKind(kinds, 2, CB_ACE->isChecked());
    record.ArchiveKinds = kinds;
    return true;
}

bool TFormAdv::CheckPreferences() {
    const std::string viewer = EditLogViewer->text().trimmed().toStdString();
    // Empty is valid and means the desktop's program. Otherwise the whole trimmed text is taken as
    // one path, so a program name followed by arguments is refused unless a file is really called
    // that.
    if (viewer.empty() || IsExistingFile(viewer)) return true;
    ShowPage(PagePreference);
    LangBoxFmt(TitleError, TextLogViewerMissing, MB_OK, {viewer});
    EditLogViewer->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFormAdv::CheckTemplates() {
    const int row = TemplateEditor->RowWithoutName();
    // A negative row means every template has a name. The name is what stands before "=" in the
    // settings.
    if (row < 0) return true;
    ShowPage(PageTemplate);
    LangBoxId(TitleError, TextTemplateNeedsName, MB_OK);
    TemplateEditor->EditName(row);
    return false;
}

// Call only after CheckNumbers has passed: the two number boxes are dereferenced without a test.
// The section and key names must match those LoadPreferences reads.
void TFormAdv::SavePreferences() {
    SettingsFile->WriteBool(SectionOption, "Show Tips", CK_Tips->isChecked());
    SettingsFile->WriteBool(SectionOption, "Show Splash", CK_Splash->isChecked());
    SettingsFile->WriteString(SectionOption, "Log Viewer",
                              EditLogViewer->text().trimmed().toStdString());
    SettingsFile->WriteBool(SectionOption, "Menu Style", CB_OfficeXP->isChecked());
    SettingsFile->WriteInteger(SectionOption, "History Records",
                               static_cast<int>(*PBNumEdit_Record->Value()));
    SettingsFile->WriteInteger(SectionOption, "Search Workers",
                               static_cast<int>(*PBNumEdit_Workers->Value()));
    SettingsFile->WriteString(SectionOption, "Language",
                              ComboBox_Lang->currentText().trimmed().toStdString());
}

void TFormAdv::SaveTemplates() {
    // The editor's rows replace the section as a whole instead of being merged into it, so renamed
    // and deleted templates don't linger under their old names.
    SettingsFile->ReplaceSection(SectionTemplates, TemplateEditor->Rows());
}

bool ShowAdvancedOptions(const TOptionsRecord& options, QWidget* parent) {
    TFormAdv dialog(options, parent);
    // Blocks until the dialog closes. ButtonOkClick accepts only after ApplyAndSave has succeeded,
    // so true tells the caller that the settings have been written.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kw
