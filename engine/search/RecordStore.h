// An append-only array of fixed-size records kept in blocks. A block never moves once
// made, so a list of millions of records grows without the copies, and the doubled
// room during them, of a vector that reallocates. Blocks start small and double up to
// a cap, so a list of a few records costs about a few records; Trim gives back the
// room after the last one. A record is Width() values of T in a row (one match's
// capture groups, for example).
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace kw {

template <typename T>
class TRecordStore {
  public:
    explicit TRecordStore(size_t width = 1) : width_(width) {}

    size_t Width() const { return width_; }
    // Forgets every record and takes a new width.
    void Reset(size_t width) {
        Clear();
        width_ = width;
    }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // Record i (i < Size()): its Width() values.
    T* At(size_t i) {
        const auto [block, at] = Locate(i);
        return blocks_[block].get() + at * width_;
    }
    const T* At(size_t i) const { return const_cast<TRecordStore*>(this)->At(i); }

    // The bytes Append would allocate now: 0 while the last block has room.
    size_t GrowthBytes() const {
        if (width_ == 0) return 0;
        const auto [block, at] = Locate(size_);
        if (at > 0 && !lastTrimmed_) return 0;
        return CapacityOf(block) * width_ * sizeof(T) -
               (at > 0 ? lastRoom_ * width_ * sizeof(T) : 0);
    }
    // A new record of default values at the end; the pointer is valid until Clear.
    T* Append() {
        const auto [block, at] = Locate(size_);
        if (at == 0) {
            blocks_.push_back(std::make_unique<T[]>(CapacityOf(block) * width_));
            lastRoom_ = CapacityOf(block);
        } else if (lastTrimmed_) {
            Regrow(CapacityOf(block));
        }
        lastTrimmed_ = false;
        ++size_;
        return blocks_[block].get() + at * width_;
    }
    // Shrinks the last block to the records it holds; returns the bytes given back.
    size_t Trim() {
        if (size_ == 0 || lastTrimmed_) return 0;
        const size_t used = Locate(size_ - 1).second + 1;
        if (used == lastRoom_) return 0;
        const size_t freed = (lastRoom_ - used) * width_ * sizeof(T);
        Regrow(used);
        lastTrimmed_ = true;
        return freed;
    }
    void Clear() {
        std::vector<std::unique_ptr<T[]>>().swap(blocks_);
        size_ = 0;
        lastRoom_ = 0;
        lastTrimmed_ = false;
    }
    // Bytes of the blocks held.
    size_t Bytes() const {
        if (blocks_.empty()) return 0;
        size_t records = lastRoom_;
        for (size_t b = 0; b + 1 < blocks_.size(); ++b) records += CapacityOf(b);
        return records * width_ * sizeof(T);
    }

  private:
    static constexpr size_t First = 16;      // records in the first block
    static constexpr size_t Doublings = 11;  // blocks after it double this often, then stay
    static constexpr size_t Largest = First << Doublings;
    static constexpr size_t Growing = First * ((size_t{1} << (Doublings + 1)) - 1);

    static size_t CapacityOf(size_t block) { return First << std::min(block, Doublings); }
    // The block and the place in it of record i.
    static std::pair<size_t, size_t> Locate(size_t i) {
        if (i < Growing) {
            const size_t block = static_cast<size_t>(std::bit_width(i / First + 1)) - 1;
            return {block, i - First * ((size_t{1} << block) - 1)};
        }
        const size_t past = i - Growing;
        return {Doublings + 1 + past / Largest, past % Largest};
    }
    // The last block moved to one of `records` records, its used ones kept.
    void Regrow(size_t records) {
        const size_t used = size_ == 0 ? 0 : Locate(size_ - 1).second + 1;
        auto block = std::make_unique<T[]>(records * width_);
        std::copy_n(blocks_.back().get(), std::min(used, records) * width_, block.get());
        blocks_.back() = std::move(block);
        lastRoom_ = records;
    }

    size_t width_;
    size_t size_ = 0;
    size_t lastRoom_ = 0;  // records the last block has room for
    bool lastTrimmed_ = false;
    std::vector<std::unique_ptr<T[]>> blocks_;
};

}  // namespace kw
