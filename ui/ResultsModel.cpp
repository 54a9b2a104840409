// The results list's rows: formats, the comparison rules, batches and sorting.
#include "ui/ResultsModel.h"

#include <algorithm>
#include <numeric>

#include "platform/TextFormat.h"
#include "ui/ResultPictures.h"

namespace kw {
namespace {

// Sizes are shown, and therefore compared, in whole KB rounded up.
uint64_t KiloBytes(uint64_t bytes) {
    // Dividing first and then adding one for a remainder gives the rounded-up value without the
    // wrap that adding 1023 could cause near the top of the 64-bit range. 0 stays 0, 1024 gives 1
    // and 1025 gives 2.
    return bytes / 1024u + (bytes % 1024u != 0 ? 1u : 0u);
}

template <class T>
int Order(T a, T b) {
    // Compares instead of subtracting, because a difference of unsigned sizes would wrap and lose
    // its sign.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool RightAligned(int column) {
    return column == ColSize || column == ColHits;
}

}  // namespace

QString SizeText(uint64_t bytes) {
    return QString::fromStdString(FormatText("%.0nKB", {static_cast<int64_t>(KiloBytes(bytes))}));
}

QString DateText(TFileTime lastWrite) {
    return QString::fromStdString(FormatDateTime("ddddd t", FileTimeToDateTime(lastWrite)));
}

int CompareRows(const TResultRow& a, const TResultRow& b, int sortState) {
    int result = 0;
    // The sign carries the direction and the magnitude the 1-based column: -3 selects the size
    // case and has its result negated at the end. State 1, the name column, has no case of its own
    // and lands in the default.
    switch (std::abs(sortState)) {
        case ColFolder + 1:
            result = QString::localeAwareCompare(a.Folder, b.Folder);
            break;
        case ColSize + 1:
            result = Order(KiloBytes(a.Size), KiloBytes(b.Size));
            break;
        case ColDate + 1:
            result = QString::localeAwareCompare(a.Date, b.Date);
            break;
        case ColHits + 1:
            result = Order(a.Hits, b.Hits);
            break;
        case ColStatus + 1:
            // Status codes that share a picture compare as equal, so they form one group in the
            // list.
            result = StatusPictureOf(a.Status) - StatusPictureOf(b.Status);
            break;
        default:
            result = QString::localeAwareCompare(a.Name, b.Name);
            break;
    }
    // Negating leaves 0 as 0, so equal rows are still equal in a descending sort and a stable sort
    // keeps their order.
    return sortState < 0 ? -result : result;
}

TResultsModel::TResultsModel(const TResultPictures& pictures, QObject* parent)
    : QAbstractTableModel(parent), pictures_(pictures) {}

int TResultsModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent must report 0 rows; the default invalid parent
    // gives the real count.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ResultColumnCount;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TResultRow& row = rows_[index.row()];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case ColName:
                    return row.Name;
                case ColFolder:
                    return row.Folder;
                case ColSize:
                    // Until the facts are read, Size is merely its initial 0, so the cell stays
                    // empty instead of showing a size.
                    return row.HasFacts ? SizeText(row.Size) : QString();
                case ColDate:
                    return row.Date;
                case ColHits:
                    return QString::number(row.Hits);
                case ColStatus:
                    return row.TemplateNumber > 0 ? QString::number(row.TemplateNumber) : QString();
            }
            return {};
        case Qt::DecorationRole:
            if (column == ColName && row.Icon >= 0) return pictures_.Picture(row.Icon);
            if (column == ColFolder && row.ArchivePicture > 0) {
                return pictures_.Picture(row.ArchivePicture);
            }
            if (column == ColStatus) return pictures_.Picture(StatusPictureOf(row.Status));
            return {};
        case Qt::ToolTipRole:
            if (column == ColName || column == ColFolder) return row.Path;
            return {};
        case Qt::TextAlignmentRole:
            return RightAligned(column) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::UserRole:
            // Any cell yields the controller's result index of its row, which stays the same when
            // sorting moves the row.
            return row.Index;
    }
    return {};
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultColumnCount) return {};
    // Captions arrive through SetCaptions after construction, so a header asked before that, or
    // one given a shorter list, gets an empty text.
    if (role == Qt::DisplayRole) return section < captions_.size() ? captions_[section] : QString();
    if (role == Qt::TextAlignmentRole) {
        return RightAligned(section) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

int TResultsModel::RowOfResult(int index) const {
    // The map is rebuilt on the first lookup after rows have moved, so a run of sorted inserts
    // costs one rebuild instead of one per row. Rows with Index 4, 0 and 2 give {1, -1, 2, -1, 0}:
    // result 4 is in row 0, and results 1 and 3 have no row.
    if (!rowOfResultValid_) {
        rowOfResult_.clear();
        for (int row = 0; row < rowCount(); ++row) {
            const int result = rows_[row].Index;
            if (result < 0) continue;
            if (result >= static_cast<int>(rowOfResult_.size()))
                rowOfResult_.resize(result + 1, -1);
            // When two rows carry the same result index, the first row wins; AddRows follows the
            // same rule.
            if (rowOfResult_[result] < 0) rowOfResult_[result] = row;
        }
        rowOfResultValid_ = true;
    }
    if (index < 0 || index >= static_cast<int>(rowOfResult_.size())) return -1;
    return rowOfResult_[index];
}

void TResultsModel::Clear() {
    beginResetModel();
    rows_.clear();
    rowOfResult_.clear();
    // An empty map is correct for an empty list, so AddRows can extend it from here without a
    // rebuild.
    rowOfResultValid_ = true;
    sortState_ = 0;
    endResetModel();
}

void TResultsModel::AddRows(std::vector<TResultRow> rows) {
    // An empty batch would announce a range whose last row lies before its first, which Qt does
    // not allow.
    if (rows.empty()) return;
    if (Sorted()) {
        // Rows of one batch can land in scattered places, so each is announced as an insert of its
        // own.
        for (auto& row : rows) InsertSorted(std::move(row));
        return;
    }
    const int first = rowCount();
    // The last row of the range is inclusive: three rows added to a list of five are announced as
    // 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (auto& row : rows) {
        // Appending moves no existing row, so a valid map is extended in place; an invalid one is
        // left for RowOfResult to rebuild.
        if (rowOfResultValid_ && row.Index >= 0) {
            if (row.Index >= static_cast<int>(rowOfResult_.size())) {
                rowOfResult_.resize(row.Index + 1, -1);
            }
            // rowCount() is this row's position only because the row has not been pushed yet.
            if (rowOfResult_[row.Index] < 0) rowOfResult_[row.Index] = rowCount();
        }
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

// A row arriving in a sorted list goes after its equals, so the order the user chose
// holds while a search still adds rows.
void TResultsModel::InsertSorted(TResultRow row) {
    const auto place = std::upper_bound(
        rows_.begin(), rows_.end(), row,
        [this](const auto& a, const auto& b) { return CompareRows(a, b, sortState_) < 0; });
    const int at = static_cast<int>(place - rows_.begin());
    beginInsertRows({}, at, at);
    rows_.insert(place, std::move(row));
    // Rows behind the new one have shifted by one. The map is marked before endInsertRows, whose
    // listeners may already look up a row.
    rowOfResultValid_ = false;
    endInsertRows();
}

void TResultsModel::SetFacts(TResultRow& row, uint64_t size, TFileTime lastWrite) {
    row.HasFacts = true;
    row.Size = size;
    row.Date = DateText(lastWrite);
}

void TResultsModel::SetFacts(int row, uint64_t size, TFileTime lastWrite) {
    // A row of -1, RowOfResult's answer for an unknown result, is ignored here and in the other
    // setters.
    if (row < 0 || row >= rowCount()) return;
    SetFacts(rows_[row], size, lastWrite);
    RowChanged(row, ColSize, ColDate);
}

void TResultsModel::SetStatus(int row, uint8_t status, int templateNumber) {
    if (row < 0 || row >= rowCount()) return;
    rows_[row].Status = status;
    rows_[row].TemplateNumber = templateNumber;
    RowChanged(row, ColStatus, ColStatus);
}

void TResultsModel::SetFolder(int row, const QString& folder) {
    if (row < 0 || row >= rowCount()) return;
    rows_[row].Folder = folder;
    RowChanged(row, ColFolder, ColFolder);
}

void TResultsModel::RefreshFolders(const std::function<QString(int index)>& folderOf) {
    // With no rows, the range below would end at row -1.
    if (rows_.empty()) return;
    for (auto& row : rows_) row.Folder = folderOf(row.Index);
    emit dataChanged(index(0, ColFolder), index(rowCount() - 1, ColFolder));
}

void TResultsModel::RowChanged(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void TResultsModel::Sort(int sortState) {
    sortState_ = sortState;
    // State 0 moves nothing; it just makes later batches append again.
    if (sortState == 0) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts row numbers, not rows. Being stable, it keeps the present order among equals, so
    // sorting by name and then by folder leaves the names ordered within each folder.
    std::stable_sort(order.begin(), order.end(), [this, sortState](int a, int b) {
        return CompareRows(rows_[a], rows_[b], sortState) < 0;
    });
    std::vector<int> newRowOf(rows_.size());
    std::deque<TResultRow> sorted;
    for (size_t i = 0; i < order.size(); ++i) {
        // newRowOf is the inverse of order. Sizes of 3, 1 and 2 KB sorted ascending give order {1,
        // 2, 0} and newRowOf {2, 0, 1}: old row 0 is now row 2.
        newRowOf[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    rowOfResultValid_ = false;
    // Fetched after layoutAboutToBeChanged, since views and selection models may create persistent
    // indexes in answer to that signal. Remapping them keeps the selection and the current row on
    // the same files.
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& old : persistent) {
        changePersistentIndex(old, index(newRowOf[old.row()], old.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultsModel::SetCaptions(const QStringList& captions) {
    captions_ = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ResultColumnCount - 1);
}

}  // namespace kw
