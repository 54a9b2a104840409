// The ZIP and RAR reader over libarchive: volume sets found through the RAR headers,
// members read whole through libarchive's own checks (CRC, BLAKE2, the AES
// authentication code), one passphrase per attempt.
#include "engine/archive/LibarchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/archive/RarHeaders.h"
#include "engine/job/JobRecords.h"

namespace kw {

namespace {

[[noreturn]] void Fail(TArchiveErrorKind kind, const std::string& message) {
    throw EArchiveError(kind, message);
}

// libarchive turns RAR and ZIP Unicode names into the thread's character set; with
// the "C" locale those names are lost. This switches the calling thread to UTF-8
// while it is inside libarchive, leaving the process locale alone.
class TUtf8Names {
  public:
    // uselocale acts on the calling thread alone, so an object of this class must be destroyed on
    // the thread that created it. It is meant as a local variable around the libarchive calls.
    TUtf8Names() {
#ifndef _WIN32
        // The locale is created once and shared by all later objects. If newlocale fails, utf8 is
        // zero, old_ stays zero, and neither constructor nor destructor changes anything.
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8) old_ = uselocale(utf8);
#endif
    }
    ~TUtf8Names() {
#ifndef _WIN32
        if (old_) uselocale(old_);
#endif
    }
    // A copy would restore the old locale a second time, perhaps while another object still needs
    // UTF-8.
    TUtf8Names(const TUtf8Names&) = delete;
    TUtf8Names& operator=(const TUtf8Names&) = delete;

  private:
#ifndef _WIN32
    locale_t old_ = locale_t(0);
#endif
};

// The number of entries the end record of a ZIP archive gives, when the archive has one
// and the number fits its 16 bits (a ZIP64 archive keeps it elsewhere).
std::optional<uint64_t> ZipDirectoryEntries(const std::string& path) {
    constexpr uint64_t kTailScan = 22 + 65535;  // the end record and the longest comment
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 22) return std::nullopt;
    // Only the end of the file is read. With 100000 bytes, reading starts at 100000 - 65557 =
    // 34443; a file shorter than the scan length is read from 0.
    const std::streamoff from = std::max<std::streamoff>(0, size - std::streamoff(kTailScan));
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return std::nullopt;
    // The search runs backwards, since the signature bytes may also occur by chance in member data
    // or in the comment. A hit at 0 ends the loop explicitly, because at - 1 would wrap round to
    // npos and start again from the end.
    for (size_t at = tail.rfind("PK\x05\x06"); at != std::string::npos;
         at = at == 0 ? std::string::npos : tail.rfind("PK\x05\x06", at - 1)) {
        if (at + 22 > tail.size()) continue;
        const auto byte = [&](size_t i) { return static_cast<unsigned>(uint8_t(tail[at + i])); };
        const size_t comment = byte(20) | byte(21) << 8;
        // A genuine end record reaches exactly to the end of the file with its comment. With a
        // 5-byte comment it must start 27 bytes before the end; any other hit is passed over.
        if (at + 22 + comment != tail.size()) continue;
        const uint64_t total = byte(10) | byte(11) << 8;
        // 0xFFFF is the ZIP64 marker rather than a count, so the caller gets no number to compare
        // with.
        if (total == 0xFFFF) return std::nullopt;
        return total;
    }
    return std::nullopt;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A stored member as the RAR headers describe it, its pieces joined.
struct TRarEntry {
    rar::TRarFileHeader Header;
    bool Complete = true;  // false when a piece lies in a missing volume
};

// Load runs once, before any reading: it fills volumes_ and the member tables, then closes the
// handle. ReadMember later opens the set again on demand and keeps the handle, so that members
// read in ascending order need a single pass. Three indexes must not be confused: the volume, the
// libarchive entry, which counts directories too, and the member, which counts listed files only.
class TLibarchiveReader final : public TArcReader {
  public:
    TLibarchiveReader(const std::string& path, int arcType) : TArcReader(path, arcType) {}
    ~TLibarchiveReader() override { Close(); }

    void Load(const TArcEvents& events);

  protected:
    void ReadMember(size_t index, const std::optional<std::string>& password,
                    const TArcSink& sink) override;
    void CheckReadable(size_t index) override;

