// Extracting archive members for the search worker: each member goes into a new "~KW"
// temporary file named with the member's extension. A member's stored name is only
// compared with the names the archive lists; it never becomes a path we write.
// Thread safety: one caller at a time; the controller calls Extract holding the archive lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"
#include "engine/job/JobRecords.h"

namespace kw {

// A new empty "~KW" temporary file, carrying the member name's extension when it has
// a usable one. Throws EFileError when the temporary folder cannot be written.
std::string MakeMemberTempFile(const std::string& memberName);

// The search worker's unpacker: keeps the last archive open between members.
class TMemberUnpacker {
  public:
    // Extracts `member` of the archive at `arcIndex` into a new temporary file and
    // returns its path; "" when no temporary file could be made. A member that cannot
    // be extracted (damaged, no password opens it, the archive vanished) leaves the file
    // empty, and it is searched as such. `passwords` is the job's list: a ZIP archive
    // tries all of them, the other kinds only the one at the record's PasswordIndex.
    std::string Extract(const TArcRec& archive, int arcIndex, const std::string& member,
                        const std::vector<std::string>& passwords);
    // Closes the open archive (a new job numbers its archives anew).
    void Forget();

  private:
    TArcReader* Open(const TArcRec& archive, int arcIndex);

    std::unique_ptr<TArcReader> reader_;
    int openIndex_ = -1;
    std::string openPath_;
};

}  // namespace kw
