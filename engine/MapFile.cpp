// Line index and look-ups shared by every mapped text, and the file and string
// sources that fill it.

#include "MapFile.h"

#include <algorithm>
#include <cstring>

namespace kw {

namespace {

const char kLineOutOfBounds[] = "Map File:: Line No. is out of the bounds!";

// Offset just past the line break of the line that starts at `start`, or `size`.
int32_t NextLineStart(const char* data, int32_t start, int32_t size) {
    for (int32_t p = start; p < size; ++p) {
        if (data[p] == '\n') return p + 1;
        if (data[p] == '\r') return (p + 1 < size && data[p + 1] == '\n') ? p + 2 : p + 1;
    }
    return size;
}

}  // namespace

// ---- TMapBase

std::string_view TMapBase::View() const {
    if (data_ == nullptr) return {};
    return {data_, static_cast<size_t>(Size())};
}

void TMapBase::BuildIndex() {
    lines_.clear();
    const int32_t size = Size();
    if (data_ == nullptr) return;
    for (int32_t start = 0; start < size;) {
        int32_t next = NextLineStart(data_, start, size);
        lines_.push_back({start, next - start, 0});
        start = next;
    }
    lines_.shrink_to_fit();
}

const TLineRec& TMapBase::GetLine(int i) const {
    if (i < 0 || i >= LineCount()) throw EMapFileError(kLineOutOfBounds);
    return lines_[static_cast<size_t>(i)];
}

int TMapBase::LineEnd(int i) const {
    const TLineRec& line = GetLine(i);
    return line.Start + line.Length;
}

int TMapBase::LineOfOffset(int64_t offset) const {
    // Starts increase strictly, so the first line starting after offset ends the search.
    auto after =
        std::upper_bound(lines_.begin(), lines_.end(), offset,
                         [](int64_t value, const TLineRec& line) { return value < line.Start; });
    return static_cast<int>(after - lines_.begin()) - 1;
}

std::string TMapBase::LineText(int i) const {
    const TLineRec& line = GetLine(i);
    std::string_view text =
        View().substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Length));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return std::string(text);
}

// ---- TMapFile

void TMapFile::Open(const std::string& fileName) {
    // Only a file actually in view is kept: after a failed open the same name is
    // tried again, so a retry cannot pass for a successful empty file.
    if (data_ != nullptr && fileName == fileName_) return;
    Close();
    fileName_ = fileName;
    Load();
    if (buildIndex_) BuildIndex();
}

void TMapFile::Load() {
    switch (view_.Open(fileName_)) {
        case TMappedView::TOpenStatus::Missing:
            throw EMapFileError("Mapping File:: file '" + fileName_ + "' doesn't exists!");
        case TMappedView::TOpenStatus::NotOpened:
            return;  // reads as empty; not an error
        case TMappedView::TOpenStatus::Opened:
            break;
    }
    const uint64_t size = view_.FileSize();
    if (size > static_cast<uint64_t>(MaxSize)) {
        view_.Close();
        throw EMapFileError("Mapping File:: " + fileName_ + " is too big!");
    }
    if (size == 0) {
        view_.Close();
        throw EMapFileError("Mapping File:: zero map file size!");
    }
    if (!view_.Load()) {
        view_.Close();
        throw EMapFileError("Mapping File:: failed to map view of file");
    }
    data_ = view_.Data();
    size_ = static_cast<int32_t>(size);
}

void TMapFile::BuildIndex() {
    if (data_ != nullptr) TMapBase::BuildIndex();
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
    if (static_cast<uint64_t>(text.size()) > static_cast<uint64_t>(MaxSize))
        throw EMapFileError("Map String:: text is too big!");
    Close();
    size_ = static_cast<int32_t>(text.size());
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