  private:
    bool IsRar() const { return ArcType() == atRar || ArcType() == atRarExe; }
    // False for a later volume of a set: the first volume lists the members.
    bool LoadRarHeaders();
    void AppendRarHeaders(const std::vector<rar::TRarFileHeader>& files);
    void ListEntries();
    void ExplainStop(size_t entry, const std::string& message);
    // Reports the rest of a ZIP archive as unreadable when its directory names more
    // entries than the listing gave.
    void CheckZipDirectory(size_t listed);
    std::optional<EArcRefused> Refusal(const TRarEntry& entry, const std::string& name) const;
    void Reopen(const std::optional<std::string>& password);
    void MoveTo(size_t entry);
    [[noreturn]] void FailRead(size_t index, const std::optional<std::string>& password,
                               const std::string& why);
    void Close();

    std::vector<std::string> volumes_;
    bool rar5_ = false;
    std::vector<TRarEntry> rarEntries_;            // one per stored entry, RAR only
    std::vector<size_t> entryOf_;                  // member -> libarchive entry index
    // Empty for ZIP members and for RAR members whose header size disagreed with libarchive's;
    // such a member cannot be refused in advance.
    std::vector<std::optional<TRarEntry>> rarOf_;  // member -> its RAR headers
    std::vector<bool> sizeKnown_;                  // member -> its header gave a size

    archive* handle_ = nullptr;
    size_t nextEntry_ = 0;  // the entry the next header read returns
    // The password handle_ was opened with; a different one calls for a new handle.
    std::optional<std::string> handlePassword_;
};

void TLibarchiveReader::Load(const TArcEvents& events) {
    Events = events;
    if (IsRar() && !LoadRarHeaders()) return;
    // LoadRarHeaders has already filled the list for RAR; a ZIP archive is its own only volume.
    if (volumes_.empty()) volumes_.push_back(Path());
    ListEntries();
}

bool TLibarchiveReader::LoadRarHeaders() {
    std::optional<rar::TRarStart> start = rar::FindRarStart(Path(), true);
    if (!start) Fail(TArchiveErrorKind::NotAnArchive, "The file is not a RAR archive.");
    rar5_ = start->Rar5;
    rar::TRarVolume volume = rar::ReadRarVolume(Path(), *start);
    if (volume.HeadersEncrypted)
        throw EArcRefused(TArcRefusal::EncryptedHeaders,
                          "The headers of this RAR archive are encrypted; encrypted RAR archives "
                          "cannot be read.");
    if (!volume.FirstVolume) return false;
    volumes_.push_back(Path());
    AppendRarHeaders(volume.Files);
    while (volume.IsVolume && volume.ContinuesNext && !volume.Damaged) {
        std::string next = rar::NextRarVolumeName(volumes_.back(), volume.NewNumbering || rar5_);
        // A name that does not advance would make the loop read the same volume for ever.
        if (next == volumes_.back()) break;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(next, ec)) {
            // The last entry still expects a piece from the absent volume. ListEntries leaves it
            // out of the members, while its place in rarEntries_ keeps later indexes aligned.
            if (!rarEntries_.empty() && rarEntries_.back().Header.SplitAfter)
                rarEntries_.back().Complete = false;
            // Volumes are numbered from 1 here: with two volumes found, the missing one is
            // reported as 3.
            if (Events.OnMissingVolume)
                Events.OnMissingVolume(static_cast<int>(volumes_.size()) + 1, next);
            break;
        }
        volume = rar::ReadRarVolume(next, rar::TRarStart{0, rar5_});
        volumes_.push_back(next);
        AppendRarHeaders(volume.Files);
    }
    return true;
}

void TLibarchiveReader::AppendRarHeaders(const std::vector<rar::TRarFileHeader>& files) {
    for (const rar::TRarFileHeader& f : files) {
        // A continued piece is folded into the entry before it, because libarchive returns a split
        // member as one entry. Only SplitAfter is taken over: for a member across three volumes it
        // goes true, true, false. A continuation with no open entry before it gets an entry of its
        // own.
        if (f.SplitBefore && !rarEntries_.empty() && rarEntries_.back().Header.SplitAfter) {
            rarEntries_.back().Header.SplitAfter = f.SplitAfter;
            continue;
        }
        rarEntries_.push_back({f, true});
    }
}

