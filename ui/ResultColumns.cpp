/*
 * Shares out and stores the widths of the result list's columns, with the header itself as the
 * only state. One function divides the space the other columns leave between name and folder; the
 * other two turn all widths into comma-separated text and back. Text that does not fit the header
 * is ignored as a whole.
 */
#include "ui/ResultColumns.h"

#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "ui/ResultsModel.h"

namespace kw {

void FitNameAndFolder(QHeaderView& header, int available) {
    int fixed = 0;
    for (int column = 0; column < header.count(); ++column) {
        if (column != ColName && column != ColFolder) fixed += header.sectionSize(column);
    }
    const int name = header.sectionSize(ColName);
    const int folder = header.sectionSize(ColFolder);
    const int free = available - fixed;
    if (free <= 0 || name + folder <= 0) return;
    // Keeps the present proportion: with 600 free, widths of 300 and 100 become 450 and 150. The
    // product is taken in 64 bits so that it cannot overflow. When a minimum applies, the two
    // together may exceed the free space.
    const int newName =
        std::max(MinNameWidth, static_cast<int>(int64_t{free} * name / (name + folder)));
    const int newFolder = std::max(MinFolderWidth, free - newName);
    header.resizeSection(ColName, newName);
    header.resizeSection(ColFolder, newFolder);
}

std::string ColumnWidthsText(const QHeaderView& header) {
    QStringList widths;
    for (int column = 0; column < header.count(); ++column) {
        widths << QString::number(header.sectionSize(column));
    }
    return widths.join(',').toStdString();
}

void ApplyColumnWidths(QHeaderView& header, std::string_view text) {
    const QStringList parts =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(',');
    if (parts.size() != header.count()) return;
    std::vector<int> widths;
    for (const QString& part : parts) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        // Everything is checked before the first column is resized, so one bad number leaves all
        // widths as they were.
        if (!ok || width < 8 || width > 4000) return;
        widths.push_back(width);
    }
    for (int column = 0; column < header.count(); ++column) {
        header.resizeSection(column, widths[static_cast<size_t>(column)]);
    }
}

}  // namespace kw
