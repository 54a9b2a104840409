// Queue lines of TZipFileRec and the owning archive list.
#include "engine/job/JobRecords.h"

#include <charconv>

namespace kw {

// Converts queue records to and from text lines of the form name=archive or name=archive:member,
// and keeps a list that owns its archive records. A negative member index is left out when writing
// and comes back as -1 when reading.
std::string TZipFileRec::ToQueueLine() const {
    std::string line = FileName + "=" + std::to_string(ArcIndex);
    if (MemberIndex >= 0) line += ":" + std::to_string(MemberIndex);
    return line;
}

namespace {

// The whole text must be a number, so "12x", an empty string or an overflowing value is refused.
bool ParseInt32(std::string_view digits, int32_t& value) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::optional<TZipFileRec> TZipFileRec::FromQueueLine(std::string_view line) {
    // Searching from the end keeps an equals sign in the file name: "a=b.zip=3:7" gives "a=b.zip",
    // 3 and 7.
    size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view numbers = line.substr(equals + 1);
    const size_t colon = numbers.find(':');
    TZipFileRec rec{std::string(line.substr(0, equals)), -1, -1};
    if (!ParseInt32(numbers.substr(0, colon), rec.ArcIndex)) return std::nullopt;
    // A colon demands a valid member index, so "a.zip=3:" and "a.zip=3:-1" fail.
    if (colon != std::string_view::npos &&
        (!ParseInt32(numbers.substr(colon + 1), rec.MemberIndex) || rec.MemberIndex < 0)) {
        return std::nullopt;
    }
    return rec;
}

int TArcList::Add(std::string fileName) {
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
    // Destroys the record and moves later indices down by one; pointers to the other records stay
    // valid.
    records_.erase(records_.begin() + index);
    return true;
}

}  // namespace kw
