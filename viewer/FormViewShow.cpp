// Showing a result's text with its matches, and stepping from match to match.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <filesystem>
#include <utility>

#include "engine/job/JobController.h"
#include "engine/replace/Backups.h"
#include "foundation/LangText.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/FormView.h"
#include "viewer/MatchLayout.h"

namespace kw {

namespace {

// Loads the chosen result into the text view and moves between its matches. ShowResult drives the
// work in a fixed order: it enables the backup actions, picks the file to display, sets the
// caption, loads and lays out the text, and then goes to the first match. The steps share
// DisplayFile_, LineMap and TempExtracted_, which stay as they are when only the layout changes.
// Errors met on the way are kept and shown last, once the view is complete.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString ApplicationTitle() {
    const QString title = QApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Seekwright") : title;
}

std::string BackupOf(const TMatchList& result) {
    return result.BackupName.empty() ? BackupNameOf(result.FileName) : result.BackupName;
}

// A failed extraction leaves an empty copy, which shows as an empty text without a box.
bool IsEmptyFile(const std::string& path) {
    // On failure file_size sets the error code, so a file that cannot be read does not count as
    // empty and its message is still shown.
    std::error_code error;
    return std::filesystem::file_size(path, error) == 0 && !error;
}

}  // namespace

bool TFormView::BackupShown() const {
    const QAction* backup = Action(acViewBackup);
    // The action can stay checked while a result without a backup disables it, so both states
    // count. ShowResult must therefore set the enabled state before anything asks BackupShown.
    return backup->isEnabled() && backup->isChecked();
}

