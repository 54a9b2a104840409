// The archive layer: finds an archive's kind from its contents and reads ZIP, RAR and
// ACE archives through one small interface (list members against a mask, extract one
// member, passwords, events). Member names are only reported, never used as paths.
// Thread safety: a TArcReader is used by one thread at a time (the workers hold
// the archive lock around every call); DetectArcType and MemberExtension may be called
// from any thread. Events run on the thread that called into the reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ArchiveError.h"

namespace kw {

// Why a reader refuses a member or a whole archive it recognised.
enum class TArcRefusal {
    EncryptedHeaders,  // the archive's headers are encrypted: nothing can be listed
    EncryptedRar,      // an encrypted RAR member (RAR4 data or RAR5 file encryption)
    SolidRar4,         // a RAR 2.9-4.x solid member after the first of its archive
    OldRarMethod,      // RAR 1.5 / 2.0 compression
};

// A recognised archive, or one of its members, that the readers cannot read.
// Kind is TArchiveErrorKind::Unsupported; Refusal names the reason.
class EArcRefused : public EArchiveError {
  public:
    EArcRefused(TArcRefusal refusal, const std::string& message)
        : EArchiveError(TArchiveErrorKind::Unsupported, message), Refusal(refusal) {}
    TArcRefusal Refusal;
};

// The archive's type number as the archive list keeps it (atZip ... in JobRecords.h),
// found from the contents: an archive inside a program is the "Exe" kind. 0 when the
// file is missing, unreadable or not a ZIP, RAR or ACE archive. Never throws.
int DetectArcType(const std::string& path);

// The six types the search accepts.
bool IsAcceptedArcType(int arcType);

// The extension (".txt") of a member name's last part ('/' and '\' both separate),
// or nothing when it has none or it holds a byte unfit for a file name.
std::optional<std::string> MemberExtension(const std::string& memberName);

// "*" and "*.*" take every name; other masks are TMask, letters compared without case.
// Throws EMaskException for a mask that does not compile.
class TMemberMask {
  public:
    explicit TMemberMask(const std::string& mask);
    bool Matches(const std::string& name) const;

  private:
    struct TCompiled;
    std::shared_ptr<const TCompiled> mask_;
};

struct TArcMember {
    std::string Name;   // as stored in the archive
    uint64_t Size = 0;  // unpacked bytes as the header says
    bool Encrypted = false;
    size_t Index = 0;  // its place in Members(): one archive may hold a name twice
};

// How each member is shown, in the members' order: its name, and for a name that an
// earlier member holds too, the name and its ordinal, "name (2)".
std::vector<std::string> MemberLabels(const std::vector<TArcMember>& members);

// What a reader tells its user while it lists; every handler may be empty.
struct TArcEvents {
    // A member needs a password. An empty answer (or nothing) gives up: no further
    // request is made for this archive and its encrypted members are not listed.
    std::function<std::optional<std::string>(const std::string& member)> OnGetPassword;
    // A volume the archive continues in is missing: its 1-based number in the set
    // and its file name. Members of the volumes before it are still listed.
    std::function<void(int volumeId, const std::string& volumeName)> OnMissingVolume;
    // A member (or, with an empty name, the rest of the archive) cannot be read.
    // A refusal of the same reason is reported once per archive.
    std::function<void(const std::string& member, const EArchiveError& error)> OnError;
    // A member that a listing's mask took but that it leaves out, with the reason: it is
    // refused, damaged, or no password opened it. Called for every such member, each
    // time it is listed.
    std::function<void(const TArcMember& member, const EArchiveError& why)> OnLeftOut;
};

using TArcSink = std::function<void(const char*, size_t)>;

// One open archive. Open with OpenArchive; list with List (per include mask) and
// extract members by their stored names.
class TArcReader {
  public:
    virtual ~TArcReader() = default;

