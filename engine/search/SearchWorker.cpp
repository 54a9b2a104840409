// The search worker: a few queued files at a time, plain or expression search, match
// records with lines and groups, and the outcome of each file delivered in its turn.

#include "engine/search/SearchWorker.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/job/JobMessages.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"

namespace kw {

namespace {

unsigned SearchOptionsOf(uint32_t flags) {
    unsigned options = soForward;
    if (HasFlag(flags, ofCaseSensitive)) options |= soMatchCase;
    if (HasFlag(flags, ofWholeWord)) options |= soWholeWord;
    return options;
}

}  // namespace

TThreadMatch::TThreadMatch(TThreadManager& manager)
    : TKWThread(manager),
      SearchOptions(SearchOptionsOf(manager.RunFlags())),
      recordMatches_(manager.RunKeepsMatchRecords()),
      plain_(manager.PlainPattern(), SearchOptions) {
    manager.SetStatusFormats(LangText(TextFileFormat), LangText(TextMemberFormat));
    Map.KeepFolderOpen();  // the files of a folder are queued one after another
}

void TThreadMatch::Execute() {
    if (HasFlag(Manager->RunFlags(), ofRegExpr)) Manager->CompileExprFor(expr_);
    matchMemory_ = Manager->MatchMemory();
    while (!Terminated()) {
        const std::vector<TQueuedFile> batch = Manager->TakeFiles();
        if (batch.empty()) break;
        SearchBatch(batch);
    }
    MatchList.reset();
}

// Every file taken is delivered, searched or not: the files queued after it wait for it.
void TThreadMatch::SearchBatch(const std::vector<TQueuedFile>& batch) {
    std::vector<TMemberCopy> copies(batch.size());
    size_t next = 0;
    try {
        ExtractMembers(batch, copies);
        for (; next < batch.size(); ++next) {
            if (Manager->Aborted || Terminated()) break;
            Manager->Deliver(SearchFile(batch[next], copies[next]));
        }
    } catch (...) {
        DeliverUnsearched(batch, copies, next);
        throw;
    }
    DeliverUnsearched(batch, copies, next);
}

void TThreadMatch::DeliverUnsearched(const std::vector<TQueuedFile>& batch,
                                     const std::vector<TMemberCopy>& copies, size_t from) {
    for (size_t i = from; i < batch.size(); ++i) {
        if (!copies[i].Path.empty()) TryDeleteFile(copies[i].Path);
        TFileOutcome outcome;
        outcome.Sequence = batch[i].Sequence;
        outcome.IsMember = batch[i].Entry.ArcIndex >= 0;
        try {
            Manager->Deliver(std::move(outcome));
        } catch (...) {
            // Only handing on the outcomes before it can fail here, and the job fails
            // with the error that brought us here.
        }
    }
}

// The batch's members are extracted together when their turn comes, so the archive is
// read forwards once while the plain files of other batches are searched meanwhile.
void TThreadMatch::ExtractMembers(const std::vector<TQueuedFile>& batch,
                                  std::vector<TMemberCopy>& copies) {
    const auto isMember = [](const TQueuedFile& file) { return file.Entry.ArcIndex >= 0; };
    const auto first = std::find_if(batch.begin(), batch.end(), isMember);
    if (first == batch.end()) return;
    TMemberTurns& turns = Manager->MemberTurns();
    if (!turns.Wait(first->MemberTicket, Manager->Aborted)) return;
    struct TPassOn {
        TMemberTurns& turns;
        uint64_t count;
        ~TPassOn() { turns.Pass(count); }
    } passOn{turns, static_cast<uint64_t>(std::count_if(batch.begin(), batch.end(), isMember))};
    for (size_t i = 0; i < batch.size(); ++i) {
        if (Manager->Aborted) return;
        if (isMember(batch[i])) copies[i] = Manager->ExtractMember(batch[i].Entry);
    }
}

TFileOutcome TThreadMatch::SearchFile(const TQueuedFile& file, const TMemberCopy& member) {
    TFileOutcome outcome;
    outcome.Sequence = file.Sequence;
    outcome.IsMember = file.Entry.ArcIndex >= 0;
    if (!MatchList) {
        MatchList = std::make_unique<TMatchList>();
        MatchList->SetMatchMemory(matchMemory_);
    }
    CurrentName = file.Entry.FileName;
    ArcIndex = file.Entry.ArcIndex;
    MatchList->ArcIndex = ArcIndex;
    MatchList->MemberIndex = file.Entry.MemberIndex;
    // A plain file's facts come from the descriptor it is read through (TakeFileFacts),
    // not from another look-up by name.
    MatchList->FileName = CurrentName;
    MatchList->SearchStamp = {};
    archivePath_.clear();
    const std::string& memberCopy = member.Path;
    if (outcome.IsMember) {
        archivePath_ = Manager->ArchiveNameOf(ArcIndex);
        if (memberCopy.empty()) {
            // No copy to search: the member is named with the reason, unless the job
            // was stopped meanwhile.
            if (!Manager->Aborted) {
                outcome.Skipped =
                    member.Kind == TSkipKind::None ? TSkipKind::MemberNotRead : member.Kind;
                outcome.SkippedReason = member.Reason;
                outcome.ShownName = ShownName();
            }
            return outcome;
        }
        CurrentName = memberCopy;
        MatchList->ReadFileInfo(CurrentName);
    }
    try {
        SearchMapped(outcome);
    } catch (...) {
        Map.Close();
        MatchList.reset();
        if (!memberCopy.empty()) TryDeleteFile(memberCopy);
        throw;
    }
    Map.Close();
    if (outcome.Found) {
        outcome.MemberCopy = memberCopy;
    } else if (!memberCopy.empty()) {
        TryDeleteFile(memberCopy);
    }
    return outcome;
}

void TThreadMatch::SearchMapped(TFileOutcome& outcome) {
    try {
        Map.Open(CurrentName);
        if (ArcIndex < 0) TakeFileFacts();
    } catch (const EMapFileError&) {
        Map.Close();  // Unreadable() says why, unless the file is just empty
    }
    if (ArcIndex < 0) NoteIdentity(outcome);
    TSkip notSearched;
    if (Map.Unreadable()) {
        notSearched = {TSkipKind::FileNotRead, *Map.Unreadable()};
    } else {
        notSearched = SearchInView();
    }
    if (notSearched.Kind != TSkipKind::None) {
        ForgetPendingMatches();
        MatchList->DropMatches();
        // An aborted job ends here anyway; only a real failure is worth a report.
        if (!Manager->Aborted) {
            outcome.Skipped = notSearched.Kind;
            outcome.SkippedReason = std::move(notSearched.Reason);
            outcome.ShownName = ShownName();
        }
        return;
    }
    outcome.Searched = true;
    if (MatchList->MatchCount() > 0) outcome.Found = std::move(MatchList);
}

// What tells this file from the same one reached by another path (a link, a repeated
// folder); the controller compares it in queue order.
void TThreadMatch::NoteIdentity(TFileOutcome& outcome) {
    outcome.Id = Map.FileView().VisitId();
    if (Manager->JobKind != JobKind::NewReplace) return;
    // A file this job has replaced already has a new identity, but the same resolved path.
    outcome.ResolvedPath = resolved_.Of(CurrentName);
}

// Searches the bytes in view; returns why its matches cannot be trusted (an expression
// too complex for this text, an abort inside one long match, a file shortened while
// searched, whose end then read as zeros), or no skip.
TThreadMatch::TSkip TThreadMatch::SearchInView() {
    lines_.Reset(Map.Data(), Map.Size());
    Manager->ReportProgress(MatchList->FileName, archivePath_, Map.Size());
    if (Manager->OnFileInView) Manager->OnFileInView(CurrentName);
    try {
        if (HasFlag(Manager->RunFlags(), ofRegExpr)) {
            SearchRegExpr();
        } else {
            SearchPlain();
        }
    } catch (const ERegExpr& error) {
        const TSkipKind kind =
            error.ErrorCode == reeTooComplex ? TSkipKind::TooComplex : TSkipKind::ExpressionFailed;
        return {kind, error.Message()};
    } catch (const EMatchMemory&) {
        const int64_t megabytes = matchMemory_ ? matchMemory_->Limit() >> 20 : 0;
        return {TSkipKind::TooManyMatches, LangTextFmt(TextTooManyMatches, {megabytes})};
    }
    if (Map.FileView().Shrank())
        return {TSkipKind::ChangedWhileRead, LangText(TextChangedWhileRead)};
    return {};
}

// The file as the user knows it: its path, or a member's archive and name.
std::string TThreadMatch::ShownName() const {
    if (ArcIndex < 0) return MatchList->FileName;
    return archivePath_ + "!/" + MatchList->FileName;
}

// The facts GetFileInfo would give for the file in view: a link's target was opened,
// so they are the target's, and only the hidden bit depends on the name.
void TThreadMatch::TakeFileFacts() {
    const TMappedView& view = Map.FileView();
    const size_t slash = CurrentName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const bool hidden = nameStart < CurrentName.size() && CurrentName[nameStart] == '.';
    MatchList->Attributes = (hidden ? faHidden : 0) | (view.OwnerWritable() ? 0 : faReadOnly);
    MatchList->Size = view.FileSize();
    MatchList->LastWrite = FileTimeFromUnix(view.ModifiedSeconds(), view.ModifiedNanoseconds());
    MatchList->SearchStamp = {view.Id(), MatchList->Size, MatchList->LastWrite};
}

void TThreadMatch::SearchPlain() {
    MatchLength = static_cast<int64_t>(plain_.Length());
    LastPos = 0;
    ForgetPendingMatches();
    const char* text = Map.Data();
    const int64_t size = Map.Size();
    int64_t start = 0;
    for (int64_t found = plain_.Find(text, size, start); found >= 0;
         found = plain_.Find(text, size, start)) {
        LastPos = found + 1;
        PostProgress(size - start);
        if (Manager->Aborted) break;
        RecordMatch();
        start = LastPos + MatchLength - 1;  // just past the match: no overlaps
    }
    CommitMatches();
}

void TThreadMatch::SearchRegExpr() {
    ForgetPendingMatches();
    const int64_t size = Map.Size();
    if (size == 0) return;
    TRegExpr& expr = expr_;
    // The file's bytes are searched where they lie; once this file is done the engine
    // lets go of them, whichever way the search ends, so nothing reads a closed view.
    struct TLetGo {
        TRegExpr& expr;
        ~TLetGo() {
            try {
                expr.ExecText(std::string_view());
            } catch (const ERegExpr&) {
                // An empty text cannot fail a run; nothing may escape a destructor anyway.
            }
        }
    } letGo{expr};
    // The engine stops at the first zero byte: nothing after it is searched.
    for (bool found = expr.ExecTextInPlace(std::string_view(Map.Data(), static_cast<size_t>(size)));
         found; found = expr.ExecAgain()) {
        if (Manager->Aborted) break;
        LastPos = expr.GroupPos(0);
        MatchLength = expr.GroupLen(0);
        if (MatchLength > 0) RecordMatch();  // empty matches are not recorded
        PostProgress(size - LastPos - MatchLength + 1);
    }
    CommitMatches();
}

void TThreadMatch::RecordMatch() {
    if (!recordMatches_) {
        ++unrecorded_;
        return;
    }
    TFoundMatch match;
    const int count = Manager->SubExprCount();
    if (count > 0) {
        groups_.assign(static_cast<size_t>(count), TSubMatchRec{});
        TRegExpr& expr = expr_;
        for (int g = 1; g <= count; ++g) {
            const int64_t position = expr.GroupPos(g);
            if (position < 0) continue;  // took no part in the match: stays (-1, -1)
            groups_[static_cast<size_t>(g - 1)] = {position - LastPos, expr.GroupLen(g)};
        }
        match.SubMatches = groups_;
    }
    // Matches come in increasing order without overlapping, so the lines are counted
    // on from the end of the match before.
    match.Offset = LastPos - 1;
    match.Length = MatchLength;
    match.StartLine = lines_.LineOf(match.Offset);
    match.EndLine = lines_.LineOf(match.Offset + match.Length);
    MatchList->AddMatch(match);
}

void TThreadMatch::CommitMatches() {
    if (!recordMatches_) {
        MatchList->SetUnrecordedMatches(std::exchange(unrecorded_, 0));
        return;
    }
    MatchList->FinishMatches();
}

void TThreadMatch::ForgetPendingMatches() {
    MatchList->DropMatches();
    unrecorded_ = 0;
}

void TThreadMatch::PostProgress(int64_t remaining) {
    Manager->ReportRemaining(remaining);
}

}  // namespace kw