void TLibarchiveReader::ListEntries() {
    TUtf8Names utf8;
    Reopen(std::nullopt);
    for (size_t entry = 0;; ++entry) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(handle_, &e);
        if (r == ARCHIVE_EOF) {
            CheckZipDirectory(entry);
            break;
        }
        if (r < ARCHIVE_WARN) {
            ExplainStop(entry, archive_error_string(handle_) ? archive_error_string(handle_) : "");
            break;
        }
        ++nextEntry_;
        std::optional<TRarEntry> rarEntry;
        if (entry < rarEntries_.size()) rarEntry = rarEntries_[entry];
        // Directories and other non-files are skipped but still counted. For a folder followed by
        // two files, members 0 and 1 map to entries 1 and 2.
        if (archive_entry_filetype(e) != AE_IFREG) continue;
        const char* name = archive_entry_pathname_utf8(e);
        if (!name) name = archive_entry_pathname(e);
        if (!name) continue;
        // An unset size is listed as 0, and sizeKnown_ remembers this so that ReadMember does not
        // take the 0 for a promise.
        bool sizeKnown = archive_entry_size_is_set(e);
        int64_t size = sizeKnown ? archive_entry_size(e) : 0;
        // The pairing of headers with entries is only trusted while the sizes agree.
        if (rarEntry && rarEntry->Header.Size != static_cast<uint64_t>(size)) rarEntry.reset();
        if (rarEntry && !rarEntry->Complete) continue;  // reported as a missing volume
        TArcMember member;
        member.Name = name;
        member.Size = static_cast<uint64_t>(size);
        member.Encrypted =
            archive_entry_is_encrypted(e) || (rarEntry && rarEntry->Header.Encrypted);
        AddMember(std::move(member));
        // These three vectors are indexed by member, so each must grow by one with every AddMember
        // call.
        entryOf_.push_back(entry);
        rarOf_.push_back(rarEntry);
        sizeKnown_.push_back(sizeKnown);
    }
    Close();
}

void TLibarchiveReader::CheckZipDirectory(size_t listed) {
    if (IsRar()) return;
    const std::optional<uint64_t> named = ZipDirectoryEntries(Path());
    // Both numbers include directories. With 5 named and 3 listed the rest is reported; an equal
    // or smaller number in the directory is no reason to report.
    if (!named || *named <= listed) return;
    // Entries whose places in the file clash (two at one offset, say) are passed over
    // by the reader without a word.
    ReportError("", EArchiveError(TArchiveErrorKind::BadHeader,
                                  "The archive's directory names " + std::to_string(*named) +
                                      " entries, of which only " + std::to_string(listed) +
                                      " can be read."));
}

void TLibarchiveReader::ExplainStop(size_t entry, const std::string& message) {
    // The entry at which libarchive stopped may be one its RAR header already explains; that
    // reason tells the user more than the library's message. No member name is known here, so
    // Refusal says "A member".
    if (entry < rarEntries_.size()) {
        if (std::optional<EArcRefused> refusal = Refusal(rarEntries_[entry], "")) {
            ReportError("", *refusal);
            return;
        }
    }
    ReportError("", EArchiveError(TArchiveErrorKind::BadHeader,
                                  "The archive cannot be listed further: " + message));
}

std::optional<EArcRefused> TLibarchiveReader::Refusal(const TRarEntry& entry,
                                                      const std::string& name) const {
    const rar::TRarFileHeader& h = entry.Header;
    std::string member = name.empty() ? "A member" : Quoted(name);
    // Encryption is tested first because it rules out a member in both RAR generations; the tests
    // after the next line concern only the older format.
    if (h.Encrypted)
        return EArcRefused(TArcRefusal::EncryptedRar,
                           member + " is encrypted; encrypted RAR members cannot be read.");
    if (rar5_ || h.Directory) return std::nullopt;
    if (h.Solid)
        return EArcRefused(TArcRefusal::SolidRar4,
                           member +
                               " is packed solid with the members before it; in a solid "
                               "RAR 2.9-4.x archive only the first member can be read.");
    // Stored data needs no unpacking, so its version does not matter. A compressed member with
    // version 20 is refused, one with 29 passes.
    if (!h.Stored && h.UnpackVersion < 29)
        return EArcRefused(TArcRefusal::OldRarMethod,
                           member +
                               " is packed with RAR 1.5/2.0 compression, which cannot be "
                               "read.");
    return std::nullopt;
}

void TLibarchiveReader::CheckReadable(size_t index) {
    if (index < rarOf_.size() && rarOf_[index])
        if (std::optional<EArcRefused> refusal = Refusal(*rarOf_[index], Members()[index].Name))
            throw *refusal;
}

