// What searching one queued file came to, and the step that hands these outcomes on in
// the order the files were queued, whichever search worker finished first. With it,
// the result list, the log and kwcli's output are the same for one worker or many.
// Thread safety: Deliver from any search worker; Reset and TakeLeftovers on the main
// thread while no search worker runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/job/SkipKind.h"
#include "engine/search/MatchList.h"
#include "platform/FileSystem.h"

namespace kw {

struct TFileOutcome {
    uint64_t Sequence = 0;  // the file's place in the job's file queue
    bool IsMember = false;
    // A plain file's identity and birth time as opened (empty when it could not be
    // opened) and, in a job that replaces as it goes, its resolved path: whether the job
    // met the file before is decided in queue order, when the outcome's turn comes.
    TFileVisitId Id;
    std::string ResolvedPath;
    bool Searched = false;  // searched to its end: counts as searched
    // Whether and why it could not be searched, and that reason in the language's words
    // (which may be empty: the kind alone decides).
    TSkipKind Skipped = TSkipKind::None;
    std::string SkippedReason;
    std::string ShownName;              // the name a skip report gives
    std::unique_ptr<TMatchList> Found;  // the file's matches, or nullptr
    std::string MemberCopy;             // a member's extracted copy that goes with Found
};

class TOutcomeOrder {
  public:
    using THandOver = std::function<void(std::vector<TFileOutcome>& inOrder)>;

    // Takes the outcome of one queued file. When it completes a run of outcomes that are
    // next in line, this thread hands them on with `handOver`, in queue order, unless
    // another thread is handing on already: that one takes them too. Every sequence
    // number the queue gives out must be delivered exactly once, or those behind it wait.
    void Deliver(TFileOutcome outcome, const THandOver& handOver);
    // Forgets everything; the next job's first file has sequence number 0.
    void Reset();
    // What was delivered but never handed on (a worker failed before delivering an
    // earlier file): the caller deletes its member copies.
    std::vector<TFileOutcome> TakeLeftovers();

  private:
    std::vector<TFileOutcome> TakeReady();

    std::mutex mutex_;
    std::map<uint64_t, TFileOutcome> waiting_;
    uint64_t next_ = 0;
    bool handing_ = false;  // a thread is handing outcomes on
};

}  // namespace kw
