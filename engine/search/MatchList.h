// The result of one searched file: its matches with their lines and capture
// groups, the file's facts at search time, and what later happened to it
// (replaced, restored, failed). TMatchClassList is the job's owning list of them.
// Thread safety: a TMatchList is filled by the search worker and is complete before
// it joins the controller's list; afterwards only the replace worker and the restore
// (main thread) change its status fields. The controller guards the list itself.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/search/MappedText.h"
#include "engine/search/MatchMemory.h"
#include "engine/search/ObjectList.h"
#include "engine/search/RecordStore.h"
#include "platform/DateTime.h"
#include "platform/FileSystem.h"
#include "platform/KwException.h"

namespace kw {

// Result status codes; status words sent to the main window carry them in their
// low 16 bits.
enum TResultStatus : uint8_t {
    rsFound = 0,          // found, not replaced
    rsReplaced = 1,       // at least one occurrence written
    rsRestored = 2,       // restored from its backup
    rsRestoreFailed = 3,  // the restore raised; ErrorText holds why
    rsNotReplaced = 4,    // the replace made no change; its backup was removed
    rsReadOnly = 5,       // read-only file skipped
    rsBackupFailed = 6,   // no backup could be made and the user gave up on the file
    rsBackupMissing = 7,  // the backup copy no longer exists
    rsFileChanged = 8,    // the file vanished or was written since it was replaced
    rsReplaceError = 9,   // the replace raised; ErrorText holds why
};

// Capture group g of a match is record g-1. Start counts from the match's first
// byte; a group that took no part in the match is (-1, -1).
struct TSubMatchRec {
    int64_t Start = -1;
    int64_t Length = -1;
    friend bool operator==(const TSubMatchRec&, const TSubMatchRec&) = default;
};
using TSubMatches = std::vector<TSubMatchRec>;
using TSubMatchSpan = std::span<const TSubMatchRec>;

// One match as a list holds it. Every position is 64-bit: a match may lie anywhere in a
// file of any size. A file may hold tens of millions of matches, so the record is kept
// small: its lines are stored as steps from the match before (the list gives them whole,
// TMatchList::StartLine and EndLine) and its capture groups in the list's pool.
struct TMatchRec {
    int64_t Offset = 0;  // 0-based byte offset in the searched file
    int64_t Length = 0;
    int64_t NewLength = -1;  // length written in its place by a replace; -1 while not replaced
    uint32_t LineStep = 0;   // StartLine less the EndLine of the match before (line 0 first)
    uint32_t LineSpan = 0;   // EndLine less StartLine
};
static_assert(sizeof(TMatchRec) <= 32, "a file's matches are held by the million");

// A match with its lines and groups, as the front ends read it and as it is added.
struct TFoundMatch {
    int64_t Offset = 0;
    int64_t Length = 0;
    int64_t StartLine = 0;  // line of the first byte
    int64_t EndLine = 0;    // line of the byte just after the match
    int64_t NewLength = -1;
    TSubMatchSpan SubMatches;  // one record per capture group; empty for plain text
};

// A match for [offset, offset + length) of `text`, its lines looked up there; `groups`
// must outlive the result.
TFoundMatch MakeMatchRec(const TMapBase& text, int64_t offset, int64_t length,
                         TSubMatchSpan groups = {});

// Raised by TMatchList::AddMatch when the job's match memory (TMatchMemory) cannot
// take another block of records; the list keeps the matches added before.
class EMatchMemory : public Exception {
  public:
    using Exception::Exception;
};

class TMatchList {
  public:
    TMatchList() = default;
    ~TMatchList();  // gives its records' bytes back to the job's match memory
    TMatchList(const TMatchList&) = delete;
    TMatchList& operator=(const TMatchList&) = delete;

    // File facts; read at search time and again when a replaced file's backup is recorded.
    // Full path, or how an archive member is shown: its name in its archive, with its
    // ordinal when an earlier member holds the same name ("name (2)").
    std::string FileName;
    int32_t Attributes = 0;
    TFileTime LastWrite = 0;
    uint64_t Size = 0;
    // The plain file as the search read it (identity, size and time, from the descriptor
    // it was read through; empty for an archive member). Unlike Size and LastWrite it
    // keeps what the matches' offsets belong to: a replace leaves a file alone whose
    // stamp differs from it. A restore sets it to the restored file.
    TFileStamp SearchStamp;

    // What happened after the search.
    bool HasBackup = false;
    uint8_t Status = rsFound;
    int32_t AppliedTemplate = 0;  // the controller's TemplateIndex when the file was replaced
    std::string ErrorText;        // behind rsRestoreFailed and rsReplaceError
    std::string BackupName;       // empty for none
    TFileTime BackupTime = 0;     // last-write time of the backup when it was made
    int32_t ArcIndex = -1;        // the archive in the job's list; -1 for a plain file
    int32_t MemberIndex = -1;     // a member's place in its archive; -1 when not known

