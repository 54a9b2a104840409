#include "viewer/ViewerRows.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include "engine/job/JobController.h"

namespace kw {

QIcon TViewerRows::RowIcon(int row) const {
    const int result = ResultOfRow(row);
    if (manager_.IsArchiveMember(result)) return QFileIconProvider().icon(QFileIconProvider::File);
    return QFileIconProvider().icon(QFileInfo(QString::fromStdString(manager_.FullPathOf(result))));
}

QIcon TViewerRows::ArchiveIcon(int row) const {
    const int arcIndex = manager_.ArcIndexOf(ResultOfRow(row));
    return QFileIconProvider().icon(
        QFileInfo(QString::fromStdString(manager_.ArchiveNameOf(arcIndex))));
}

}  // namespace kw
