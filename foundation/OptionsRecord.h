// The options record kept in "kw.dat" (78 bytes, little-endian, no padding), its
// flag bits and the helpers that change them, and the statistics counter rule.
// Thread safety: Options is read, written, loaded and saved on the main thread only.
// Workers never read it: a job copies what they need when it starts (its flags, the
// filter options), and later changes reach the enumeration workers as a copy taken
// under a lock of the controller's own (TThreadManager::RefreshFilterOptions).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kw {

static_assert(std::endian::native == std::endian::little,
              "the options file is the in-memory record; a big-endian build must encode it");

// Option flag word (TOptionsRecord::Flags). Bits 64, 256 and from 4096 up are kept as read.
enum : uint32_t {
    ofCaseSensitive = 1,
    ofWholeWord = 2,
    ofRegExpr = 4,
    ofSubFolders = 8,
    ofBackup = 16,
    ofReplaceReadOnly = 32,
    ofReportArchiveErrors = 128,
    ofSearchArchives = 512,
    ofPromptReplace = 1024,
    // A replace writes through a link whose target the job's walk would not list itself
    // (outside the job's folders, in an excluded one, below one while ofSubFolders is off).
    ofFollowLinksOut = 2048,
};

// Flags of a fresh record, and after the options file could not be read.
constexpr uint32_t DefaultFlags = ofSubFolders | ofBackup;
// VersionMark after every load.
constexpr uint16_t OptionsVersionMark = 366;
constexpr uint32_t MaxArchiveKinds = 7;       // bits 0 ZIP, 1 RAR, 2 ACE
constexpr uint32_t FallbackArchiveKinds = 3;  // ZIP and RAR, for an out-of-range value

enum class JobKind : uint8_t {
    Search = 0,
    NewReplace = 1,     // a new search that replaces each file as soon as it is found
    ReplaceAll = 2,     // replace in every file of the current results
    ReplaceSelect = 3,  // replace in the selected files of the current results
};

// Search and NewReplace walk the folders afresh and start a new result list; the
// other kinds work on the list of the last search.
constexpr bool StartsNewSearch(JobKind kind) {
    return kind == JobKind::Search || kind == JobKind::NewReplace;
}

#pragma pack(push, 1)
struct TOptionsRecord {
    uint32_t ArchiveKinds;
    uint8_t Reserved4[4];  // kept as read and written back unchanged
    uint8_t Reserved8[8];
    uint32_t Flags;
    int32_t FilterIndex;
    int32_t StatFilesSearched;
    int32_t StatFilesFound;
    int32_t StatFilesReplaced;
    int32_t StatBackups;
    uint32_t FolderAttrExclude;  // 1 read-only, 2 hidden, 4 system
    uint32_t FileAttrExclude;    // 1 read-only, 2 hidden, 4 system, 32 archive
    int32_t SizeLow;             // bytes; 0 or negative: the bound is off
    int32_t SizeHigh;
    uint8_t DateBeforeOn;
    uint8_t DateAfterOn;
    double DateBefore;  // days since 1899-12-30, local time; unaligned
    double DateAfter;
    uint16_t VersionMark;
    uint8_t Reserved76[2];
};
#pragma pack(pop)

constexpr size_t OptionsFileSize = 78;
constexpr size_t OldOptionsFileSize = 36;  // the older layout, without statistics

static_assert(sizeof(TOptionsRecord) == OptionsFileSize);
static_assert(offsetof(TOptionsRecord, ArchiveKinds) == 0);
static_assert(offsetof(TOptionsRecord, Reserved4) == 4);
static_assert(offsetof(TOptionsRecord, Reserved8) == 8);
static_assert(offsetof(TOptionsRecord, Flags) == 16);
static_assert(offsetof(TOptionsRecord, FilterIndex) == 20);
static_assert(offsetof(TOptionsRecord, StatFilesSearched) == 24);
static_assert(offsetof(TOptionsRecord, StatFilesFound) == 28);
static_assert(offsetof(TOptionsRecord, StatFilesReplaced) == 32);
static_assert(offsetof(TOptionsRecord, StatBackups) == 36);
static_assert(offsetof(TOptionsRecord, FolderAttrExclude) == 40);
static_assert(offsetof(TOptionsRecord, FileAttrExclude) == 44);
static_assert(offsetof(TOptionsRecord, SizeLow) == 48);
static_assert(offsetof(TOptionsRecord, SizeHigh) == 52);
static_assert(offsetof(TOptionsRecord, DateBeforeOn) == 56);
static_assert(offsetof(TOptionsRecord, DateAfterOn) == 57);
static_assert(offsetof(TOptionsRecord, DateBefore) == 58);
static_assert(offsetof(TOptionsRecord, DateAfter) == 66);
static_assert(offsetof(TOptionsRecord, VersionMark) == 74);
static_assert(offsetof(TOptionsRecord, Reserved76) == 76);

// The program's one options record; all zero until the first load.
extern TOptionsRecord Options;

// Reads OptionsPath into Options. A missing or unreadable file is not reported: the
// filter index and the statistics become 0 and Flags DefaultFlags, the rest is kept.
// A short file overwrites only the bytes it holds; a 36-byte file is the older layout.
void LoadOptions();
void LoadOptions(const std::string& path);
void LoadOptions(const std::string& path, TOptionsRecord& record);

// Replaces the options file with the 78 bytes of the record in one step, so a failed
// write leaves the previous file. Raises kw::Exception when the file cannot be written.
void SaveOptions();                              // Options to OptionsPath
void SaveOptions(const TOptionsRecord& record);  // to OptionsPath
void SaveOptions(const std::string& path, const TOptionsRecord& record);

// 32-bit addition for the statistics counters: a sum past 2147483647 starts again
// from the bottom (2147483647 + 1 = 1).
int32_t AddStatistic(int32_t counter, int32_t amount);

// Flag-word helpers; they take and return values because the record's fields are
// packed and cannot be bound to references.
constexpr uint32_t WithFlag(uint32_t flags, uint32_t mask, bool on) {
    return on ? (flags | mask) : (flags & ~mask);
}
constexpr bool HasFlag(uint32_t flags, uint32_t mask) {
    return (flags & mask) != 0;
}

// Bit `kind` of ArchiveKinds (0 ZIP, 1 RAR, 2 ACE); a kind outside 0..31 is never set
// and never changes the value.
constexpr bool HasArchiveKind(uint32_t kinds, int kind) {
    return kind >= 0 && kind < 32 && ((kinds >> kind) & 1u) != 0;
}
constexpr uint32_t WithArchiveKind(uint32_t kinds, int kind, bool on) {
    if (kind < 0 || kind >= 32) return kinds;
    return WithFlag(kinds, 1u << kind, on);
}

}  // namespace kw
