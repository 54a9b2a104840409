// The search worker: one queued file after the other, plain or expression search,
// match records with lines and groups, and the hand-over of each file with matches.

#include "engine/search/SearchWorker.h"

#include <filesystem>
#include <iterator>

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
      plain_(manager.PlainPattern(), SearchOptions) {
    manager.SetStatusFormats(LangText(TextFileFormat), LangText(TextMemberFormat));
}

void TThreadMatch::Execute() {
    while (!Terminated()) {
        const TZipFileRec entry = Manager->PopFile();
        if (entry.FileName.empty() || Manager->Aborted) break;
        SearchFile(entry);
    }
    MatchList.reset();
}

void TThreadMatch::SearchFile(const TZipFileRec& entry) {
    if (!MatchList) MatchList = std::make_unique<TMatchList>();
    CurrentName = entry.FileName;
    ArcIndex = entry.ArcIndex;
    MatchList->ArcIndex = ArcIndex;
    // A plain file's facts come from the descriptor it is read through (TakeFileFacts),
    // not from another look-up by name.
    MatchList->FileName = CurrentName;
    std::string memberCopy;
    archivePath_.clear();
    if (ArcIndex >= 0) {
        memberCopy = Manager->ExtractMember(entry);
        if (memberCopy.empty()) return;  // no unpacker for it: the member is skipped
        archivePath_ = Manager->ArchiveNameOf(ArcIndex);
        CurrentName = memberCopy;
        MatchList->ReadFileInfo(CurrentName);
    }
    bool handedOver = false;
    try {
        try {
            Map.Open(CurrentName);
            if (ArcIndex < 0) TakeFileFacts();
        } catch (const EMapFileError&) {
            Map.Close();  // Unreadable() says why, unless the file is just empty
        }
        if (ArcIndex < 0 && !IsFirstVisit()) {
            Map.Close();
            return;  // reached before by another path (a link, a repeated folder)
        }
        std::string notSearched = Map.Unreadable();
        if (notSearched.empty()) notSearched = SearchInView();
        if (!notSearched.empty()) {
            PendingItems.clear();
            MatchList->DropMatches();
            // An aborted job ends here anyway; only a real failure is worth a report.
            if (!Manager->Aborted) Manager->ReportSkipped(ShownName(), std::move(notSearched));
        } else {
            Manager->CountFileSearched();
            if (MatchList->MatchCount() > 0) {
                HandOver(memberCopy);
                handedOver = true;
            }
        }
    } catch (...) {
        Map.Close();
        PendingItems.clear();
        MatchList.reset();
        if (!memberCopy.empty()) TryDeleteFile(memberCopy);
        throw;
    }
    Map.Close();
    if (!handedOver && !memberCopy.empty()) TryDeleteFile(memberCopy);
}

// Searches the bytes in view; returns why its matches cannot be trusted (an expression
// too complex for this text, an abort inside one long match, a file shortened while
// searched, whose end then read as zeros), or an empty text.
std::string TThreadMatch::SearchInView() {
    lines_.Reset(Map.Data(), Map.Size());
    Manager->ReportProgress(MatchList->FileName, archivePath_, Map.Size());
    try {
        if (HasFlag(Manager->RunFlags(), ofRegExpr)) {
            SearchRegExpr();
        } else {
            SearchPlain();
        }
    } catch (const ERegExpr& error) {
        return error.Message();
    }
    if (Map.FileView().Shrank()) return LangText(TextChangedWhileRead);
    return {};
}

// The file as the user knows it: its path, or a member's archive and name.
std::string TThreadMatch::ShownName() const {
    if (ArcIndex < 0) return MatchList->FileName;
    return archivePath_ + "!/" + MatchList->FileName;
}

bool TThreadMatch::IsFirstVisit() {
    const TFileId& id = Map.FileView().Id();
    const bool firstById = id == TFileId{} || Manager->FirstVisit(TThreadManager::TVisit::File, id);
    if (Manager->JobKind != JobKind::NewReplace) return firstById;
    // A file this job has replaced already has a new identity; through a link or a
    // repeated folder it is still the same resolved path.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(CurrentName, error);
    const bool firstByPath = error || Manager->FirstVisitOfPath(resolved.string());
    return firstById && firstByPath;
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
}

void TThreadMatch::SearchPlain() {
    MatchLength = static_cast<int64_t>(plain_.Length());
    LastPos = 0;
    PendingItems.clear();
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
    PendingItems.clear();
    const int64_t size = Map.Size();
    if (size == 0) return;
    TRegExpr& expr = Manager->Expr();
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
    TSubMatches groups;
    const int count = Manager->SubExprCount();
    if (count > 0) {
        groups = TMatchList::NewSubMatches(count);
        TRegExpr& expr = Manager->Expr();
        for (int g = 1; g <= count; ++g) {
            const int64_t position = expr.GroupPos(g);
            if (position < 0) continue;  // took no part in the match: stays (-1, -1)
            groups[static_cast<size_t>(g - 1)] = {position - LastPos, expr.GroupLen(g)};
        }
    }
    // Matches come in increasing order without overlapping, so the lines are counted
    // on from the end of the match before.
    TMatchRec match;
    match.Offset = LastPos - 1;
    match.Length = MatchLength;
    match.StartLine = lines_.LineOf(match.Offset);
    match.EndLine = lines_.LineOf(match.Offset + match.Length);
    match.SubMatches = std::move(groups);
    // The records grow geometrically; a file with a million matches costs no more
    // than a million appends.
    PendingItems.push_back(std::move(match));
}

void TThreadMatch::CommitMatches() {
    if (PendingItems.empty()) return;
    // The list gets a copy of exactly its size; the pending records keep their room
    // for the next file, so a walk over many files does not grow a vector for each.
    MatchList->SetItems(std::vector<TMatchRec>(std::make_move_iterator(PendingItems.begin()),
                                               std::make_move_iterator(PendingItems.end())));
    PendingItems.clear();
    if (PendingItems.capacity() > KeptPendingItems) PendingItems = {};
}

void TThreadMatch::HandOver(const std::string& memberCopy) {
    const int index = Manager->AddResult(std::move(MatchList));
    // The list is in the results before the window hears of it.
    Manager->Port().Post(TMessage{WM_FILE_FOUND, index, memberCopy.empty() ? 0 : 1, memberCopy});
    if (memberCopy.empty() && Manager->JobKind != JobKind::Search) {
        Manager->Port().Synchronize([this] { Manager->StartReplaceWorker(); });
    }
}

void TThreadMatch::PostProgress(int64_t remaining) {
    Manager->ReportRemaining(remaining);
}

}  // namespace kw
