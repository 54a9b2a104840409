// kwcli's standard output: one PATH<TAB>HITS line per file with matches and, with
// --matches, one line per match. Output is buffered and written in large blocks.
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/search/MatchList.h"

namespace kw {

class TResultPrinter {
  public:
    // groupCount: capture groups printed per match (the job's SubExprCount; 0 for
    // plain text). afterPath: what ends each path, the tab or (with -0) a NUL.
    TResultPrinter(std::FILE* out, bool matches, bool sort, int groupCount, char afterPath = '\t');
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
    // Prints what --sort kept back and flushes. Returns false when writing failed.
    bool Finish();

    int64_t Hits() const { return hits_; }
    int Files() const { return files_; }

  private:
    struct TKept {
        std::string Path;
        int Count = 0;
        const TMatchList* Result = nullptr;  // only with --matches
        int Status = -1;                     // -1 when the job did not replace
    };

    void Take(TMatchList& result, const std::string& path, int status);
    void PrintFile(const std::string& path, int count, int status);
    void PrintMatches(const TMatchList& result);
    void Append(int64_t value);
    void FlushIfFull();
    void Flush();

    std::FILE* out_;
    const bool matches_;
    const bool sort_;
    const int groupCount_;
    const char afterPath_;
    std::string buffer_;
    std::vector<TKept> kept_;
    int64_t hits_ = 0;
    int files_ = 0;
    bool failed_ = false;
};

}  // namespace kw
