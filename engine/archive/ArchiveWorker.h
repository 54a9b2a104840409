// The archive worker: examines each archive the enumeration workers found, once and
// in index order; lists its members against the job's include masks, asks the user
// for passwords, reports archive errors, and queues the members for the search worker.
// Thread safety: Execute runs on the worker's own thread. It reads and changes the
// archive list and the password list only while holding the archive lock, and it reaches
// the main thread (AddFiles, the password question, the error box) through the port's
// Synchronize, never while holding a lock: the main thread takes the archive lock itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"
#include "engine/job/JobController.h"

namespace kw {

class TThreadZIP : public TKWThread {
  public:
    explicit TThreadZIP(TThreadManager& manager);

  protected:
    void Execute() override;

  private:
    bool NextArchive();
    // One pass over the archive at ArcPos; returns whether its record was removed.
    bool ExamineArchive();
    std::unique_ptr<TArcReader> OpenChecker();
    void ListMembers(TArcReader& checker);
    void KeepPasswords(const TArcReader& checker);
    void QueueMembers();
    bool RemoveArchive();
    bool RemoveUnexamined();

    TArcEvents CheckerEvents();
    std::optional<std::string> OnGetPassword(const std::string& member);
    void OnMissingVolume(int volumeId, const std::string& volumeName);
    void OnError(const std::string& member, const EArchiveError& error);
    void OnLeftOut(const TArcMember& member, const EArchiveError& why);
    // The archive as a skipped file: what follows a damage or a missing volume, or all
    // of it, is not searched. Once per archive, with the first reason.
    void SkipArchive(const std::string& reason);
    void SetOpenError(const EArchiveError& error);
    void ReportArchiveError();

    std::vector<std::string> Members;  // "member=ArcPos:index" queue lines of the current archive
    std::vector<bool> queued_;         // per member of the current archive: queued or skipped
    std::vector<std::string> labels_;  // how each member of the current archive is shown
    std::string Password;              // the user's last answer for the current archive
    std::string ArchiveError;          // the last error text of the current archive
    int ArcPos = 0;                    // index of the archive examined; -1 when none is left
    std::string AskedMember;
    bool Cancelled = false;   // a password request was answered with nothing
    bool Recognized = false;  // the archive is of a kind we know
    std::string archivePath_;
    std::string shownError_;  // the archive's error text last shown
    bool archiveSkipped_ = false;
};

}  // namespace kw
