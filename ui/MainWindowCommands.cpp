// TMainForm's commands: the one handler every action runs, starting and aborting
// jobs, restoring and deleting backups, file errors, the log, folders and Exit.

#include <QAction>
#include <QComboBox>
#include <QWhatsThis>
#include <filesystem>
#include <optional>

#include "engine/job/JobController.h"
#include "engine/job/ResultLog.h"
#include "engine/replace/Backups.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "ui/FormAdv.h"
#include "ui/FormEditor.h"
#include "ui/FormFilter.h"
#include "ui/FormFolder.h"
#include "ui/FormInfo.h"
#include "ui/FormList.h"
#include "ui/FormProperties.h"
#include "ui/HelpSystem.h"
#include "ui/MainWindow.h"
#include "ui/QtMessagePort.h"
#include "ui/SplashForm.h"

namespace kw {

namespace {

// Carries out the window's commands by tag. ActionsExecute triggers the tag's action, and
// RunCommand finds the tag's table row and calls the handler for its command code, turning a
// std::exception from a handler into an error box. StartJob copies options and input texts to the
// job manager and runs it, while the restore, error, folder and properties handlers take result
// indices from the results pane and look them up in that manager. Starting a job and restoring
// files both raise while a job is busy. Restoring and deleting also keep the backup statistic in
// Options in step.
JobKind KindOfCommand(int code) {
    switch (code) {
        case cmdNewReplace:
            return JobKind::NewReplace;
        case cmdReplaceAll:
            return JobKind::ReplaceAll;
        case cmdReplaceSelect:
            return JobKind::ReplaceSelect;
        default:
            return JobKind::Search;
    }
}

// Falls back to the search question just as KindOfCommand falls back to Search, so a new kind of
// job needs a case in both switches.
int QuestionOfKind(JobKind kind) {
    switch (kind) {
        case JobKind::NewReplace:
            return TextStartNewReplace;
        case JobKind::ReplaceAll:
            return TextStartReplaceAll;
        case JobKind::ReplaceSelect:
            return TextStartReplaceSelect;
        default:
            return TextStartSearch;
    }
}

// Empty text counts as blank too. Only spaces and tabs are looked at, so a line break makes the
// text non-blank.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Cuts spaces and tabs off both ends and keeps the inner ones: " a b " has first 1 and last 3, so
// substr(1, 3) gives "a b". Text with nothing else in it returns early, because substr with npos
// as its start would throw.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string TextOf(const QComboBox* box) {
    return box->currentText().toStdString();
}

}  // namespace

// A tag without an action, or one whose action is disabled, is ignored without a message, as a
// greyed menu item would be.
void TMainForm::ActionsExecute(int tag) {
    QAction* action = Action(tag);
    // A checkable action turns over when it runs; trigger does that, and runs the command.
    if (action && action->isEnabled()) action->trigger();
}

void TMainForm::RunCommand(int tag) {
    const auto row = CommandRowOf(tag);
    if (!row) return;
    try {
        // Option tags are settled before the switch and never reach it. The action has already
        // turned over by the time its trigger arrives here, so isChecked gives the new state, not
        // the old one.
        if (OptionBitOf(tag) >= 0) {
            OptionToggled(tag, actions_[tag]->isChecked());
            return;
        }
        switch (row->CommandCode) {
            case cmdSearch:
            case cmdNewReplace:
            case cmdReplaceAll:
            case cmdReplaceSelect:
                StartJob(row->CommandCode);
                break;
            case cmdAbort:
                AbortJob();
                break;
            case cmdRestoreAll:
                RestoreFiles(true);
                break;
            case cmdRestoreSelected:
                RestoreFiles(false);
                break;
            case cmdDeleteBackup:
                DeleteBackups();
                break;
            case cmdGetError:
                ShowFileError();
                break;
            case cmdViewContext:
                ViewCurrentRow();
                break;
            case cmdLogFile:
                OpenLogFile();
                break;
            case cmdGotoFolder:
                GotoFolder();
                break;
            case cmdSelectAll:
                pane_->SelectAll();
                break;
            case cmdEditSearch:
            case cmdEditReplace:
                EditInputText(row->CommandCode == cmdEditSearch);
                break;
            case cmdEditFolders:
                EditFolderList();
                break;
            case cmdEditFilters:
                EditFilterList();
                break;
            case cmdRelativeFolder:
                pane_->SetRelativeFolders(actions_[tag]->isChecked());
                UpdateRelativeFolderHint();
                break;
            case cmdWeb:
                OpenUrl(SettingsFile->ReadString("Option", "Web Site", ""));
                break;
            case cmdMail:
                OpenUrl("mailto:" + SettingsFile->ReadString("Option", "Support Mail", ""));
                break;
            case cmdExit:
                ExitCommand();
                break;
            case cmdAdvancedOption:
                if (ShowAdvancedOptions(Options, this)) ReloadAfterOptions();
                break;
            case cmdStatistic:
                ShowStatistics(Options, this);
                break;
            case cmdReplaceList:
                ShowReplaceList(ReplacementTexts(*manager_), this);
                break;
            case cmdAbout:
                ShowAbout(*desktop_, this);
                break;
            case cmdProperties:
                ShowSelectedProperties();
                break;
            case cmdHelpContents:
                THelpViewer::Instance().ShowContents(this);
                break;
            case cmdWhatsThis:
                QWhatsThis::enterWhatsThisMode();
                break;
            default:
                break;  // menu titles, drop-down parents and later windows
        }
    } catch (const std::exception& error) {
        // Qt's event loop does not support exceptions passing through it, so a failed command ends
        // here as a message. Whatever it did before throwing stays done.
        ShowError(error.what());
    }
}

