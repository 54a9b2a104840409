// The archive worker's loop: the next unexamined archive, its kind, its members under
// each include mask, the passwords that opened them, and its errors.

#include "engine/archive/ArchiveWorker.h"

#include <algorithm>

#include "engine/archive/MemberExtract.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"

namespace kw {

namespace {

bool IsZipFamily(int arcType) {
    return arcType == atZip || arcType == atZipExe;
}

bool IsHeaderDamage(const EArchiveError& error) {
    return error.Kind == TArchiveErrorKind::BadHeader || error.Kind == TArchiveErrorKind::Truncated;
}

std::string NamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Index of `password` in `list`, appended when it is not there yet.
int IndexOrAppend(std::vector<std::string>& list, const std::string& password) {
    auto at = std::find(list.begin(), list.end(), password);
    if (at != list.end()) return static_cast<int>(at - list.begin());
    list.push_back(password);
    return static_cast<int>(list.size()) - 1;
}

}  // namespace

TThreadZIP::TThreadZIP(TThreadManager& manager) : TKWThread(manager) {}

void TThreadZIP::Execute() {
    while (!Manager->Aborted && !Terminated()) {
        if (!NextArchive()) break;
        bool removed = false;
        try {
            removed = ExamineArchive();
        } catch (...) {
            // An error ends this archive's pass only. Every pass leaves its record
            // examined or removed, so no archive is examined twice.
            removed = RemoveUnexamined();
        }
        Members.clear();
        if (!removed) ++ArcPos;
    }
}

// From ArcPos on, the first archive nobody has examined yet.
bool TThreadZIP::NextArchive() {
    return Manager->WithArchives([this](const TArcList& archives, const auto&) {
        for (int i = std::max(ArcPos, 0); i < archives.Count(); ++i) {
            if (archives.Items(i)->ArcType == atNA) {
                ArcPos = i;
                archivePath_ = archives.Items(i)->FileName;
                return true;
            }
        }
        ArcPos = -1;
        return false;
    });
}

bool TThreadZIP::ExamineArchive() {
    Password.clear();
    ArchiveError.clear();
    shownError_.clear();
    Members.clear();
    queued_.clear();
    labels_.clear();
    archiveSkipped_ = false;
    const int detected = DetectArcType(archivePath_);
    Recognized = detected != atNA;
    std::unique_ptr<TArcReader> checker;
    if (Recognized && IsAcceptedArcType(detected)) checker = OpenChecker();
    // The record's type is what marks it examined, so a reader must give one we accept.
    if (checker && !IsAcceptedArcType(checker->ArcType())) checker.reset();
    if (!checker) {
        if (ArchiveError.empty()) ArchiveError = LangText(TextNotAnArchive);
        ReportArchiveError();
        // A file that only bears an archive's name was searched as the file it is; one
        // whose contents are of a kind we read but cannot be opened hides its members.
        if (Recognized) SkipArchive(ArchiveError);
        return RemoveArchive();
    }
    ListMembers(*checker);
    if (!Members.empty()) {
        KeepPasswords(*checker);
        QueueMembers();
        return false;
    }
    if (!ArchiveError.empty()) {
        ReportArchiveError();
        return RemoveArchive();
    }
    return false;
}

// The listing runs on this worker's own reader, outside the archive lock: its events ask
// the main thread, which may itself be waiting for that lock.
std::unique_ptr<TArcReader> TThreadZIP::OpenChecker() {
    try {
        return OpenArchive(archivePath_, CheckerEvents());
    } catch (const EArchiveError& error) {
        SetOpenError(error);
    }
    return nullptr;
}

void TThreadZIP::ListMembers(TArcReader& checker) {
    Manager->WithArchives([&](TArcList& archives, const std::vector<std::string>& passwords) {
        if (TArcRec* record = archives.Items(ArcPos)) {
            record->ArcType = static_cast<uint8_t>(checker.ArcType());
        }
        // The passwords the job has met so far are tried before the user is asked.
        checker.SetPasswords(passwords);
        checker.SetSizeLimit(Manager->RunMemberLimit());
    });
    Cancelled = false;
    labels_ = MemberLabels(checker.Members());
    queued_.assign(labels_.size(), false);
    // A password request answered with nothing ends the archive after the mask being
    // listed; what the other masks would have taken is not searched, and the archive
    // says so.
    const std::vector<std::string>& masks = Manager->IncludeMasks();
    for (size_t i = 0; i < masks.size(); ++i) {
        const std::string& mask = masks[i];
        if (Manager->Aborted) break;
        checker.List(TMemberMask(mask), [this](const TArcMember& member) {
            // A member that several masks list is queued once.
            if (member.Index >= queued_.size() || queued_[member.Index]) return;
            queued_[member.Index] = true;
            TZipFileRec entry{labels_[member.Index], ArcPos, static_cast<int32_t>(member.Index)};
            Members.push_back(entry.ToQueueLine());
        });
        if (Cancelled) {
            if (i + 1 < masks.size()) SkipArchive(LangText(TextListingCancelled));
            break;
        }
    }
}

// Only passwords that opened a member are kept; a wrong answer is forgotten.
void TThreadZIP::KeepPasswords(const TArcReader& checker) {
    Manager->WithArchives([&](TArcList& archives, std::vector<std::string>& passwords) {
        TArcRec* record = archives.Items(ArcPos);
        const std::vector<std::string>& found = checker.FoundPasswords();
        if (IsZipFamily(checker.ArcType())) {
            for (const std::string& password : found) IndexOrAppend(passwords, password);
        } else if (record != nullptr) {
            record->PasswordIndex = found.empty() ? -1 : IndexOrAppend(passwords, found.front());
        }
    });
}

void TThreadZIP::QueueMembers() {
    TThreadManager* manager = Manager;
    std::vector<std::string>& lines = Members;
    manager->Port().Synchronize([manager, &lines] { manager->AddFiles(std::move(lines)); });
    Members.clear();
}

// The records behind it move down by one; none of their members is queued yet,
// because archives are examined in index order.
bool TThreadZIP::RemoveArchive() {
    return Manager->WithArchives(
        [this](TArcList& archives, const auto&) { return archives.Delete(ArcPos); });
}

bool TThreadZIP::RemoveUnexamined() {
    return Manager->WithArchives([this](TArcList& archives, const auto&) {
        const TArcRec* record = archives.Items(ArcPos);
        return record != nullptr && record->ArcType == atNA && archives.Delete(ArcPos);
    });
}

// ---- The checker's events (this worker's thread, inside ListMembers)

TArcEvents TThreadZIP::CheckerEvents() {
    TArcEvents events;
    events.OnGetPassword = [this](const std::string& member) { return OnGetPassword(member); };
    events.OnMissingVolume = [this](int volumeId, const std::string& volumeName) {
        OnMissingVolume(volumeId, volumeName);
    };
    events.OnError = [this](const std::string& member, const EArchiveError& error) {
        OnError(member, error);
    };
    events.OnLeftOut = [this](const TArcMember& member, const EArchiveError& why) {
        OnLeftOut(member, why);
    };
    return events;
}

std::optional<std::string> TThreadZIP::OnGetPassword(const std::string& member) {
    AskedMember = member;
    Password.clear();
    if (Manager->Aborted) {
        // Nobody is asked once the user has stopped the job.
        Cancelled = true;
        return Password;
    }
    TThreadManager* manager = Manager;
    std::string answer;
    manager->Port().Synchronize(
        [manager, this, &answer] { answer = manager->AskPassword(AskedMember, archivePath_); });
    Password = std::move(answer);
    Cancelled = Password.empty();
    return Password;
}

void TThreadZIP::OnMissingVolume(int volumeId, const std::string& volumeName) {
    ArchiveError = LangTextFmt(TextMissingVolume, {int64_t{volumeId}, archivePath_, volumeName});
    ReportArchiveError();
    SkipArchive(ArchiveError);
}

void TThreadZIP::OnError(const std::string& member, const EArchiveError& error) {
    if (member.empty() && IsHeaderDamage(error)) {
        ArchiveError = LangTextFmt(TextDamagedHeader, {archivePath_});
    } else {
        const std::string file = member.empty() ? NamePart(archivePath_) : member;
        ArchiveError =
            LangTextFmt(TextArchiveError, {file, archivePath_, int64_t{1}, error.Message()});
    }
    ReportArchiveError();
    // A member's own fault reaches OnLeftOut; without a member the rest of the archive
    // cannot be listed.
    if (member.empty()) SkipArchive(ArchiveError);
}

// Asked, refused or damaged: a member the listing leaves out is named once, with the
// first reason it gave.
void TThreadZIP::OnLeftOut(const TArcMember& member, const EArchiveError& why) {
    if (Manager->Aborted || member.Index >= queued_.size() || queued_[member.Index]) return;
    queued_[member.Index] = true;
    Manager->ReportSkipped(archivePath_ + "!/" + labels_[member.Index], MemberFailureKind(why),
                           MemberFailureText(why, Manager->RunMemberLimit()));
}

void TThreadZIP::SkipArchive(const std::string& reason) {
    if (Manager->Aborted || archiveSkipped_) return;
    archiveSkipped_ = true;
    Manager->ReportSkipped(archivePath_, TSkipKind::ArchiveNotListed, reason);
}

// An archive of an accepted kind that cannot be opened at all.
void TThreadZIP::SetOpenError(const EArchiveError& error) {
    if (error.Kind == TArchiveErrorKind::NotAnArchive || error.Kind == TArchiveErrorKind::Io) {
        ArchiveError = LangText(TextNotAnArchive);
    } else if (IsHeaderDamage(error)) {
        ArchiveError = LangTextFmt(TextDamagedHeader, {archivePath_});
    } else {
        ArchiveError = LangTextFmt(
            TextArchiveError, {NamePart(archivePath_), archivePath_, int64_t{1}, error.Message()});
    }
}

// An error an event has shown already is not shown a second time for the archive.
void TThreadZIP::ReportArchiveError() {
    if (ArchiveError == shownError_) return;
    shownError_ = ArchiveError;
    TThreadManager* manager = Manager;
    const std::string text = ArchiveError;
    manager->Port().Synchronize([manager, &text] { manager->ReportArchiveError(text); });
}

}  // namespace kw
