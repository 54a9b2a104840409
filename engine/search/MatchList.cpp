// Match lists: file facts, restore checks and the queries the windows and the
// replace worker make on a result.

#include "engine/search/MatchList.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/FileSystem.h"

namespace kw {

namespace {

// Facts of an existing file, links followed; none for a missing one or a folder.
std::optional<TFileInfo> ExistingFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::optional<TFileInfo> info = GetFileInfo(path);
    if (info && (info->Attr & faDirectory) != 0) return std::nullopt;
    return info;
}

bool IsSeparator(char c) {
#ifdef _WIN32
    // A colon separates too, so "C:a.txt" splits into "C:" and "a.txt".
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

// The reverse iterator's distance to rend() is the index just past the last separator: 3 for
// "/a/b.txt". Without a separator it is 0, so FolderPart is empty and FileNamePart is the whole
// name.
size_t AfterLastSeparator(const std::string& path) {
    auto last = std::find_if(path.rbegin(), path.rend(), IsSeparator);
    return static_cast<size_t>(path.rend() - last);
}

}  // namespace

TFoundMatch MakeMatchRec(const TMapBase& text, int64_t offset, int64_t length,
                         TSubMatchSpan groups) {
    TFoundMatch match;
    match.Offset = offset;
    match.Length = length;
    match.StartLine = text.LineOfOffset(offset);
    match.EndLine = text.LineOfOffset(offset + length);
    match.SubMatches = groups;
    return match;
}

TMatchList::~TMatchList() {
    ClearRecords();
}

void TMatchList::Charge(size_t bytes) {
    if (bytes == 0) return;
    const auto amount = static_cast<int64_t>(bytes);
    // A refusal throws before charged_ grows, so ClearRecords later gives back exactly what was
    // taken.
    if (memory_ && !memory_->TryTake(amount)) throw EMatchMemory("match memory exhausted");
    charged_ += amount;
}

void TMatchList::ClearRecords() {
    items_.Clear();
    groups_.Reset(0);
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<TWideLines>().swap(wideLines_);
    std::vector<int64_t>().swap(lineMarks_);
    lastEndLine_ = 0;
    if (memory_) memory_->Give(charged_);
    charged_ = 0;
}

void TMatchList::AddMatch(const TFoundMatch& match) {
    // The first match fixes how many groups each record of this list holds.
    if (items_.Empty()) groups_.Reset(match.SubMatches.size());
    const size_t width = groups_.Width();
    if (match.SubMatches.size() > width) {
        throw std::invalid_argument("a match with more groups than the list's first");
    }
    // Charged before either store appends, so a refusal leaves the earlier matches and their lines
    // as they were.
    Charge(items_.GrowthBytes() + groups_.GrowthBytes());
    const int index = HeldCount();
    TMatchRec& rec = *items_.Append();
    rec.Offset = match.Offset;
    rec.Length = match.Length;
    rec.NewLength = match.NewLength;
    if (width > 0) std::copy(match.SubMatches.begin(), match.SubMatches.end(), groups_.Append());
    // Matches come in increasing order without overlapping, so the steps are small and
    // never negative; anything else is kept whole beside the records.
    const int64_t step = match.StartLine - lastEndLine_;
    const int64_t span = match.EndLine - match.StartLine;
    // WideStep itself must stay out of the packed range because it marks a record whose lines are
    // in wideLines_.
    if (step >= 0 && step < WideStep && span >= 0 && span < WideStep) {
        rec.LineStep = static_cast<uint32_t>(step);
        rec.LineSpan = static_cast<uint32_t>(span);
    } else {
        rec.LineStep = WideStep;
        // Indexes are appended in increasing order, which the binary search in WideLinesOf relies
        // on.
        wideLines_.push_back({index, match.StartLine, match.EndLine});
    }
    if (index % LineMarkEvery == 0) lineMarks_.push_back(match.StartLine);
    lastEndLine_ = match.EndLine;
}

void TMatchList::FinishMatches() {
    const size_t freed = items_.Trim() + groups_.Trim();
    // What is given back here also leaves charged_, or ClearRecords would return the same bytes
    // twice.
    if (memory_) memory_->Give(static_cast<int64_t>(freed));
    charged_ -= static_cast<int64_t>(freed);
    wideLines_.shrink_to_fit();
    lineMarks_.shrink_to_fit();
}

int64_t TMatchList::HeldBytes() const {
    // Line marks and wide lines count here although Charge never takes them from the job's memory.
    return static_cast<int64_t>(items_.Bytes() + groups_.Bytes() +
                                wideLines_.capacity() * sizeof(TWideLines) +
                                lineMarks_.capacity() * sizeof(int64_t));
}

// Call this only for a record marked WideStep: the search result is dereferenced without a check
// that it belongs to i.
const TMatchList::TWideLines& TMatchList::WideLinesOf(int i) const {
    return *std::lower_bound(
        wideLines_.begin(), wideLines_.end(), int64_t{i},
        [](const TWideLines& lines, int64_t index) { return lines.Index < index; });
}

int64_t TMatchList::StartAfter(int i, int64_t endBefore) const {
    const TMatchRec& rec = *items_.At(static_cast<size_t>(i));
    return rec.LineStep != WideStep ? endBefore + rec.LineStep : WideLinesOf(i).StartLine;
}

int64_t TMatchList::EndFrom(int i, int64_t start) const {
    const TMatchRec& rec = *items_.At(static_cast<size_t>(i));
    return rec.LineStep != WideStep ? start + rec.LineSpan : WideLinesOf(i).EndLine;
}

// Starts at the nearest mark at or before i and adds up steps and spans from there. For match 600
// that is mark 2, the start of match 512, followed by 88 steps; the walk is never longer than 255.
int64_t TMatchList::StartLine(int i) const {
    int m = i / LineMarkEvery * LineMarkEvery;
    int64_t start = lineMarks_[static_cast<size_t>(i / LineMarkEvery)];
    for (; m < i; ++m) start = StartAfter(m + 1, EndFrom(m, start));
    return start;
}

int64_t TMatchList::EndLine(int i) const {
    return EndFrom(i, StartLine(i));
}

TSubMatchSpan TMatchList::SubMatches(int i) const {
    if (i < 0 || i >= HeldCount() || groups_.Width() == 0) return {};
    return {groups_.At(static_cast<size_t>(i)), groups_.Width()};
}

// Each call may walk from a line mark, so a loop over many matches is cheaper through Matches().
TFoundMatch TMatchList::Match(int i) const {
    const TMatchRec& rec = *GetMatch(i);
    TFoundMatch match;
    match.Offset = rec.Offset;
    match.Length = rec.Length;
    match.NewLength = rec.NewLength;
    match.StartLine = StartLine(i);
    match.EndLine = EndFrom(i, match.StartLine);
    match.SubMatches = SubMatches(i);
    return match;
}

// Lines build on the match before, so an iterator has to begin at match 0, where endBefore 0
// agrees with the lastEndLine_ AddMatch starts from. At the end nothing is loaded and match_ keeps
// its old contents.
void TMatchList::TMatchRange::TIterator::Load(int64_t endBefore) {
    if (list_ == nullptr || i_ >= list_->HeldCount()) return;
    const TMatchRec& rec = *list_->items_.At(static_cast<size_t>(i_));
    match_.Offset = rec.Offset;
    match_.Length = rec.Length;
    match_.NewLength = rec.NewLength;
    match_.StartLine = list_->StartAfter(i_, endBefore);
    match_.EndLine = list_->EndFrom(i_, match_.StartLine);
    match_.SubMatches = list_->SubMatches(i_);
}

void TMatchList::SetFileName(const std::string& name) {
    if (name == FileName) return;
    FileName = name;
    // An archive member's name is no path on disk, so its facts are not looked up.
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
    if (std::optional<TFileInfo> info = ExistingFile(path)) BackupTime = info->LastWrite;
}

// Asking can change Status: a changed file or a missing backup is recorded there. A backup whose
// time differs only gives false, and an empty BackupName passes once the file itself is unchanged.
bool TMatchList::CanRestore() {
    if (ArcIndex != -1) return false;
    std::optional<TFileInfo> file = ExistingFile(FileName);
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
    return backup->LastWrite == BackupTime;
}

TSubMatches TMatchList::NewSubMatches(int n) {
    return TSubMatches(static_cast<size_t>(std::max(n, 0)));
}

const TMatchRec* TMatchList::GetMatch(int i) const {
    if (i < 0 || i >= HeldCount()) return nullptr;
    return items_.At(static_cast<size_t>(i));
}

TMatchRec* TMatchList::GetMatch(int i) {
    // as_const selects the const overload; without it this function would call itself endlessly.
    return const_cast<TMatchRec*>(std::as_const(*this).GetMatch(i));
}

TSubMatchRec TMatchList::GetSubMatch(int i, int g) const {
    const TMatchRec* match = GetMatch(i);
    // Group numbers start at 1, so g may equal the width: with two groups, g 2 reads record 1.
    if (match == nullptr || g < 0 || g > static_cast<int>(groups_.Width())) return {};
    if (g == 0) return {0, match->Length};
    return SubMatches(i)[static_cast<size_t>(g - 1)];
}

int64_t TMatchList::MatchedLines() const {
    // Matches come in offset order, so a line is shared only with the previous
    // match's last line.
    int64_t lines = 0;
    int64_t prev = -1;
    for (const TFoundMatch& match : Matches()) {
        lines += (match.StartLine != prev ? 1 : 0) + match.EndLine - match.StartLine;
        prev = match.EndLine;
    }
    return lines;
}

TDateTime TMatchList::LastWriteDate() const {
    return FileTimeToDateTime(LastWrite);
}

std::string TMatchList::FileNamePart() const {
    return FileName.substr(AfterLastSeparator(FileName));
}

std::string TMatchList::FolderPart() const {
    return FileName.substr(0, AfterLastSeparator(FileName));
}

int TMatchClassList::ReplacedCount() const {
    return static_cast<int>(std::count_if(
        begin(), end(), [](const auto& result) { return result->Status == rsReplaced; }));
}

}  // namespace kw
