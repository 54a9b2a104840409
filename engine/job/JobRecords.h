// The small records of a job: a queued file (TZipFileRec) and its queue-line form,
// the job's archives (TArcRec in the owning TArcList) and the archive file patterns.
// A found file waiting for its row is the results pane's (TResultsPane::TFindFile).
// Thread safety: none of these lock; the controller guards its queue with its queue lock
// and its archive list with its archive lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace kw {

// Bit i of Options.ArchiveKinds selects ArchivePatterns[i].
inline constexpr std::array<const char*, 3> ArchivePatterns = {"*.ZIP", "*.RAR", "*.ACE"};

struct TZipFileRec {
    // A plain file's full path, or how a member is shown: its name in its archive, with
    // its ordinal when an earlier member holds the same name (MemberLabels).
    std::string FileName;
    int32_t ArcIndex = -1;     // index in the job's TArcList; -1 for a plain file
    int32_t MemberIndex = -1;  // a member's place in its archive; -1 to go by its name

    // "name=index", or "name=index:member" for a member addressed by its place; the
    // numbers follow the last "=", so names may hold "=".
    std::string ToQueueLine() const;
    // Nothing when the line has no "=" or the text after the last one is not a
    // decimal 32-bit integer, optionally followed by ":" and a second one of at least 0.
    static std::optional<TZipFileRec> FromQueueLine(std::string_view line);
};

// Archive types as the archive checker numbers them; atNA until examined.
enum : uint8_t {
    atNA = 0,
    atAce = 4,
    atAceExe = 5,
    atRar = 24,
    atRarExe = 25,
    atZip = 28,
    atZipExe = 29,
};

struct TArcRec {
    std::string FileName;
    // The archive file's identity when it was listed: a link or a second name leading to
    // it is the same archive (empty when it could not be read).
    TFileId Id;
    uint8_t ArcType = atNA;
    int32_t PasswordIndex = -1;  // into the job's password list; -1 for none
};

// Owns its records, addressed by index; deleting one shifts the indices behind it.
// An index outside the list gives nullptr (or false), never an exception.
class TArcList {
  public:
    int Add(std::string fileName);  // returns the new record's index
    TArcRec* Items(int index);
    const TArcRec* Items(int index) const;
    bool Delete(int index);
    void Clear() { records_.clear(); }
    int Count() const { return static_cast<int>(records_.size()); }

  private:
    std::vector<std::unique_ptr<TArcRec>> records_;
};

}  // namespace kw
