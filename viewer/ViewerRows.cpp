#include "viewer/ViewerRows.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include "engine/job/JobController.h"

namespace kw {

namespace {
// One provider for all rows: it caches what it has looked up.
QFileIconProvider& Icons() {
    static QFileIconProvider provider;
    return provider;
}
}  // namespace

QIcon TViewerRows::RowIcon(int row) const {
    const int result = ResultOfRow(row);
    if (manager_.IsArchiveMember(result)) return Icons().icon(QFileIconProvider::File);
    return Icons().icon(QFileInfo(QString::fromStdString(manager_.FullPathOf(result))));
}

QIcon TViewerRows::ArchiveIcon(int row) const {
    const int arcIndex = manager_.ArcIndexOf(ResultOfRow(row));
    return Icons().icon(QFileInfo(QString::fromStdString(manager_.ArchiveNameOf(arcIndex))));
}

}  // namespace kw
