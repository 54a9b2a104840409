// The viewer's actions: match steps, display modes, restore, font and palette.
#include <QAction>
#include <QComboBox>
#include <QFontDialog>
#include <QSplitter>
#include <QTreeWidget>

#include "engine/job/JobController.h"
#include "engine/replace/Backups.h"
#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/FormView.h"
#include "viewer/FormViewColor.h"
#include "viewer/Palette.h"

namespace kw {

namespace {

QString LangQ(int number) {
    return QString::fromStdString(LangText(number));
}

// Tooltip and status tip get the same text, looked up at the time of the call, so calling this
// again after a language or state change brings both up to date.
void SetHint(QAction* action, int number) {
    action->setToolTip(LangQ(number));
    action->setStatusTip(LangQ(number));
}

}  // namespace

// Exceptions end here, in a message box, because Qt does not support them passing through its
// signal and event delivery. An action that throws also skips the UpdateHints at the end of
// OnActionExecute.
void TFormView::RunAction(int tag) {
    try {
        OnActionExecute(tag);
    } catch (const std::exception& error) {
        LangBox(error.what(), TitleError, MB_OK);
    }
}

void TFormView::OnActionExecute(int tag) {
    switch (tag) {
        case acToggleLinePanel:
            ToggleLinePanel();
            break;
        case acShowLineOnly:
            // With a null node ShowResult keeps CurrentResult_, and this mode reuses the open line
            // map instead of reading or extracting the file again.
            ShowResult(nullptr, smLineOnly);
            break;
        case acToggleList: {
            const bool shown = Action(acToggleList)->isChecked();
            Panel1->setVisible(shown);
            if (!shown) ZqCustomEditSrc->setFocus();
            break;
        }
        case acRestore:
            Restore();
            break;
        case acViewBackup:
            // The mode only forces a reload; which file appears follows from the action's check
            // mark, so this call serves switching both on and off.
            ShowResult(nullptr, smBackup);
            break;
        case acPrevMatch:
            GotoMatch(-1);
            break;
        case acNextMatch:
            GotoMatch(+1);
            break;
        case acFont:
            ChooseFont();
            break;
        case acColor:
            EditColors();
            break;
        default:
            break;
    }
    UpdateHints();
}

void TFormView::UpdateHints() {
    // Every action first gets the text number kept in its data. The three toggles are then
    // overwritten by state, so this loop has to come first.
    for (const auto& [tag, action] : actions_) SetHint(action, action->data().toInt());
    SetHint(Action(acToggleLinePanel), Action(acToggleLinePanel)->isChecked() ? 267 : 266);
    SetHint(Action(acShowLineOnly), Action(acShowLineOnly)->isChecked() ? 268 : 269);
    SetHint(Action(acViewBackup), Action(acViewBackup)->isChecked() ? 271 : 270);
}

void TFormView::ToggleLinePanel() {
    ZqCustomEditSrc->Gutter().SetVisible(Action(acToggleLinePanel)->isChecked());
}

// The backup goes back over the file; the results list hears of it from the restore
// itself (it sends the new status to the main window).
void TFormView::Restore() {
    if (CurrentResult_ < 0 || Controller.IsBusy()) return;  // a replace may be writing it
    // The viewer lets go of the shown file before the restore writes to it.
    LineMap.Close();
    if (!RestoreResult(Controller, CurrentResult_)) {
        try {
            // Later line-only and lines-around reloads read from LineMap without opening it, so it
            // has to be open again after a restore that did not happen.
            LineMap.Open(DisplayFile_);  // the file is as it was; keep showing it
        } catch (const std::exception&) {
        }
        return;
    }
    if (QTreeWidgetItem* node = TreeView1->currentItem();
        node && TFoundTree::DataOf(node) == CurrentResult_) {
        node->setText(0, TFoundTree::FileText(Controller.FileNameOf(CurrentResult_), false));
    }
    // Unchecked before the reload, because ShowResult asks BackupShown() and would otherwise
    // choose the backup instead of the restored file.
    Action(acViewBackup)->setChecked(false);
    ShowResult(nullptr, smRestored);
}

void TFormView::ChooseFont() {
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, ViewerFont, this);
    if (chosen) ApplyFont(font);
}

void TFormView::ApplyFont(const QFont& font) {
    ViewerFont = font;
    // Without a settings file the font still applies to this window, but is not kept.
    if (TIniFile* settings = SettingsFile.get()) {
        settings->WriteString(SectionInternalViewer, "Font Name", font.family().toStdString());
        settings->WriteInteger(SectionInternalViewer, "Font Size", font.pointSize());
        settings->UpdateFile();
    }
    ZqCustomEditSrc->SetFont(ViewerFont);
}

void TFormView::EditColors() {
    if (!EditPalettes(this)) return;
    ApplyPalette();
}

void TFormView::LinesAroundChanged() {
    bool number = false;
    const int value = ComboBox_LinesAround->currentText().trimmed().toInt(&number);
    // " 3 " passes as 3; "12", "-1" and "abc" fail, and the box returns to the value in use.
    // LinesAround_ serves as the index there, so the entries must run 0 to 9 in order. The blocker
    // keeps that reset from signalling another change.
    if (!number || value < 0 || value > 9) {
        const QSignalBlocker quiet(ComboBox_LinesAround);
        ComboBox_LinesAround->setCurrentIndex(LinesAround_);
        LangBox(LangText(279), TitleError, MB_OK);
        return;
    }
    if (value == LinesAround_) return;
    LinesAround_ = value;
    // This path does not go through RunAction, so it needs its own catch.
    try {
        ShowResult(nullptr, smLinesAround);
    } catch (const std::exception& error) {
        LangBox(error.what(), TitleError, MB_OK);
    }
}

}  // namespace kw
