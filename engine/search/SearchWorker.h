// The search worker: takes the queued files one after the other, views each
// read-only, finds every occurrence of the job's pattern (plain rule or
// expression), and hands each file with matches to the controller's results.
// Thread safety: Execute runs on the worker's own thread. It reads the controller's
// pattern, expression and flags, which do not change while a job runs, and is the
// only user of the expression object during a search.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/search/MappedText.h"
#include "engine/search/MatchList.h"
#include "engine/search/PlainSearch.h"

namespace kw {

class TThreadMatch : public TKWThread {
  public:
    explicit TThreadMatch(TThreadManager& manager);

  protected:
    void Execute() override;

  private:
    void SearchFile(const TZipFileRec& entry);
    void TakeFileFacts();
    // False when this job already searched the file in view under another path.
    bool IsFirstVisit();
    std::string SearchInView();
    std::string ShownName() const;
    void SearchPlain();
    void SearchRegExpr();
    void RecordMatch();
    void CommitMatches();
    void HandOver(const std::string& memberCopy);
    void PostProgress(int64_t remaining);

    std::unique_ptr<TMatchList> MatchList;
    unsigned SearchOptions;
    int64_t LastPos = 0;      // 1-based position of the last match, 0 before the first
    int64_t MatchLength = 0;  // length of the last match
    std::vector<TMatchRec> PendingItems;
    static constexpr size_t KeptPendingItems = 1 << 16;  // room kept from file to file
    std::string CurrentName;
    TMapFile Map{false};  // never indexed: the lines of matches are counted
    TLineCounter lines_;
    int ArcIndex = -1;
    std::string archivePath_;
    TPlainSearcher plain_;
};

}  // namespace kw
