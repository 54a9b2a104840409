// kwcli's standard output: one PATH<TAB>HITS line per file with matches and, with
// --matches, one line per match, or the same as JSON objects (--json, JsonFormat.h).
// Output is buffered and written in large blocks.
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/search/MatchList.h"

namespace kw {

// One file with matches as the printer hands it to a format.
struct TPrintedFile {
    const std::string& Path;  // a member's is ARCHIVE!/MEMBER
    size_t MemberLength;      // bytes of the member's name that end Path; 0 for a plain file
    int Count;
    int Status;                // the result's status code; -1 when the job did not replace
    const std::string& Error;  // why a replace failed or left the file alone; often empty
};

// The job's end, for formats that print it on standard output.
struct TJobSummary {
    int64_t Hits = 0;
    int Files = 0;  // files with matches
    int Searched = 0;
    int Replaced = 0;
    int Skipped = 0;  // files and folders that could not be searched
    double ElapsedSeconds = 0;
    bool Aborted = false;
    std::string Error;  // why the job ended early on its own; empty otherwise
};

// How results are written into the output buffer `out`.
class TResultFormat {
  public:
    virtual ~TResultFormat() = default;
    virtual void File(std::string& out, const TPrintedFile& file) = 0;
    // One match of `file` (its Count and Status are those of its file line).
    virtual void Match(std::string& out, const TPrintedFile& file, const TFoundMatch& match) = 0;
    // The text format names these on standard error instead, so it writes nothing here.
    virtual void Skipped(std::string& /*out*/, const std::string& /*path*/,
                         const std::string& /*reason*/) {}
    virtual void Summary(std::string& /*out*/, const TJobSummary& /*summary*/) {}
};

// The text lines of kwcli's contract. groupCount: capture groups printed per match (the
// job's SubExprCount; 0 for plain text). afterPath: what ends each path, the tab or
// (with -0) a NUL.
std::unique_ptr<TResultFormat> MakeTextFormat(int groupCount, char afterPath = '\t');

class TResultPrinter {
  public:
    TResultPrinter(std::FILE* out, bool matches, bool sort, int groupCount, char afterPath = '\t');
    TResultPrinter(std::FILE* out, bool matches, bool sort, std::unique_ptr<TResultFormat> format);
    ~TResultPrinter();
    TResultPrinter(const TResultPrinter&) = delete;
    TResultPrinter& operator=(const TResultPrinter&) = delete;

    // A result arrived, printed under `path` (a member's is ARCHIVE!/MEMBER). Without
    // --sort it is printed at once; with it, kept until Finish. When the match records
    // are no longer needed they are released from `result`, so a long search holds only
    // the files still to print.
    void Found(TMatchList& result, const std::string& path);
    // A result of a replacing job, printed with its status code after the path and count.
    // The job has ended, so its match records are no longer needed by the engine.
    void Replaced(TMatchList& result, const std::string& path);
    // A file or folder that could not be searched (at once), and the job's end (the
    // last thing Finish prints); the text format leaves both to standard error.
    void Skipped(const std::string& path, const std::string& reason);
    void Summary(const TJobSummary& summary);
    // Prints what --sort kept back and flushes. Returns false when writing failed.
    bool Finish();

    int64_t Hits() const { return hits_; }
    int Files() const { return files_; }

  private:
    struct TKept {
        std::string Path;
        size_t MemberLength = 0;
        int Count = 0;
        const TMatchList* Result = nullptr;  // only with --matches
        int Status = -1;                     // -1 when the job did not replace
        std::string Error;
    };

    void Take(TMatchList& result, const std::string& path, int status);
    void Print(const TKept& file);
    void FlushIfFull();
    void Flush();

    std::FILE* out_;
    const bool matches_;
    const bool sort_;
    std::unique_ptr<TResultFormat> format_;
    std::string buffer_;
    std::vector<TKept> kept_;
    std::optional<TJobSummary> summary_;
    int64_t hits_ = 0;
    int files_ = 0;
    bool failed_ = false;
};

}  // namespace kw
