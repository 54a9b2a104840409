// The result of one searched file: its matches with their lines and capture
// groups, the file's facts at search time, and what later happened to it
// (replaced, restored, failed). TMatchClassList is the job's owning list of them.
// Thread safety: a TMatchList is filled by the search worker and is complete before
// it joins the controller's list; afterwards only the replace worker and the restore
// (main thread) change its status fields. The controller guards the list itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/MappedText.h"
#include "engine/search/ObjectList.h"
#include "platform/DateTime.h"
#include "platform/FileSystem.h"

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

// Every position is 64-bit: a match may lie anywhere in a file of any size.
struct TMatchRec {
    int64_t Offset = 0;  // 0-based byte offset in the searched file
    int64_t Length = 0;
    int64_t StartLine = 0;   // line of the first byte
    int64_t EndLine = 0;     // line of the byte just after the match
    int64_t NewLength = -1;  // length written in its place by a replace; -1 while not replaced
    TSubMatches SubMatches;  // one record per capture group; empty for plain text
};

// A match record for [offset, offset + length) of `text`, its lines looked up there.
TMatchRec MakeMatchRec(const TMapBase& text, int64_t offset, int64_t length,
                       TSubMatches subMatches = {});

class TMatchList {
  public:
    TMatchList() = default;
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

    // Matches, in increasing Offset order.
    const std::vector<TMatchRec>& Items() const { return items_; }
    // Match records held (fewer than MatchCount once released).
    int HeldCount() const { return static_cast<int>(items_.size()); }
    // Matches found, also those whose records were released.
    int MatchCount() const { return static_cast<int>(items_.size()) + releasedCount_; }
    void AddMatch(TMatchRec match) { items_.push_back(std::move(match)); }
    void SetItems(std::vector<TMatchRec> items) {
        items_ = std::move(items);
        releasedCount_ = 0;
    }
    void DropMatches() { SetItems({}); }
    // `count` matches found without records (a job that keeps none).
    void SetUnrecordedMatches(int count) {
        items_.clear();
        releasedCount_ = count;
    }
    // A front end that has shown a file's matches lets their records go; the count
    // stays for the summary and the result log. GetMatch has nothing to give after it.
    void ReleaseMatchRecords() {
        releasedCount_ += static_cast<int>(items_.size());
        std::vector<TMatchRec>().swap(items_);
    }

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
    // Group g of match i: g 0 is the whole match (0, Length); a group the match
    // has no record for, or a bad i, is (-1, -1).
    TSubMatchRec GetSubMatch(int i, int g) const;
    // Distinct lines holding matches (a match spanning lines counts each of them).
    int64_t MatchedLines() const;

    TDateTime LastWriteDate() const;   // LastWrite as a local date-time
    std::string FileNamePart() const;  // the name after the last separator
    std::string FolderPart() const;    // up to and including the last separator

  private:
    std::vector<TMatchRec> items_;
    int releasedCount_ = 0;
};

// The job's results, one per file with matches, addressed by result index.
class TMatchClassList : public TObjectList<TMatchList> {
  public:
    int ReplacedCount() const;  // results with status rsReplaced
};

}  // namespace kw
