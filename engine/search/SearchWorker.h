// A search worker: takes a few queued files at a time, views each read-only, finds
// every occurrence of the job's pattern (plain rule or expression), and delivers what
// each file came to to the controller, which hands the outcomes on in queue order.
// Several may run at once (see JobController.h).
// Thread safety: Execute runs on the worker's own thread. It reads the controller's
// pattern and flags, which do not change while a job runs; the expression it runs is
// its own copy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/search/FileOutcomes.h"
#include "engine/search/MappedText.h"
#include "engine/search/MatchList.h"
#include "engine/search/PlainSearch.h"
#include "engine/search/ResolvedPaths.h"
#include "patterns/RegExpr.h"

namespace kw {

class TThreadMatch : public TKWThread {
  public:
    explicit TThreadMatch(TThreadManager& manager);

  protected:
    void Execute() override;

  private:
    using TQueuedFile = TThreadManager::TQueuedFile;
    struct TSkip {
        TSkipKind Kind = TSkipKind::None;
        std::string Reason;  // in the language's words; may be empty
    };

    void SearchBatch(const std::vector<TQueuedFile>& batch);
    void DeliverUnsearched(const std::vector<TQueuedFile>& batch,
                           const std::vector<TMemberCopy>& copies, size_t from);
    void ExtractMembers(const std::vector<TQueuedFile>& batch, std::vector<TMemberCopy>& copies);
    TFileOutcome SearchFile(const TQueuedFile& file, const TMemberCopy& memberCopy);
    void SearchMapped(TFileOutcome& outcome);
    void NoteIdentity(TFileOutcome& outcome);
    void TakeFileFacts();
    TSkip SearchInView();
    std::string ShownName() const;
    void SearchPlain();
    void SearchRegExpr();
    void RecordMatch();
    void CommitMatches();
    void ForgetPendingMatches();
    void PostProgress(int64_t remaining);

    std::unique_ptr<TMatchList> MatchList;
    unsigned SearchOptions;
    int64_t LastPos = 0;      // 1-based position of the last match, 0 before the first
    int64_t MatchLength = 0;  // length of the last match
    TSubMatches groups_;      // the groups of the match being recorded
    std::shared_ptr<TMatchMemory> matchMemory_;  // the job's, charged by MatchList
    const bool recordMatches_;                   // else only counted, in unrecorded_
    int unrecorded_ = 0;
    std::string CurrentName;
    TMapFile Map{false};  // never indexed: the lines of matches are counted
    TLineCounter lines_;
    int ArcIndex = -1;
    std::string archivePath_;
    TPlainSearcher plain_;
    TResolvedPaths resolved_;
    TRegExpr expr_;
};

}  // namespace kw
