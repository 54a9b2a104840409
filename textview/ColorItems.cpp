// Fragment lookups and navigation over the ordered item list.
#include "textview/ColorItems.h"

#include <algorithm>
#include <climits>

namespace kw {

// Keeps the fragments of a view in one flat list and answers which items lie on a line or under a
// column, and where navigation goes next. AddFragment appends without sorting, so callers must add
// in ascending line and column order, or the bisection in FindLineItem fails. The line lookups
// land on some item of the line and walk to its edge; the steps move Current between match starts.
void TColorItemList::AddFragment(int line, int start, int length, bool firstOnLine, bool matchStart,
                                 bool replaced) {
    // Computed wide: a fragment reaching past the largest column is cut there.
    const auto column = [](long long value) {
        return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    };
    // Turns a 0-based offset into 1-based columns with an exclusive end: start 3, length 4 gives 4
    // and 8.
    Add(TColorItem{line, column(start + 1LL), column(start + 1LL + length), firstOnLine, matchStart,
                   replaced});
}

void TColorItemList::Clear() {
    items_.clear();
    // Current is an index into the items, so it must not outlive them.
    Current = -1;
}

int TColorItemList::FindLineItem(int line) const {
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (items_[middle].Line == line) return middle;
        if (items_[middle].Line < line)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// A stale hint does no harm: it is checked for range and line before use, else the line is
// bisected.
int TColorItemList::HintOrFind(int line, int hint) const {
    if (hint >= 0 && hint < Count() && items_[hint].Line == line) return hint;
    return FindLineItem(line);
}

int TColorItemList::LineFirstItem(int line, int hint) const {
    int at = HintOrFind(line, hint);
    if (at < 0) return -1;
    while (at > 0 && !items_[at].FirstOnLine && items_[at - 1].Line == line) --at;
    return at;
}

int TColorItemList::LineLastItem(int line, int hint) const {
    int at = HintOrFind(line, hint);
    if (at < 0) return -1;
    while (at + 1 < Count() && !items_[at + 1].FirstOnLine && items_[at + 1].Line == line) ++at;
    return at;
}

int TColorItemList::ItemAtColumn(int col, int first, int last) const {
    if (items_.empty() || first < 0 || last >= Count() || first >= Count() || last < 0 ||
        last < first)
        return -1;
    // A column in a gap between two items passes this test and ends in the final -1.
    if (col < items_[first].StartCol || col >= items_[last].EndCol) return -1;
    for (int i = first; i <= last; ++i)
        if (items_[i].StartCol <= col && col < items_[i].EndCol) return i;
    return -1;
}

// With no current fragment, either step selects item 0. Past the last match, Current returns to
// that match's start.
int TColorItemList::StepForward() {
    if (items_.empty()) return Current;
    if (Current < 0) return Current = 0;
    int at = Current + 1;
    while (at < Count() && !items_[at].MatchStart) ++at;
    if (at >= Count()) {  // ran off the end: back to the last match start
        at = Count() - 1;
        while (at > 0 && !items_[at].MatchStart) --at;
    }
    return Current = at;
}

int TColorItemList::StepBack() {
    if (items_.empty()) return Current;
    if (Current < 0) return Current = 0;
    int at = Current - 1;
    while (at >= 0 && !items_[at].MatchStart) --at;
    return Current = std::max(at, 0);
}

// Inserts in place: 5 added to 3, 9 gives 3, 5, 9.
void TColList::Add(int col) {
    if (col <= 0) return;
    auto at = std::lower_bound(cols_.begin(), cols_.end(), col);
    if (at != cols_.end() && *at == col) return;
    cols_.insert(at, col);
}

}  // namespace kw