void TLibarchiveReader::Reopen(const std::optional<std::string>& password) {
    // Close also sets nextEntry_ back to 0, which must match a new handle standing before its
    // first entry.
    Close();
    handle_ = archive_read_new();
    if (!handle_) Fail(TArchiveErrorKind::Io, "The archive reader could not be started.");
    if (IsRar()) {
        archive_read_support_format_rar(handle_);
        archive_read_support_format_rar5(handle_);
    } else {
        archive_read_support_format_zip(handle_);
    }
    if (password) archive_read_add_passphrase(handle_, password->c_str());
    handlePassword_ = password;
    std::vector<const char*> names;
    for (const std::string& v : volumes_) names.push_back(v.c_str());
    // libarchive finds the end of the name list by this null pointer. The other pointers borrow
    // from volumes_, which must not change during the call.
    names.push_back(nullptr);
    if (archive_read_open_filenames(handle_, names.data(), 64 * 1024) != ARCHIVE_OK) {
        // The message belongs to the handle, so it is copied before Close frees it.
        std::string why = archive_error_string(handle_) ? archive_error_string(handle_) : "";
        Close();
        Fail(TArchiveErrorKind::Io, "The archive could not be opened: " + why);
    }
}

void TLibarchiveReader::MoveTo(size_t entry) {
    // Stops with the header of the wanted entry read and its data still unread. From nextEntry_ 1
    // to entry 3 it reads headers 1, 2 and 3, skips the data of 1 and 2, and leaves nextEntry_ at
    // 4.
    while (nextEntry_ <= entry) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(handle_, &e);
        if (r < ARCHIVE_WARN || r == ARCHIVE_EOF) {
            std::string why = archive_error_string(handle_) ? archive_error_string(handle_) : "";
            Close();
            Fail(TArchiveErrorKind::CorruptData, "The archive cannot be read: " + why);
        }
        ++nextEntry_;
        if (nextEntry_ <= entry) archive_read_data_skip(handle_);
    }
}

void TLibarchiveReader::ReadMember(size_t index, const std::optional<std::string>& password,
                                   const TArcSink& sink) {
    TUtf8Names utf8;
    size_t entry = entryOf_[index];
    // The handle only moves forwards. After entry 3, entry 5 can go on from there, but entry 2, or
    // entry 3 again, needs a fresh start.
    if (!handle_ || entry < nextEntry_ || handlePassword_ != password) Reopen(password);
    MoveTo(entry);
    std::vector<char> buffer(64 * 1024);
    uint64_t total = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(handle_, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0)
            FailRead(index, password,
                     archive_error_string(handle_) ? archive_error_string(handle_) : "");
        // The sink gets each block before the member's final checks have run, so what it collected
        // counts only if ReadMember returns without throwing.
        sink(buffer.data(), static_cast<size_t>(n));
        total += static_cast<uint64_t>(n);
    }
    // A volume set cut short can end a member early without an error.
    if (sizeKnown_[index] && total != Members()[index].Size)
        FailRead(index, password, "the member came out short");
}

void TLibarchiveReader::FailRead(size_t index, const std::optional<std::string>& password,
                                 const std::string& why) {
    // Closing makes the next ReadMember start afresh instead of going on from a failed handle. The
    // caller has already copied the text in why.
    Close();
    const std::string& name = Members()[index].Name;
    // For an encrypted member the kind depends only on whether a password was given, not on the
    // text in why.
    if (Members()[index].Encrypted) {
        if (!password)
            Fail(TArchiveErrorKind::PasswordCancelled, Quoted(name) + " needs a password.");
        Fail(TArchiveErrorKind::WrongPassword, "The password does not open " + Quoted(name) + ".");
    }
    // libarchive's wording decides the kind: a text containing "CRC" or "checksum" gives BadCrc,
    // anything else CorruptData.
    bool crc = why.find("CRC") != std::string::npos || why.find("checksum") != std::string::npos;
    Fail(crc ? TArchiveErrorKind::BadCrc : TArchiveErrorKind::CorruptData,
         Quoted(name) + " cannot be read: " + why + ".");
}

// May be called with nothing open, as Reopen does the first time and the destructor after a
// failure.
void TLibarchiveReader::Close() {
    if (handle_) archive_read_free(handle_);
    handle_ = nullptr;
    nextEntry_ = 0;
    handlePassword_.reset();
}

}  // namespace

std::unique_ptr<TArcReader> OpenLibarchiveReader(const std::string& path, int arcType,
                                                 const TArcEvents& events) {
    auto reader = std::make_unique<TLibarchiveReader>(path, arcType);
    // If Load throws, the unique_ptr destroys the reader and thereby closes its handle; the caller
    // gets the exception and no reader.
    reader->Load(events);
    return reader;
}

}  // namespace kw