void TMainForm::ShowError(const std::string& message) {
    LangBox(message, TitleError, MB_OK | MB_ICONERROR);
}

// ---- Jobs

bool TMainForm::ConfirmJob(int code) {
    // Stored before the question because RunJob is handed only texts, not the kind. It therefore
    // stays set even when the answer is No.
    manager_->JobKind = KindOfCommand(code);
    // A search over an empty list has no results to lose and starts unasked. The replace kinds ask
    // even with no rows.
    if (manager_->JobKind == JobKind::Search && pane_->RowCount() == 0) return true;
    const int answer = LangBoxFmt(TitleQuestion, QuestionOfKind(manager_->JobKind), MB_YESNO,
                                  {TextOf(ComboBox_ReplaceStr)});
    return answer == IDYES;
}

void TMainForm::StartJob(int code) {
    if (manager_->IsBusy()) throw Exception(LangText(TextJobRunning));
    // Asked first, this would offer to discard the list for a job that cannot start.
    const std::string searchText = TextOf(ComboBox_SearchStr);
    // Tested for empty, not blank: a search for spaces alone is allowed, so this text is not
    // trimmed either.
    if (searchText.empty()) throw Exception(LangText(TextSearchTextEmpty));
    if (!ConfirmJob(code)) return;
    // Read afresh for each job, so changes made since the last one count, and set before RunJob,
    // which does not receive them as arguments.
    manager_->JobFlags = Options.Flags;
    manager_->SearchWorkers = SearchWorkersSetting();
    manager_->MemberLimit = MemberLimitSetting();
    manager_->MatchMemoryLimit = MatchMemorySetting();
    const std::string filter = TextOf(ComboBox_Filter);
    // The path loses its outer blanks. The filter is passed as typed unless it is wholly blank: "
    // \t" becomes empty, while " *.txt" keeps its leading space.
    manager_->RunJob(Trimmed(TextOf(ComboBox_Path)), IsBlank(filter) ? std::string() : filter,
                     searchText, TextOf(ComboBox_ReplaceStr));
    // Asks the manager instead of assuming true, so the window shows whether a job is really
    // running by now. If RunJob throws, neither this nor the session save is reached.
    SetJobRunning(manager_->IsBusy());
    SaveSession();
}

void TMainForm::AbortJob() {
    if (manager_->IsBusy()) manager_->AbortAndWait();
}

// ---- The input editors

void TMainForm::EditInputText(bool searchText) {
    // The callback below captures this pointer by value, so it does not depend on this function's
    // locals; it does need the combo box to be alive.
    QComboBox* box = searchText ? ComboBox_SearchStr : ComboBox_ReplaceStr;
    // The box's change handler runs as the text arrives.
    OpenEditor(
        TextOf(box), searchText,
        [box](const std::string& text) { box->setEditText(QString::fromStdString(text)); }, this);
}

void TMainForm::EditFolderList() {
    // Compared in trimmed form, so when the editor gives back the same text the box is left alone,
    // outer blanks included.
    const std::string before = Trimmed(TextOf(ComboBox_Path));
    const std::string after = EditFolders(before, this);
    if (after != before) ComboBox_Path->setEditText(QString::fromStdString(after));
}

void TMainForm::EditFilterList() {
    const std::optional<int> chosen = EditFilters(this);
    if (!chosen) return;
    LoadFilterList();
    // Applied after the reload, so the index refers to the fresh entries. Only 0 to
    // defaultFilterCount_ - 1 is accepted: with a count of 5, 4 is selected, while 5 and -1 are
    // not.
    if (*chosen >= 0 && *chosen < defaultFilterCount_) ComboBox_Filter->setCurrentIndex(*chosen);
}

// ---- Backups