    // Matches, in increasing Offset order. AddMatch raises EMatchMemory when the job's
    // match memory refuses more; a match's groups past the list's first match's count
    // raise std::invalid_argument, fewer are filled up with unset ones.
    void AddMatch(const TFoundMatch& match);
    // Gives back the room after the last record once the list is complete.
    void FinishMatches();
    // Match records held (fewer than MatchCount once released).
    int HeldCount() const { return static_cast<int>(items_.Size()); }
    // Matches found, also those whose records were released.
    int MatchCount() const { return HeldCount() + releasedCount_; }
    void DropMatches() {
        ClearRecords();
        releasedCount_ = 0;
    }
    // `count` matches found without records (a job that keeps none).
    void SetUnrecordedMatches(int count) {
        ClearRecords();
        releasedCount_ = count;
    }
    // A front end that has shown a file's matches lets their records go; the count
    // stays for the summary and the result log. GetMatch has nothing to give after it.
    void ReleaseMatchRecords() {
        releasedCount_ += HeldCount();
        ClearRecords();
    }
    // The job's account of match memory, charged for every block of records this list
    // makes; none charges nothing. Set while the list holds no records.
    void SetMatchMemory(std::shared_ptr<TMatchMemory> memory) { memory_ = std::move(memory); }
    // Bytes of the records, groups and lines held.
    int64_t HeldBytes() const;

    // Sets FileName and, for a plain file (ArcIndex -1, so set that first), reads
    // its facts; a name equal to the current one changes nothing.
    void SetFileName(const std::string& name);
    // Attributes, Size and LastWrite from the file system; unchanged when not found.
    void ReadFileInfo(const std::string& path);
    // BackupName := path, and BackupTime from the backup file when it exists.
    void SetBackup(const std::string& path);
    // Whether the file may be restored from its backup: false for an archive member;
    // false with rsFileChanged when the file vanished or was written since; false
    // with rsBackupMissing when the backup is gone; otherwise whether the backup
    // is unchanged.
    bool CanRestore();

    // n capture-group records, all unset.
    static TSubMatches NewSubMatches(int n);
    // None (nullptr) for i outside the records held (0..MatchCount()-1 until released).
    const TMatchRec* GetMatch(int i) const;
    TMatchRec* GetMatch(int i);
    // Lines of match i, which must be held: in O(1) for the matches read in order
    // (Matches), in a few hundred steps at most otherwise.
    int64_t StartLine(int i) const;
    int64_t EndLine(int i) const;
    // The groups of match i; empty for plain text or a bad i.
    TSubMatchSpan SubMatches(int i) const;
    // Match i whole; i must be held.
    TFoundMatch Match(int i) const;
    // Group g of match i: g 0 is the whole match (0, Length); a group the match
    // has no record for, or a bad i, is (-1, -1).
    TSubMatchRec GetSubMatch(int i, int g) const;
    // Distinct lines holding matches (a match spanning lines counts each of them).
    int64_t MatchedLines() const;

    // The held matches whole, in order: for (const TFoundMatch& m : list.Matches()).
    class TMatchRange;
    TMatchRange Matches() const;

    TDateTime LastWriteDate() const;   // LastWrite as a local date-time
    std::string FileNamePart() const;  // the name after the last separator
    std::string FolderPart() const;    // up to and including the last separator

  private:
    friend class TMatchRange;
    // Lines of a match whose steps do not fit its record, found by match index.
    struct TWideLines {
        int64_t Index;
        int64_t StartLine;
        int64_t EndLine;
    };
    static constexpr uint32_t WideStep = UINT32_MAX;  // the lines are in wideLines_
    static constexpr int LineMarkEvery = 256;         // a StartLine kept whole this often

    int64_t StartAfter(int i, int64_t endBefore) const;  // StartLine(i) given EndLine(i-1)
    int64_t EndFrom(int i, int64_t start) const;         // EndLine(i) given StartLine(i)
    const TWideLines& WideLinesOf(int i) const;          // match i, whose steps are WideStep
    // Takes `bytes` more from the job's match memory, or raises EMatchMemory.
    void Charge(size_t bytes);
    void ClearRecords();  // the records go, their bytes back to the job's match memory

    TRecordStore<TMatchRec> items_;
    TRecordStore<TSubMatchRec> groups_{0};  // the groups of match i are record i
    std::vector<TWideLines> wideLines_;
    std::vector<int64_t> lineMarks_;  // StartLine of matches 0, LineMarkEvery, ...
    int64_t lastEndLine_ = 0;
    int releasedCount_ = 0;
    std::shared_ptr<TMatchMemory> memory_;
    int64_t charged_ = 0;  // bytes taken from memory_
};

// Reads the held matches in order, their lines carried from one to the next.
class TMatchList::TMatchRange {
  public:
    class TIterator {
      public:
        using value_type = TFoundMatch;
        using difference_type = std::ptrdiff_t;
        TIterator() = default;
        TIterator(const TMatchList* list, int i) : list_(list), i_(i) { Load(0); }
        const TFoundMatch& operator*() const { return match_; }
        const TFoundMatch* operator->() const { return &match_; }
        TIterator& operator++() {
            ++i_;
            Load(match_.EndLine);
            return *this;
        }
        TIterator operator++(int) {
            TIterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const TIterator& a, const TIterator& b) { return a.i_ == b.i_; }

      private:
        void Load(int64_t endBefore);
        const TMatchList* list_ = nullptr;
        int i_ = 0;
        TFoundMatch match_;
    };
    explicit TMatchRange(const TMatchList& list) : list_(list) {}
    TIterator begin() const { return TIterator(&list_, 0); }
    TIterator end() const { return TIterator(&list_, list_.HeldCount()); }
    size_t size() const { return static_cast<size_t>(list_.HeldCount()); }

  private:
    const TMatchList& list_;
};

inline TMatchList::TMatchRange TMatchList::Matches() const {
    return TMatchRange(*this);
}

// The job's results, one per file with matches, addressed by result index.
class TMatchClassList : public TObjectList<TMatchList> {
  public:
    int ReplacedCount() const;  // results with status rsReplaced
};

}  // namespace kw
