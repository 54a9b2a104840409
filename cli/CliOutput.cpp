// Printing results as kwcli's contract fixes them: PATH<TAB>HITS, and with --matches
// <TAB>OFFSET<TAB>LENGTH<TAB>STARTLINE<TAB>ENDLINE plus <TAB>START,LENGTH per group;
// the order of files (as found, or sorted) for every format.

#include "cli/CliOutput.h"

#include <algorithm>
#include <charconv>

namespace kw {

namespace {

// Turns search results into output lines, collected in one buffer and written to a FILE in blocks
// of about 64 KiB. Found and Replaced both go through Take, which counts the result and then
// prints it at once or keeps it for Finish. Print builds the lines through the format object, so
// the text lines made here and other formats share one path. Finish belongs at the end: it prints
// what was kept, then the summary, and its return value tells whether any write failed.
constexpr size_t FlushSize = 1 << 16;

void Append(std::string& out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

class TTextFormat : public TResultFormat {
  public:
    TTextFormat(int groupCount, char afterPath) : groupCount_(groupCount), afterPath_(afterPath) {}

    void File(std::string& out, const TPrintedFile& file) override {
        out += file.Path;
        out += afterPath_;
        Append(out, file.Count);
        if (file.Status >= 0) {
            out += '\t';
            Append(out, file.Status);
        }
        out += '\n';
    }

    void Match(std::string& out, const TPrintedFile&, const TFoundMatch& match) override {
        for (int64_t value : {match.Offset, match.Length, match.StartLine, match.EndLine}) {
            out += '\t';
            Append(out, value);
        }
        for (int g = 0; g < groupCount_; ++g) {
            const TSubMatchRec group = g < static_cast<int>(match.SubMatches.size())
                                           ? match.SubMatches[static_cast<size_t>(g)]
                                           : TSubMatchRec{};
            out += '\t';
            Append(out, group.Start);
            out += ',';
            Append(out, group.Length);
        }
        out += '\n';
    }

  private:
    const int groupCount_;
    const char afterPath_;
};

}  // namespace

std::unique_ptr<TResultFormat> MakeTextFormat(int groupCount, char afterPath) {
    return std::make_unique<TTextFormat>(groupCount, afterPath);
}

TResultPrinter::TResultPrinter(std::FILE* out, bool matches, bool sort, int groupCount,
                               char afterPath)
    : TResultPrinter(out, matches, sort, MakeTextFormat(groupCount, afterPath)) {}

TResultPrinter::TResultPrinter(std::FILE* out, bool matches, bool sort,
                               std::unique_ptr<TResultFormat> format)
    : out_(out), matches_(matches), sort_(sort), format_(std::move(format)) {
    // The size is checked only after a piece has been appended, so the buffer can pass FlushSize;
    // the extra 4096 bytes absorb that without a reallocation.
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

void TResultPrinter::Skipped(const std::string& path, const std::string& reason) {
    format_->Skipped(buffer_, path, reason);
    FlushIfFull();
}

void TResultPrinter::Summary(const TJobSummary& summary) {
    summary_ = summary;
}

void TResultPrinter::Take(TMatchList& result, const std::string& path, int status) {
    const int count = result.MatchCount();
    hits_ += count;
    ++files_;
    // With --matches the kept entry only points at `result`, so under --sort the list must outlive
    // Finish with its records intact.
    TKept file{path,   result.ArcIndex >= 0 ? result.FileName.size() : 0,
               count,  matches_ ? &result : nullptr,
               status, status >= 0 ? result.ErrorText : ""};
    if (sort_) {
        kept_.push_back(std::move(file));
    } else {
        Print(file);
    }
    // The controller keeps every result for the whole job; a front end that has
    // printed one needs only its path and count, so the records go now.
    if (!sort_ || !matches_) result.ReleaseMatchRecords();
}

bool TResultPrinter::Finish() {
    // Byte order, stable: equal paths (never expected) keep their result order.
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const TKept& a, const TKept& b) { return a.Path < b.Path; });
    // Skipped entries went into the buffer as they arrived, so under --sort they come before all
    // files printed here.
    for (const TKept& file : kept_) Print(file);
    kept_.clear();
    if (summary_) format_->Summary(buffer_, *summary_);
    summary_.reset();
    Flush();
    // fwrite may leave data in stdio's own buffer, so an error such as a full disk can first show
    // here.
    if (std::fflush(out_) != 0) failed_ = true;
    return !failed_;
}

void TResultPrinter::Print(const TKept& kept) {
    const TPrintedFile file{kept.Path, kept.MemberLength, kept.Count, kept.Status, kept.Error};
    format_->File(buffer_, file);
    FlushIfFull();
    if (kept.Result == nullptr) return;
    for (const TFoundMatch& match : kept.Result->Matches()) {
        format_->Match(buffer_, file, match);
        FlushIfFull();
    }
}

void TResultPrinter::FlushIfFull() {
    if (buffer_.size() >= FlushSize) Flush();
}

void TResultPrinter::Flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) failed_ = true;
    // The buffer is emptied even after a short write: nothing is retried, and failed_ stays set
    // for Finish to report.
    buffer_.clear();
}

}  // namespace kw
