// Printing results as kwcli's contract fixes them: PATH<TAB>HITS, and with --matches
// <TAB>OFFSET<TAB>LENGTH<TAB>STARTLINE<TAB>ENDLINE plus <TAB>START,LENGTH per group.

#include "cli/CliOutput.h"

#include <algorithm>
#include <charconv>

namespace kw {

namespace {

constexpr size_t FlushSize = 1 << 16;

}  // namespace

TResultPrinter::TResultPrinter(std::FILE* out, bool matches, bool sort, int groupCount,
                               char afterPath)
    : out_(out), matches_(matches), sort_(sort), groupCount_(groupCount), afterPath_(afterPath) {
    buffer_.reserve(FlushSize + 4096);
}

TResultPrinter::~TResultPrinter() {
    Flush();
}

void TResultPrinter::Found(TMatchList& result, const std::string& path) {
    Take(result, path, -1);
}

void TResultPrinter::Replaced(TMatchList& result, const std::string& path) {
    Take(result, path, result.Status);
}

void TResultPrinter::Take(TMatchList& result, const std::string& path, int status) {
    const int count = result.MatchCount();
    hits_ += count;
    ++files_;
    if (sort_) {
        kept_.push_back({path, count, matches_ ? &result : nullptr, status});
    } else {
        PrintFile(path, count, status);
        if (matches_) PrintMatches(result);
    }
    // The controller keeps every result for the whole job; a front end that has
    // printed one needs only its path and count, so the records go now.
    if (!sort_ || !matches_) result.ReleaseMatchRecords();
}

bool TResultPrinter::Finish() {
    // Byte order, stable: equal paths (never expected) keep their result order.
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const TKept& a, const TKept& b) { return a.Path < b.Path; });
    for (const TKept& file : kept_) {
        PrintFile(file.Path, file.Count, file.Status);
        if (file.Result) PrintMatches(*file.Result);
    }
    kept_.clear();
    Flush();
    if (std::fflush(out_) != 0) failed_ = true;
    return !failed_;
}

void TResultPrinter::PrintFile(const std::string& path, int count, int status) {
    buffer_ += path;
    buffer_ += afterPath_;
    Append(count);
    if (status >= 0) {
        buffer_ += '\t';
        Append(status);
    }
    buffer_ += '\n';
    FlushIfFull();
}

void TResultPrinter::PrintMatches(const TMatchList& result) {
    for (const TMatchRec& match : result.Items()) {
        for (int64_t value : {match.Offset, match.Length, match.StartLine, match.EndLine}) {
            buffer_ += '\t';
            Append(value);
        }
        for (int g = 0; g < groupCount_; ++g) {
            const TSubMatchRec group = g < static_cast<int>(match.SubMatches.size())
                                           ? match.SubMatches[static_cast<size_t>(g)]
                                           : TSubMatchRec{};
            buffer_ += '\t';
            Append(group.Start);
            buffer_ += ',';
            Append(group.Length);
        }
        buffer_ += '\n';
        FlushIfFull();
    }
}

void TResultPrinter::Append(int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
}

void TResultPrinter::FlushIfFull() {
    if (buffer_.size() >= FlushSize) Flush();
}

void TResultPrinter::Flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) failed_ = true;
    buffer_.clear();
}

}  // namespace kw