void TMainForm::RestoreFiles(bool all) {
    // A restore beside a running replace would write the same files from two threads.
    if (manager_->IsBusy()) throw Exception(LangText(TextJobRunning));
    // The present backups come off the statistic here and those left afterwards go back on at the
    // end, so the two steps belong together. With a statistic of 10 and 4 backups, of which 3 are
    // used up, 10 - 4 + 1 gives 7; answering No returns the old figure. The subtraction is done in
    // 64 bits so that it cannot overflow before the narrowing.
    Options.StatBackups =
        static_cast<int32_t>(int64_t{Options.StatBackups} - manager_->BackupCount());
    const int question = all ? TextAskRestoreAll : TextAskRestoreSelected;
    if (LangBoxId(TitleQuestion, question, MB_YESNO) == IDYES) {
        std::vector<int> results;
        // The indices are gathered in full before the first restore, so the loop below does not
        // depend on rows or selection while files change. Rows are mapped through ResultOfRow
        // because the manager works with result indices.
        if (all) {
            for (int row = 0; row < pane_->RowCount(); ++row) {
                results.push_back(pane_->ResultOfRow(row));
            }
        } else {
            results = pane_->SelectedResults();
        }
        int restored = 0;
        for (int result : results) {
            // A result that reports failure is left out of the count but does not stop the rest.
            if (RestoreResult(*manager_, result)) ++restored;
        }
        LangBoxFmt(TitleInformation, TextRestoredCount, MB_OK, {int64_t{restored}});
    }
    Options.StatBackups = AddStatistic(Options.StatBackups, manager_->BackupCount());
    StoreFilterIndex();
}

void TMainForm::DeleteBackups() {
    if (LangBoxId(TitleQuestion, TextAskDeleteBackups, MB_OKCANCEL) != IDOK) return;
    std::error_code ec;
    // With the error code overload, a failed check does not throw; it counts as no list, and no
    // deletion message appears.
    if (std::filesystem::exists(BackupListPath, ec)) {
        const int deleted = DeleteAllBackups(BackupListPath);
        LangBoxFmt(TitleInformation, TextBackupsDeleted, MB_OK, {int64_t{deleted}});
    }
    // Cleared once the user agrees, whether or not a list was found.
    Options.StatBackups = 0;
    StoreFilterIndex();
}

// ---- The selected row

void TMainForm::ShowFileError() {
    const std::vector<int> selected = pane_->SelectedResults();
    if (selected.empty()) return;
    const int index = selected.front();
    // The index comes from the pane, so it is checked against the manager's results before any
    // lookup.
    if (index < 0 || index >= manager_->ResultCount()) return;
    // A copy: a replace may be rewriting the record while the box is up.
    const auto facts = manager_->ResultFacts(index);
    const std::string path = manager_->FullPathOf(index);
    // Only failure states have a message; for other states the command shows nothing.
    switch (facts.Status) {
        case rsRestoreFailed:
        case rsReplaceError:
            LangBox(facts.ErrorText, TitleError, MB_OK);
            break;
        case rsReadOnly:
            LangBoxFmt(TitleError, TextReadOnlySkipped, MB_ICONERROR, {path});
            break;
        case rsBackupFailed:
            LangBoxFmt(TitleError, TextBackupFailed, MB_ICONERROR, {path});
            break;
        // Shares its text with rsFileChanged but names the backup, where that case names the file
        // itself.
        case rsBackupMissing:
            LangBoxFmt(TitleError, TextCannotRestore, MB_ICONERROR, {facts.BackupName});
            break;
        case rsFileChanged:
            LangBoxFmt(TitleError, TextCannotRestore, MB_ICONERROR, {path});
            break;
        default:
            break;
    }
}

void TMainForm::GotoFolder() {
    const std::vector<int> selected = pane_->SelectedResults();
    // With several rows selected only the first one's folder opens; with none, nothing happens.
    if (!selected.empty()) desktop_->OpenDocument(manager_->FolderOf(selected.front()));
}

void TMainForm::ShowSelectedProperties() {
    const std::vector<int> selected = pane_->SelectedResults();
    if (selected.empty()) return;
    const int index = selected.front();
    // A member's facts are the archive's, which the dialog names it in.
    if (manager_->IsArchiveMember(index)) {
        // FolderOf goes where a plain file passes its full path, and the member's own name
        // follows; a plain file leaves that second argument empty.
        ShowProperties(manager_->FolderOf(index), manager_->FileNameOf(index), this);
    } else {
        ShowProperties(manager_->FullPathOf(index), std::string(), this);
    }
}

void TMainForm::OpenLogFile() {
    // Has to come before opening, or the log could be shown while results are still being written
    // to it.
    pane_->WaitForResultLog();
    OpenLog(*desktop_, ResultLogPath);
}

void TMainForm::OpenUrl(const std::string& url) {
    // Drops an empty url and a bare "mailto:" with no address behind it, so the desktop is not
    // asked to open nothing.
    if (!url.empty() && url != "mailto:") desktop_->OpenDocument(url);
}

void TMainForm::ExitCommand() {
    // Ignored while a job runs. Otherwise close() still goes through closeEvent, so this takes the
    // same way out as the window's close button.
    if (manager_->IsBusy()) return;
    close();
}

}  // namespace kw
