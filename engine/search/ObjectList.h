// An owning list of objects addressed by index, the shape of the engine's result
// and template lists: an index outside the list gives none, never an exception.
// Thread safety: none of its own; the owner guards shared lists (the controller's queue lock).
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace kw {

template <class T>
class TObjectList {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool InRange(int i) const { return i >= 0 && i < Count(); }

    // The entry at i, or nullptr when i is outside 0..Count()-1.
    T* Items(int i) const { return InRange(i) ? items_[static_cast<size_t>(i)].get() : nullptr; }

    // Takes ownership and returns the new entry's index.
    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Frees the entry at i; the entries behind it move up by one.
    void Delete(int i) {
        if (InRange(i)) items_.erase(items_.begin() + i);
    }
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kw