    int ArcType() const { return arcType_; }
    const std::string& Path() const { return path_; }
    // Every file member (no folders, no links), in archive order. For a volume
    // set opened from a later volume this is empty: the first volume lists them.
    const std::vector<TArcMember>& Members() const { return members_; }

    // Passwords to try, in order, before a request is made; ZIP keeps the whole
    // list, the other kinds take the first that opens a member.
    void SetPasswords(std::vector<std::string> passwords) { passwords_ = std::move(passwords); }
    // The most bytes a member may hold for List to read it whole while it tries a
    // password: an encrypted member larger than this is left out as TooLarge.
    void SetSizeLimit(uint64_t maxBytes) { sizeLimit_ = maxBytes; }
    // Passwords that opened members, each once, in the order found.
    const std::vector<std::string>& FoundPasswords() const { return found_; }

    TArcEvents Events;

    // Calls onMember for each member whose name matches `mask`. An encrypted member
    // is listed only once a password opened it: read whole and its CRC checked.
    void List(const TMemberMask& mask, const std::function<void(const TArcMember&)>& onMember);

    // Writes the first member stored under exactly `name` (or the member at `index` in
    // Members()) to `sink`, using the passwords set (no request is made). Throws
    // EArchiveError; after an error the bytes already written are not the member's and
    // the caller discards them.
    void Extract(const std::string& name, const TArcSink& sink);
    void ExtractAt(size_t index, const TArcSink& sink);
    // Extract into the file at `path` (a temporary file we made), replacing its
    // contents; after an error the file is left empty and the error is raised (NotWritten
    // when the file would not take the bytes). A member
    // that would write more than `maxBytes` (by its header, or as it comes out) is
    // refused with a TooLarge error before the file holds more than that.
    void ExtractToFile(const std::string& name, const std::string& path,
                       uint64_t maxBytes = UINT64_MAX);
    void ExtractToFileAt(size_t index, const std::string& path, uint64_t maxBytes = UINT64_MAX);

  protected:
    TArcReader(std::string path, int arcType) : path_(std::move(path)), arcType_(arcType) {}

    // Reads member `index` with `password` (nothing: unencrypted or not known).
    // Must throw unless every byte came out and the member's check value matched.
    virtual void ReadMember(size_t index, const std::optional<std::string>& password,
                            const TArcSink& sink) = 0;
    // Throws when the member can never be read here (an EArcRefused); default none.
    virtual void CheckReadable(size_t /*index*/) {}

    void SetArcType(int arcType) { arcType_ = arcType; }
    void AddMember(TArcMember member) {
        member.Index = members_.size();
        members_.push_back(std::move(member));
    }
    void ReportError(const std::string& member, const EArchiveError& error);

  private:
    enum class TTest : uint8_t { Unknown, Opened, Failed };

    // Nothing when a password opens the member, else why none did.
    std::optional<EArchiveError> Unlock(size_t index);
    TTest TryPassword(size_t index, const std::string& password);
    void Found(const std::string& password);
    int IndexOf(const std::string& name) const;

    std::string path_;
    int arcType_ = 0;
    std::vector<TArcMember> members_;
    std::vector<TTest> tested_;
    std::vector<std::optional<EArchiveError>> failures_;  // why Unlock failed, per member
    std::vector<std::string> passwords_;
    std::vector<std::string> found_;
    std::vector<int> reported_;  // refusal reasons already reported
    bool cancelled_ = false;
    uint64_t sizeLimit_ = UINT64_MAX;
};

// Opens the archive at `path` with the reader of its kind (DetectArcType). Throws
// EArchiveError: NotAnArchive kind for a file that is no archive of a supported kind, an
// EArcRefused for one whose headers cannot be read, Io when it cannot be read.
// Faults found while listing (a missing volume, a damaged header) go to `events`
// and keep the members listed before them.
std::unique_ptr<TArcReader> OpenArchive(const std::string& path, const TArcEvents& events = {});

}  // namespace kw
