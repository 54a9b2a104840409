// Line index and look-ups shared by every mapped text, and the file and string
// sources that fill it.

#include "engine/search/MappedText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"

namespace kw {

namespace {

const char kLineOutOfBounds[] = "Map File:: Line No. is out of the bounds!";

// Offset of the first `byte` in [from, to), or `to`.
int64_t Find(const char* data, char byte, int64_t from, int64_t to) {
    const void* hit = std::memchr(data + from, byte, static_cast<size_t>(to - from));
    return hit ? static_cast<const char*>(hit) - data : to;
}

}  // namespace

// ---- TMapBase

std::string_view TMapBase::View() const {
    if (data_ == nullptr) return {};
    return {data_, static_cast<size_t>(Size())};
}

void TMapBase::BuildIndex() {
    IndexLines();
    lines_.shrink_to_fit();
}

void TMapBase::IndexLines() {
    ResetIndex();
    IndexUpTo(Size());
}

void TMapBase::ResetIndex() {
    lines_.clear();
    indexedTo_ = 0;
    nextCr_ = -1;
}

void TMapBase::IndexUpTo(int64_t offset) {
    if (data_ == nullptr) return;
    const int64_t size = Size();
    // Both break bytes are found with memchr. The next CR is remembered until a line
    // passes it, so a text without CRs is scanned for them only once.
    for (int64_t start = indexedTo_; start < size && start <= offset;) {
        if (nextCr_ < start) nextCr_ = Find(data_, '\r', start, size);
        const int64_t lf = Find(data_, '\n', start, nextCr_);
        int64_t next = size;
        if (lf < nextCr_) {
            next = lf + 1;
        } else if (nextCr_ < size) {
            next = nextCr_ + 1;
            if (next < size && data_[next] == '\n') ++next;  // CR LF is one break
        }
        lines_.push_back({start, next - start});
        start = indexedTo_ = next;
    }
}

int64_t TMapBase::LineOfOffsetFrom(int64_t offset, int64_t line) {
    IndexUpTo(offset);
    if (lines_.empty()) return -1;
    auto i = static_cast<size_t>(std::max<int64_t>(line, 0));
    while (i + 1 < lines_.size() && lines_[i + 1].Start <= offset) ++i;
    return static_cast<int64_t>(i);
}

const TLineRec& TMapBase::GetLine(int64_t i) const {
    if (i < 0 || i >= LineCount()) throw EMapFileError(kLineOutOfBounds);
    return lines_[static_cast<size_t>(i)];
}

int64_t TMapBase::LineEnd(int64_t i) const {
    const TLineRec& line = GetLine(i);
    return line.Start + line.Length;
}

int64_t TMapBase::LineOfOffset(int64_t offset) const {
    // Starts increase strictly, so the first line starting after offset ends the search.
    auto after =
        std::upper_bound(lines_.begin(), lines_.end(), offset,
                         [](int64_t value, const TLineRec& line) { return value < line.Start; });
    return (after - lines_.begin()) - 1;
}

std::string TMapBase::LineText(int64_t i) const {
    const TLineRec& line = GetLine(i);
    std::string_view text =
        View().substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Length));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return std::string(text);
}

// ---- TLineCounter

namespace {

int64_t CountNewlines(const char* p, int64_t n) {
    int64_t total = 0;
    // Short rounds with a 32-bit count let the compiler widen the comparisons in
    // vector registers.
    while (n > 0) {
        const int64_t round = std::min<int64_t>(n, int64_t{1} << 20);
        uint32_t count = 0;
        for (int64_t i = 0; i < round; ++i) count += p[i] == '\n';
        total += count;
        p += round;
        n -= round;
    }
    return total;
}

}  // namespace

void TLineCounter::Reset(const char* data, int64_t size) {
    data_ = data;
    size_ = data == nullptr ? 0 : size;
    counted_ = 0;
    line_ = 0;
    nextCr_ = -1;
}

// Line breaks that end in (from, to]: a LF, or a CR that no LF follows.
int64_t TLineCounter::CountBreaks(int64_t from, int64_t to) {
    if (nextCr_ < from) nextCr_ = Find(data_, '\r', from, size_);
    if (nextCr_ >= to) return CountNewlines(data_ + from, to - from);
    int64_t breaks = 0;
    for (int64_t i = from; i < to; ++i) {
        const char c = data_[i];
        breaks += c == '\n' || (c == '\r' && (i + 1 == size_ || data_[i + 1] != '\n'));
    }
    nextCr_ = -1;
    return breaks;
}

