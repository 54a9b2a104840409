// TQtDesktop: QProcess::startDetached and QDesktopServices.

#include "ui/QtDesktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/KwException.h"

namespace kw {

void TQtDesktop::StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    if (!QProcess::startDetached(QString::fromStdString(program), list)) {
        throw Exception(LangTextFmt(TextProgramNotStarted, {program}));
    }
}

void TQtDesktop::OpenDocument(const std::string& path) {
    const QString text = QString::fromStdString(path);
    // A web or mail address stays one; everything else is a local path.
    const bool isUrl =
        text.startsWith("http://") || text.startsWith("https://") || text.startsWith("mailto:");
    // The desktop says only whether it could; the user must hear it when it could not.
    if (!QDesktopServices::openUrl(isUrl ? QUrl(text) : QUrl::fromLocalFile(text))) {
        throw Exception(LangTextFmt(TextDesktopCannotOpen, {path}));
    }
}

}  // namespace kw
