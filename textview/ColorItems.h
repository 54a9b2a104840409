// Fragments of a text view: the column ranges of lines that show a match or replaced
// text, and the runs of one painted line. Items are appended in ascending line order
// and, within a line, in ascending column order; the lookups bisect on that order.
#pragma once

#include <cstdint>
#include <vector>

namespace kw {

struct TColorItem {
    int32_t Line = 0;      // file line, 0-based
    int32_t StartCol = 0;  // first column, 1-based
    int32_t EndCol = 0;    // column after the last one
    bool FirstOnLine = false;
    bool MatchStart = false;  // navigation stops only where a match begins
    bool Replaced = false;
};

class TColorItemList {
  public:
    int Current = -1;  // the current fragment, −1 for none

    int Count() const { return static_cast<int>(items_.size()); }
    TColorItem& operator[](int index) { return items_[index]; }
    const TColorItem& operator[](int index) const { return items_[index]; }
    void Add(const TColorItem& item) { items_.push_back(item); }
    // `start` is the 0-based offset in the line; a match spanning lines is added once
    // per line, with `matchStart` on its first part only.
    void AddFragment(int line, int start, int length, bool firstOnLine, bool matchStart,
                     bool replaced);
    void Clear();

    int FindLineItem(int line) const;  // any item of the line, or −1
    int LineFirstItem(int line, int hint) const;
    int LineLastItem(int line, int hint) const;
    // The first item of first..last covering `col`, or −1.
    int ItemAtColumn(int col, int first, int last) const;

    // One step of fragment navigation; both return the new Current.
    int StepForward();
    int StepBack();

  private:
    int HintOrFind(int line, int hint) const;
    std::vector<TColorItem> items_;
};

// Sorted, duplicate-free positive column numbers: the run boundaries of a painted line.
class TColList {
  public:
    void Add(int col);
    void Clear() { cols_.clear(); }
    int Count() const { return static_cast<int>(cols_.size()); }
    int operator[](int index) const { return cols_[index]; }

  private:
    std::vector<int> cols_;
};

struct TColorRun {
    int32_t FromCol = 0;
    int32_t ToCol = 0;
    bool Selected = false;
    bool Fragment = false;
    bool FocusRow = false;
    bool Replaced = false;
};

}  // namespace kw
