// The rows of the results list as a Qt table model: one row per found file, holding
// what the list shows of its result (names, the size and date last read, hits, status),
// so painting never reads a result that a worker may be changing. Rows are added in
// batches and sorted by the list's comparison rules.
// Threads: main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/DateTime.h"

namespace kw {

class TResultPictures;

// Columns of the list, 0-based.
enum : int {
    ColName = 0,
    ColFolder = 1,
    ColSize = 2,
    ColDate = 3,
    ColHits = 4,
    ColStatus = 5,
    ResultColumnCount = 6,
};

struct TResultRow {
    int Index = -1;  // the controller's result index
    QString Name;
    QString Folder;
    QString Path;           // the file's full path, the tool tip of name and folder
    bool HasFacts = false;  // size and date columns stay empty until read
    uint64_t Size = 0;
    QString Date;  // kept as shown: the date column sorts by this text
    int Hits = 0;
    uint8_t Status = 0;
    int TemplateNumber = 0;  // 1-based replacement text used; 0 shows nothing
    int Icon = -1;           // picture of the file icon; -1 for none
    int ArchivePicture = 0;
};

// "%.0nKB" of (bytes + 1023) div 1024 in 32-bit arithmetic, and "ddddd t" local time.
QString SizeText(uint64_t bytes);
QString DateText(TFileTime lastWrite);
// The list's comparison for sort state `sortState` (+n ascending by 1-based column n,
// -n descending): sizes and hits numerically, status by picture, names, folders and
// dates by their texts with the locale's comparison. Negative when a sorts first.
int CompareRows(const TResultRow& a, const TResultRow& b, int sortState);

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    TResultsModel(const TResultPictures& pictures, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Row `row`; rows outside the list are not asked for.
    const TResultRow& Row(int row) const { return rows_[row]; }
    // The row showing result `index`, or -1.
    int RowOfResult(int index) const;

    void Clear();  // also ends the sorted order
    // Appends the rows, or sorts each into place while the list is sorted.
    void AddRows(std::vector<TResultRow> rows);
    void SetFacts(int row, uint64_t size, TFileTime lastWrite);
    // The size and date columns of a row about to be added.
    static void SetFacts(TResultRow& row, uint64_t size, TFileTime lastWrite);
    void SetStatus(int row, uint8_t status, int templateNumber);
    void SetFolder(int row, const QString& folder);
    // Every row's folder again from its result index.
    void RefreshFolders(const std::function<QString(int index)>& folderOf);

    // Sorts by `sortState` and keeps new rows in that order until Clear.
    void Sort(int sortState);
    bool Sorted() const { return sortState_ != 0; }
    void SetCaptions(const QStringList& captions);

  private:
    void RowChanged(int row, int firstColumn, int lastColumn);
    void InsertSorted(TResultRow row);

    const TResultPictures& pictures_;
    // A deque: a search adding 100 000 rows never moves the rows already held, where
    // a growing vector would move them all at once in the middle of the job.
    std::deque<TResultRow> rows_;
    // Result index -> row, rebuilt when rows move; -1 where no row shows it.
    mutable std::vector<int> rowOfResult_;
    mutable bool rowOfResultValid_ = true;
    int sortState_ = 0;  // 0 while rows are appended unsorted
    QStringList captions_;
};

}  // namespace kw
