// The replace worker (TThreadReplace): takes one result after another from the
// controller, makes the optional backup, builds the file's new contents (asking about
// each occurrence through a prompt, or without asking) and puts them in place in one
// step, then reports the file's new state with WM_FILE_STATUS.
// Threads: the worker runs on its own thread; the prompt and the error boxes run on the
// main thread through the port's Synchronize while the worker waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/replace/ReplaceTemplate.h"
#include "platform/AtomicFile.h"

namespace kw {

// Answers of the replace prompt; they carry over between files as the worker says.
enum TReplaceAnswer : uint8_t {
    raYes = 0,
    raNo = 1,
    raYesToAll = 2,       // this and every further occurrence of this file
    raNoToAll = 3,        // the rest of this file stays as it is
    raYesToAllFiles = 4,  // everything, here and in every further file, without asking
    raNoToAllFiles = 5,   // the rest of this file stays; no further file is replaced
    raCancel = 6,         // this file stays unchanged
    raAbort = 7,          // this file stays unchanged and the job is aborted
};

// What the prompt shows for one occurrence. The two windows are Before + Found + After
// and Before + New + After; FirstLine is the 0-based line, in the new text, of the
// windows' first line.
struct TReplaceQuestion {
    std::string FilePath;
    std::string Before;
    std::string Found;
    std::string New;
    std::string After;
    int64_t FirstLine = 0;
};

// The replace prompt (the GUI's window, or a scripted answer source in the tests).
class IReplacePrompt {
  public:
    virtual ~IReplacePrompt() = default;
    // Main thread. Returns a TReplaceAnswer.
    virtual int Ask(const TReplaceQuestion& question) = 0;
};

class TThreadReplace : public TKWThread {
  public:
    // `prompt` may be null when no job asks (ofPromptReplace off); a question without
    // one is answered Cancel. The prompt must outlive the worker.
    TThreadReplace(TThreadManager& manager, IReplacePrompt* prompt)
        : TKWThread(manager), prompt_(prompt) {}

  protected:
    void Execute() override;

  private:
    class TOutputLines;

    using TProducer = std::function<bool(const TContentSink&)>;

    bool StageFile(int index, TMatchList& result);
    void CommitStaged();
    void PostStatus(int index, TMatchList& result);
    TProducer FastProducer(TMatchList& result, std::string_view text);
    void ReplaceInFile(TMatchList& result);
    void ReplaceWritable(TMatchList& result);
    void Undo(TMatchList& result);
    bool ClearReadOnly();
    bool MakeBackup(TMatchList& result);
    bool FastPath(TMatchList& result);
    bool InteractivePath(TMatchList& result);
    bool BuildInteractive(const TMapFile& source, TMatchList& result, const TContentSink& sink);
    TReplaceQuestion Question(const TMapFile& source, const TOutputLines& out,
                              const TMatchRec& match, std::string_view found,
                              const std::string& replacement) const;
    bool WriteBack(const TProducer& produce, TMatchList& result);
    bool WorkFileOver(TMatchList& result);
    bool CopyPieces(std::string_view bytes, const TContentSink& sink) const;
    bool CopyRest(std::string_view rest, TOutputLines& out) const;
    std::string NewText(const TMatchRec& match, std::string_view found) const;
    int Ask(const TReplaceQuestion& question);
    int ErrorBox(const std::string& text, unsigned buttons);

    // Files replaced without questions wait here, written beside their targets, so
    // their flushes to disk run together instead of one after another.
    static constexpr size_t MaxBatchFiles = 64;
    static constexpr uint64_t MaxBatchBytes = uint64_t{64} << 20;
    TAtomicBatch batch_;
    std::vector<std::pair<int, TMatchList*>> staged_;  // result index and result, as staged

    IReplacePrompt* prompt_;
    int answer_ = raYes;  // lives across files; see Execute
    int replaceCount_ = 0;
    std::string filePath_;
    // The file as it was read for this replace; the write-back leaves it alone when it
    // differs just before the new contents go in place (it grew or changed meanwhile).
    std::optional<TFileStamp> readStamp_;
    const TMapSubExpr* template_ = nullptr;
    std::string templateText_;
};

// Installs the replace worker on `manager`, asking through `prompt` (may be null).
void UseReplaceWorker(TThreadManager& manager, IReplacePrompt* prompt);

}  // namespace kw
