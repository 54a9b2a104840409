// Extracting archive members for the search worker: each member goes into a new "~KW"
// temporary file named with the member's extension. A member's stored name is only
// compared with the names the archive lists; it never becomes a path we write.
// Thread safety: one caller at a time; the controller calls Extract holding the archive lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"
#include "engine/job/JobRecords.h"
#include "engine/job/SkipKind.h"

namespace kw {

// A new empty "~KW" temporary file, carrying the member name's extension when it has
// a usable one. Throws EFileError when the temporary folder cannot be written.
std::string MakeMemberTempFile(const std::string& memberName);

// What extracting one member came to: its temporary copy, or why there is none (the
// kind, and a language text).
struct TMemberCopy {
    std::string Path;
    TSkipKind Kind = TSkipKind::None;
    std::string Reason;
};

// Why a member could not be extracted: the kind, and the words of the language file;
// `maxBytes` is the bound the extraction was given.
TSkipKind MemberFailureKind(const EArchiveError& error);
std::string MemberFailureText(const EArchiveError& error, uint64_t maxBytes);

// The search worker's unpacker: keeps the last archive open between members.
class TMemberUnpacker {
  public:
    // Extracts the member `entry` names (its archive by ArcIndex, the member by its place,
    // or by its name when it has none) into a new temporary file. When it cannot (the
    // temporary folder refuses the file or runs full, the member is damaged, larger
    // than `maxBytes`, needs a password none of the job's opens, the archive changed or
    // vanished) no file is left and the reason says why. `passwords` is the job's list:
    // a ZIP archive tries all of them, the other kinds only the one at the record's
    // PasswordIndex.
    TMemberCopy Extract(const TArcRec& archive, const TZipFileRec& entry,
                        const std::vector<std::string>& passwords, uint64_t maxBytes = UINT64_MAX);
    // Closes the open archive (a new job numbers its archives anew).
    void Forget();

  private:
    TArcReader* Open(const TArcRec& archive, int arcIndex);
    // The member's place in the open archive; throws when it no longer holds the member
    // that was listed there.
    size_t Locate(const TZipFileRec& entry);
    void SetPasswords(const TArcRec& archive, const std::vector<std::string>& passwords);

    std::unique_ptr<TArcReader> reader_;
    std::vector<std::string> labels_;  // of the open archive's members
    int openIndex_ = -1;
    std::string openPath_;
};

}  // namespace kw