int64_t TLineCounter::LineOf(int64_t offset) {
    if (size_ <= 0) return -1;
    const int64_t to = std::clamp<int64_t>(offset, counted_, size_);
    line_ += CountBreaks(counted_, to);
    counted_ = to;
    // A final break starts no line: at the very end, the last line is the one it closes.
    const char last = data_[size_ - 1];
    const bool endsWithBreak = last == '\n' || last == '\r';
    return to == size_ && endsWithBreak ? line_ - 1 : line_;
}

// ---- LineEndAt

int64_t LineEndAt(std::string_view text, int64_t offset) {
    const auto size = static_cast<int64_t>(text.size());
    if (offset < 0) offset = 0;
    if (offset >= size) return size;
    const int64_t lf = Find(text.data(), '\n', offset, size);
    const int64_t cr = Find(text.data(), '\r', offset, lf);
    if (cr < lf)
        return cr + 1 < size && text[static_cast<size_t>(cr + 1)] == '\n' ? cr + 2 : cr + 1;
    return lf < size ? lf + 1 : size;
}

// ---- TMapFile

void TMapFile::Open(const std::string& fileName) {
    // Only a file actually in view is kept: after a failed open the same name is
    // tried again, so a retry cannot pass for a successful empty file.
    if (data_ != nullptr && fileName == fileName_) return;
    Close();
    fileName_ = fileName;
    unreadable_.reset();
    Load();
    if (buildIndex_) BuildIndex();
}

void TMapFile::Load() {
    switch (view_.Open(fileName_)) {
        case TMappedView::TOpenStatus::Missing:
            unreadable_ = FileErrorReason(ENOENT);
            throw EMapFileError("Mapping File:: file '" + fileName_ + "' doesn't exists!");
        case TMappedView::TOpenStatus::Folder:
            // Such as a file that was replaced by a folder after it was listed.
            unreadable_ = FileErrorReason(EISDIR);
            throw EMapFileError(LangTextFmt(TextIsAFolder, {fileName_}));
        case TMappedView::TOpenStatus::NotOpened:
            // Reads as empty for a viewer; a search reports it as not searched.
            unreadable_ = view_.OpenError() != 0 ? FileErrorReason(view_.OpenError())
                                                 : LangText(TextNotARegularFile);
            return;
        case TMappedView::TOpenStatus::Opened:
            break;
    }
    // A file that reports no size may still have contents (those under /proc do): it
    // counts as empty only when reading it finds nothing.
    switch (view_.Load()) {
        case TMappedView::TLoadStatus::Loaded:
            break;
        case TMappedView::TLoadStatus::Empty:
            view_.Close();
            throw EMapFileError("Mapping File:: zero map file size!");
        case TMappedView::TLoadStatus::Failed:
            unreadable_ = view_.ReadError() != 0 ? FileErrorReason(view_.ReadError())
                                                 : LangText(TextFileNotRead);
            view_.Close();
            throw EMapFileError("Mapping File:: failed to map view of file");
        case TMappedView::TLoadStatus::TooLong:
            view_.Close();
            unreadable_ =
                LangTextFmt(TextUnsizedTooLong, {int64_t{TMappedView::UnsizedLimit >> 20}});
            throw EMapFileError("Mapping File:: a file without a size did not end");
    }
    data_ = view_.Data();
    size_ = static_cast<int64_t>(view_.DataSize());
}

void TMapFile::BuildIndex() {
    // The index's room is kept from file to file: a worker that views one file
    // after another then rarely allocates for it.
    if (data_ != nullptr) IndexLines();
}

void TMapFile::Close() {
    view_.Close();
    fileName_.clear();
    data_ = nullptr;
    size_ = 0;
    TMapBase::Close();
}

// ---- TMapString

void TMapString::SetText(std::string_view text) {
    Close();
    size_ = static_cast<int64_t>(text.size());
    if (size_ > 0) {
        buffer_ = std::make_unique<char[]>(text.size());
        std::memcpy(buffer_.get(), text.data(), text.size());
        data_ = buffer_.get();
    }
    BuildIndex();
}

void TMapString::Close() {
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
    TMapBase::Close();
}

}  // namespace kw
