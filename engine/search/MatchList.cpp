// Match lists: file facts, restore checks and the queries the windows and the
// replace worker make on a result.

#include "engine/search/MatchList.h"

#include <algorithm>
#include <optional>

#include "platform/FileSystem.h"

namespace kw {

namespace {

// Facts of an existing file, links followed; none for a missing one or a folder.
std::optional<TFileInfo> ExistingFile(const std::string& path) {
    // An unset name counts as missing, so the callers need no empty check of their own.
    if (path.empty()) return std::nullopt;
    std::optional<TFileInfo> info = GetFileInfo(path);
    if (info && (info->Attr & faDirectory) != 0) return std::nullopt;
    return info;
}

bool IsSeparator(char c) {
#ifdef _WIN32
    // The colon counts too, so "C:a.txt" splits into "C:" and "a.txt".
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

// The distance from a reverse iterator to rend() is one more than its index: in "a/b.txt" the
// slash at 1 gives 2. With no separator it is 0, so the whole path is the name.
size_t AfterLastSeparator(const std::string& path) {
    auto last = std::find_if(path.rbegin(), path.rend(), IsSeparator);
    return static_cast<size_t>(path.rend() - last);
}

}  // namespace

TMatchRec MakeMatchRec(const TMapBase& text, int64_t offset, int64_t length,
                       TSubMatches subMatches) {
    TMatchRec match;
    match.Offset = offset;
    match.Length = length;
    match.StartLine = text.LineOfOffset(offset);
    match.EndLine = text.LineOfOffset(offset + length);
    match.SubMatches = std::move(subMatches);
    return match;
}

void TMatchList::SetFileName(const std::string& name) {
    if (name == FileName) return;
    FileName = name;
    if (ArcIndex == -1) ReadFileInfo(name);
}

void TMatchList::ReadFileInfo(const std::string& path) {
    std::optional<TFileInfo> info = GetFileInfo(path);
    if (!info) return;
    Attributes = info->Attr;
    Size = info->Size;
    LastWrite = info->LastWrite;
}

void TMatchList::SetBackup(const std::string& path) {
    BackupName = path;
    // A missing backup leaves the earlier BackupTime in place.
    if (std::optional<TFileInfo> info = ExistingFile(path)) BackupTime = info->LastWrite;
}

// The file is checked before the backup, so rsFileChanged is the status when both have gone.
bool TMatchList::CanRestore() {
    if (ArcIndex != -1) return false;
    std::optional<TFileInfo> file = ExistingFile(FileName);
    // Any difference counts, an older time too. LastWrite must be read again after a replace, or
    // the job's own write would look like a foreign change.
    if (!file || file->LastWrite != LastWrite) {
        Status = rsFileChanged;
        return false;
    }
    if (BackupName.empty()) return true;
    std::optional<TFileInfo> backup = ExistingFile(BackupName);
    if (!backup) {
        Status = rsBackupMissing;
        return false;
    }
    // A backup with another time gives false but leaves Status as it was.
    return backup->LastWrite == BackupTime;
}

TSubMatches TMatchList::NewSubMatches(int n) {
    // A negative n cast to size_t would ask for a huge vector, so it becomes 0.
    return TSubMatches(static_cast<size_t>(std::max(n, 0)));
}

const TMatchRec* TMatchList::GetMatch(int i) const {
    if (i < 0 || i >= static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<size_t>(i)];
}

TMatchRec* TMatchList::GetMatch(int i) {
    // as_const picks the const overload; without it this would call itself forever.
    return const_cast<TMatchRec*>(std::as_const(*this).GetMatch(i));
}

TSubMatchRec TMatchList::GetSubMatch(int i, int g) const {
    const TMatchRec* match = GetMatch(i);
    // Groups count from 1, so g may equal the number of records.
    if (match == nullptr || g < 0 || g > static_cast<int>(match->SubMatches.size())) return {};
    if (g == 0) return {0, match->Length};
    return match->SubMatches[static_cast<size_t>(g - 1)];
}

int64_t TMatchList::MatchedLines() const {
    // Matches come in offset order, so a line is shared only with the previous
    // match's last line.
    int64_t lines = 0;
    int64_t prev = -1;
    for (const TMatchRec& match : items_) {
        lines += (match.StartLine != prev ? 1 : 0) + match.EndLine - match.StartLine;
        prev = match.EndLine;
    }
    return lines;
}

TDateTime TMatchList::LastWriteDate() const {
    return FileTimeToDateTime(LastWrite);
}

std::string TMatchList::FileNamePart() const {
    // For a path ending in a separator the position equals the length, which substr accepts and
    // answers with an empty name.
    return FileName.substr(AfterLastSeparator(FileName));
}

std::string TMatchList::FolderPart() const {
    return FileName.substr(0, AfterLastSeparator(FileName));
}

int TMatchClassList::ReplacedCount() const {
    // Counted anew on each call, so a restored file drops out. Entries are dereferenced unchecked
    // and must not be null.
    return static_cast<int>(std::count_if(
        begin(), end(), [](const auto& result) { return result->Status == rsReplaced; }));
}

}  // namespace kw