// A null node shows CurrentResult_ again in the given mode; a node with negative data is no file
// and leaves the view untouched.
void TFormView::ShowResult(QTreeWidgetItem* node, int mode) {
    if (node != nullptr) {
        if (TFoundTree::DataOf(node) < 0) return;
        CurrentResult_ = TFoundTree::DataOf(node);
        SetWindowIconOf(node);
    }
    const TMatchList* result = Controller.GetResult(CurrentResult_);
    if (result == nullptr) return;
    Action(acViewBackup)->setEnabled(result->HasBackup);
    Action(acRestore)->setEnabled(result->HasBackup);
    ChooseDisplayFile(*result, mode);
    SetCaption(*result);
    MatchIndex_ = 0;
    std::string error;
    {
        TZqCustomEdit::TBatch batch(*ZqCustomEditSrc);
        ZqCustomEditSrc->Lines().BeginUpdate();
        ZqCustomEditSrc->ResetContent();
        // An exception is held here so that EndUpdate still follows BeginUpdate and FinishShow
        // still runs.
        try {
            LoadText(*result, mode);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        ZqCustomEditSrc->Lines().EndUpdate();
    }
    FinishShow(*result);
    if (!error.empty() && !IsEmptyFile(DisplayFile_)) LangBox(error, TitleError, MB_OK);
    // The exchange empties memberError_ before LangBox runs, so the same reason is not reported
    // twice.
    if (!memberError_.empty()) LangBox(std::exchange(memberError_, {}), TitleError, MB_OK);
}

void TFormView::ChooseDisplayFile(const TMatchList& result, int mode) {
    const bool reloading = mode == smNewFile || mode == smBackup || mode == smRestored;
    // This has to come before DisplayFile_ changes, because DeleteTempCopy removes the file that
    // DisplayFile_ names.
    if (reloading) DeleteTempCopy();
    if (BackupShown()) {
        DisplayFile_ = BackupOf(result);
    } else if (result.ArcIndex >= 0) {
        // In the line-only and lines-around modes the copy already extracted is used again.
        if (reloading) {
            DisplayFile_ = ExtractMember(result);
            TempExtracted_ = !DisplayFile_.empty();
        }
    } else {
        DisplayFile_ = result.FileName;
    }
}

void TFormView::SetCaption(const TMatchList& result) {
    const QString title = ApplicationTitle();
    if (BackupShown()) {
        setWindowTitle(QString("%1 - %2 %3").arg(title, Q(result.FileName), Q(LangText(276))));
    } else if (result.ArcIndex >= 0) {
        setWindowTitle(
            QString("%1 - %2 (%3)")
                .arg(title, Q(result.FileName), Q(Controller.ArchiveNameOf(result.ArcIndex))));
    } else {
        setWindowTitle(QString("%1 - %2").arg(title, Q(result.FileName)));
    }
}

void TFormView::LoadText(const TMatchList& result, int mode) {
    const bool reloading = mode == smNewFile || mode == smBackup || mode == smRestored;
    // The modes that reload must match those in ChooseDisplayFile; the others lay out from the map
    // that is already open.
    if (reloading) LineMap.Open(DisplayFile_);
    TLayoutMode layout;
    layout.LineOnly = Action(acShowLineOnly)->isChecked();
    layout.LinesAround = LinesAround_;
    layout.BackupShown = BackupShown();
    // Matches carry their offsets from before the replacement. If a match of 3 bytes at 10 became
    // 5 bytes, the next one, recorded at 20, is now at 22. The backup still has the old offsets.
    layout.Shifted = result.Status == rsReplaced && !layout.BackupShown;
    // The text comes from the same bytes as the line index, so the fragments fit the
    // lines even when the file changes on disk meanwhile, and the file is read once.
    if (!layout.LineOnly) {
        ZqCustomEditSrc->Lines().LoadFromUtf8(
            QByteArray(LineMap.Data(), static_cast<qsizetype>(LineMap.Size())));
    }
    LayOutMatches(*ZqCustomEditSrc, LineMap, result, layout);
}

void TFormView::FinishShow(const TMatchList& result) {
    GotoMatch(0);
    UpdateCountPanel(result);
    panels_[2]->setEnabled(result.Status == rsReplaced);
    panels_[3]->setEnabled(result.HasBackup);
    Action(acRestore)->setEnabled(result.HasBackup);
}

void TFormView::UpdateCountPanel(const TMatchList& result) {
    panels_[4]->setText(
        Q(LangTextFmt(265, {int64_t{result.MatchCount()}, int64_t{result.MatchedLines()}})));
}

void TFormView::GotoMatch(int step) {
    const TMatchList* result = Controller.GetResult(CurrentResult_);
    const int count = result ? result->MatchCount() : 0;
    // Step 0 starts over; other steps are clamped to the matches. With 5 matches, +1 from index 4
    // gives 5 and then 4 again. With none, count - 1 is -1, so the check for negatives must come
    // second; both step actions then end up disabled.
    MatchIndex_ = step == 0 ? 0 : MatchIndex_ + step;
    if (MatchIndex_ >= count) MatchIndex_ = count - 1;
    if (MatchIndex_ < 0) MatchIndex_ = 0;
    ZqCustomEditSrc->GotoFragment(step);
    ZqCustomEditSrc->setFocus();
    ZqCustomEditSrc->ScrollToCaret();
    Action(acPrevMatch)->setEnabled(MatchIndex_ > 0);
    Action(acNextMatch)->setEnabled(MatchIndex_ < count - 1);
    if (step == 0) UpdateCaretPanel();
}

void TFormView::UpdateCaretPanel() {
    panels_[1]->setText(Q(LangTextFmt(
        274, {int64_t{ZqCustomEditSrc->CaretLine()}, int64_t{ZqCustomEditSrc->CaretColumn()}})));
}

void TFormView::SetWindowIconOf(QTreeWidgetItem* node) {
    const QIcon icon = node->icon(0);
    // Neighbouring files often share a picture, so the window icon is set only when the key
    // differs.
    if (icon.cacheKey() == shownIconKey_) return;
    shownIconKey_ = icon.cacheKey();
    setWindowIcon(icon.isNull() && parentWidget() ? parentWidget()->windowIcon() : icon);
}

// Under the archive lock, as every use of the archive readers: a worker of a running
// search may be extracting from the same archive.
// A member that cannot be extracted now shows as an empty file, and ShowResult says why.
std::string TFormView::ExtractMember(const TMatchList& result) {
    const TZipFileRec entry{result.FileName, result.ArcIndex, result.MemberIndex};
    // Cleared first, so a reason left from an earlier member is not shown for this one.
    memberError_.clear();
    return Controller.WithArchives(
        [&](TArcList& archives, const std::vector<std::string>& passwords) {
            const TArcRec* archive = archives.Items(entry.ArcIndex);
            if (archive != nullptr) {
                TMemberCopy copy =
                    Unpacker.Extract(*archive, entry, passwords, Controller.RunMemberLimit());
                if (!copy.Path.empty()) return copy.Path;
                memberError_ = copy.Reason;
            }
            return MakeMemberTempFile(result.FileName);
        });
}

void TFormView::DeleteTempCopy() {
    // DisplayFile_ may also name the user's own file or a backup; only the flag marks it as a copy
    // that may be deleted.
    if (!TempExtracted_) return;
    // The map is closed before its file is removed; a map open on another file is left alone.
    if (LineMap.FileName() == DisplayFile_) LineMap.Close();
    std::error_code ignored;
    // A failed removal is ignored, and the flag is cleared either way, so it is not tried again.
    std::filesystem::remove(DisplayFile_, ignored);
    TempExtracted_ = false;
}

}  // namespace kw
