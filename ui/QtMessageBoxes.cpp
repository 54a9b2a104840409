// TQtMessageBoxes: maps the desktop API's box flags onto QMessageBox.

#include "ui/QtMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "foundation/TextIds.h"

namespace kw {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
    // The icon is one value within the mask, not a set of separate bits, so the masked value is
    // compared whole.
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The buttons of the flags' button group, each with the answer it gives.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(unsigned flags) {
    // The low four bits choose the group, and an unlisted one gets a lone OK. The order of each
    // list matters: Show takes the first entry as the default button and the last as the Escape
    // button.
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// The language's wording of a button; Qt's own words are English only.
int ButtonTextOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Yes:
            return TextButtonYes;
        case QMessageBox::No:
            return TextButtonNo;
        case QMessageBox::Cancel:
            return TextButtonCancel;
        case QMessageBox::Abort:
            return TextButtonAbort;
        case QMessageBox::Retry:
            return TextButtonRetry;
        case QMessageBox::Ignore:
            return TextButtonIgnore;
        default:
            return TextButtonOk;
    }
}

}  // namespace

int TQtMessageBoxes::Show(const std::string& text, const std::string& title, unsigned flags) {
    QMessageBox box(IconOf(flags), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    const auto buttons = ButtonsOf(flags);
    for (const auto& [button, answer] : buttons) {
        QPushButton* shown = box.addButton(button);
        // A missing text keeps Qt's word rather than leave the button blank.
        const std::string buttonText = LangText(ButtonTextOf(button));
        if (!buttonText.empty()) shown->setText(QString::fromStdString(buttonText));
    }
    const size_t defaultIndex = (flags & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].first);
    // Closing the box with Escape or its title bar answers like its "no" button.
    box.setEscapeButton(buttons.back().first);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : buttons) {
        if (button == pressed) return answer;
    }
    return buttons.size() == 1 ? IDOK : IDCANCEL;
}

}  // namespace kw
