// Queue lines of TZipFileRec and the owning archive list.
#include "engine/job/JobRecords.h"

#include <charconv>

namespace kw {

// The form FromQueueLine reads back: "notes.txt" with index -1 becomes "notes.txt=-1".
std::string TZipFileRec::ToQueueLine() const {
    return FileName + "=" + std::to_string(ArcIndex);
}

std::optional<TZipFileRec> TZipFileRec::FromQueueLine(std::string_view line) {
    // Searching from the end keeps "=" in names: "a=b.txt=3" gives FileName "a=b.txt" and ArcIndex
    // 3.
    size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view digits = line.substr(equals + 1);
    int32_t index = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character that is no digit, so "3x" is caught only by the test
    // on end; a number too large for 32 bits is caught by error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return TZipFileRec{std::string(line.substr(0, equals)), index};
}

int TArcList::Add(std::string fileName) {
    // Each record has its own allocation, so pointers from Items stay valid while the vector
    // grows, until that record is deleted.
    auto record = std::make_unique<TArcRec>();
    record->FileName = std::move(fileName);
    records_.push_back(std::move(record));
    return Count() - 1;
}

TArcRec* TArcList::Items(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return records_[static_cast<size_t>(index)].get();
}

const TArcRec* TArcList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return records_[static_cast<size_t>(index)].get();
}

bool TArcList::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    records_.erase(records_.begin() + index);
    return true;
}

}  // namespace kw
