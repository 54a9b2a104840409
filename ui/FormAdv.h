// TFormAdv, the advanced options: preferences kept in the settings file (language,
// history length, search workers, log viewer, menu style, what shows at start), the
// exclusion filters and archive options of the options record, and the expression
// templates. Nothing is written before OK; OK checks every page first and then writes
// the options file and the settings. Main thread only.
#pragma once

#include <QDialog>
#include <string>

#include "foundation/OptionsRecord.h"
#include "ui/AdvancedOptionRules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kw {

class TButtonFrame;
class TNumberEdit;
class TTemplateEditor;

class TFormAdv : public QDialog {
    Q_OBJECT
  public:
    // `options` is the program's record: shown when the dialog opens, and the base of
    // what OK writes (so counters a running job adds meanwhile are kept).
    TFormAdv(const TOptionsRecord& options, QWidget* parent);
    ~TFormAdv() override;

    // OK's work: checks every page, then writes; false (with the page of the fault
    // shown and its message given) when something is wrong.
    bool ApplyAndSave();
    void Translate();

    // The pages in their order, for tests and help.
    enum TPage { PagePreference, PageExclude, PageSearch, PageTemplate };
    QTabWidget* Pages() const { return PageControl1; }
    TButtonFrame* Buttons() const { return ButtonFrame; }

    // ---- Controls, named as the dialog's own (public for tests).
    QCheckBox* CB_OfficeXP = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboBox_Lang = nullptr;
    QLabel* Label_LangName = nullptr;
    QLabel* Label_Lang = nullptr;
    QLabel* Label3 = nullptr;
    TNumberEdit* PBNumEdit_Record = nullptr;
    QLabel* Label_Workers = nullptr;
    TNumberEdit* PBNumEdit_Workers = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EditLogViewer = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QGroupBox* GB_Startup = nullptr;
    QCheckBox* CK_Tips = nullptr;
    QCheckBox* CK_Splash = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CK_FolderHidden = nullptr;
    QCheckBox* CK_FolderReadOnly = nullptr;
    QCheckBox* CK_FolderSysFile = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CK_FileArchive = nullptr;
    QCheckBox* CK_FileHidden = nullptr;
    QCheckBox* CK_FileReadOnly = nullptr;
    QCheckBox* CK_FileSysFile = nullptr;
    QCheckBox* CK_FollowLinksOut = nullptr;
    QCheckBox* CK_SizeLow = nullptr;
    TNumberEdit* EditLow = nullptr;
    QCheckBox* CK_SizeHigh = nullptr;
    TNumberEdit* EditHigh = nullptr;
    QCheckBox* CK_DateBefore = nullptr;
    QDateEdit* DTBefore = nullptr;
    QCheckBox* CK_DateAfter = nullptr;
    QDateEdit* DTAfter = nullptr;

    QCheckBox* CB_Compressed = nullptr;
    QGroupBox* Group_Archive = nullptr;
    QCheckBox* CB_ZIP = nullptr;
    QCheckBox* CB_RAR = nullptr;
    QCheckBox* CB_ACE = nullptr;
    QCheckBox* CB_ZIPError = nullptr;

    TTemplateEditor* TemplateEditor = nullptr;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QWidget* CreatePreferencePage();
    QWidget* CreateExcludePage();
    QWidget* CreateSearchPage();
    void LoadOptionsCopy();
    void LoadPreferences();
    void LoadTemplates();
    void ComboBox_LangSelect();
    void BrowseLogViewer();
    void ButtonOkClick();
    void ShowPage(TPage page);

    // The checks of OK, each showing its message and page; true when all pass.
    bool CheckNumbers();
    bool CheckFilters(TOptionsRecord& record);
    bool CheckPreferences();
    bool CheckTemplates();
    void SavePreferences();
    void SaveTemplates();

    const TOptionsRecord& options_;
    TOptionsRecord copy_;
    std::vector<TLanguageEntry> LanguageNames;
    std::string LangFolder;
    double beforeTime_ = 0;  // the time of day the date pickers do not show, kept
    double afterTime_ = 0;

    QTabWidget* PageControl1 = nullptr;
    TButtonFrame* ButtonFrame = nullptr;
};

// Shows the dialog modally; true when it closed with OK (the options file and the
// settings are written then, and the caller reloads what depends on them).
bool ShowAdvancedOptions(const TOptionsRecord& options, QWidget* parent);

}  // namespace kw
