// The map from display lines to file lines: entry i is the file line (0-based) shown
// on display line i + 1, or −1 for a separator row. While it is empty, display line n
// shows file line n − 1.
#pragma once

#include <algorithm>
#include <vector>

namespace kw {

class TLineNoList {
  public:
    int Count() const { return static_cast<int>(lines_.size()); }
    int operator[](int index) const { return lines_[index]; }
    void Add(int fileLine) { lines_.push_back(fileLine); }
    void Clear() { lines_.clear(); }

    // The file line shown on display line `displayLine` (1-based); −1 for a separator
    // or a display line the map does not reach.
    int FileLine(int displayLine) const {
        if (lines_.empty()) return displayLine - 1;
        if (displayLine < 1 || displayLine > Count()) return -1;
        return lines_[displayLine - 1];
    }
    // The display line (1-based) that first shows `fileLine`, or 0.
    int DisplayLine(int fileLine) const {
        if (lines_.empty()) return fileLine + 1;
        auto at = std::find(lines_.begin(), lines_.end(), fileLine);
        return at == lines_.end() ? 0 : static_cast<int>(at - lines_.begin()) + 1;
    }

  private:
    std::vector<int> lines_;
};

}  // namespace kw
