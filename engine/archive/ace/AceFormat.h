// Block layout, flags and member records of ACE archives, and the archive error
// that every part of our ACE reader raises. Plain data: no thread affinity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/KwException.h"

namespace kw {

// Why an archive could not be read; the archive layer maps these to language texts.
enum class TAceErrorKind {
    NotAce,             // no ACE main header found
    Io,                 // the file could not be opened or read
    Truncated,          // the data ends before a header or a member does
    BadHeader,          // header CRC mismatch or impossible header fields
    CorruptData,        // compressed data that cannot be decoded
    BadCrc,             // a member decoded but its CRC-32 does not match
    WrongPassword,      // an encrypted member did not decode with the password given
    PasswordCancelled,  // the password request was answered with nothing
    MissingVolume,      // the next volume of a multi-volume archive is absent
    Unsupported,        // a compression mode or version we do not read
    NoSuchMember,       // the name or index asked for is not in the archive
};

// An archive that cannot be listed or a member that cannot be extracted. The
// message is plain English; Kind says which of the reasons above applies.
class EArchiveError : public Exception {
  public:
    EArchiveError(TAceErrorKind kind, const std::string& message)
        : Exception(message), Kind(kind) {}
    TAceErrorKind Kind;
};

namespace ace {

constexpr char kMagic[] = "**ACE**";
constexpr size_t kMagicOffset = 7;  // of the magic inside the main header block
constexpr size_t kSfxScanLimit = 512 * 1024;

enum BlockType : uint8_t { btMain = 0, btFile32 = 1, btRecovery32 = 2, btFile64 = 3 };

// Flags of every block.
constexpr uint16_t bfAddSize = 0x0001;
constexpr uint16_t bfComment = 0x0002;
// Main header flags.
constexpr uint16_t mfV20 = 0x0100;
constexpr uint16_t mfSfx = 0x0200;
constexpr uint16_t mfMultiVolume = 0x0800;
constexpr uint16_t mfSolid = 0x8000;
// File header flags.
constexpr uint16_t ffContinuedFrom = 0x1000;
constexpr uint16_t ffContinuedTo = 0x2000;
constexpr uint16_t ffEncrypted = 0x4000;
constexpr uint16_t ffSolid = 0x8000;

constexpr uint32_t faDirectory = 0x10;

enum CompressionType : uint8_t { ctStored = 0, ctLz77 = 1, ctBlocked = 2 };

// The dictionary sizes real archivers write range from 1 KiB to 4 MiB.
constexpr unsigned kMinDictBits = 10;
constexpr unsigned kMaxDictBits = 22;

}  // namespace ace

// One stretch of a member's packed data in one volume.
struct TAcePiece {
    size_t Volume = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

// A member as listed: one entry per file or folder, its pieces joined across volumes.
struct TAceMember {
    std::string Name;  // as stored: OEM code page, '\' between folders
    uint64_t OriginalSize = 0;
    uint64_t PackedSize = 0;  // all pieces together
    uint32_t Crc = 0;         // the header's value: standard CRC-32 of the data, inverted
    uint32_t Attributes = 0;
    uint32_t DosTime = 0;
    uint16_t Flags = 0;
    uint8_t Compression = 0;
    uint8_t Quality = 0;
    uint16_t Parameters = 0;
    bool Complete = true;  // false when a later piece sits in a missing volume
    std::vector<TAcePiece> Pieces;

    bool IsDirectory() const { return (Attributes & ace::faDirectory) != 0; }
    bool IsEncrypted() const { return (Flags & ace::ffEncrypted) != 0; }
    bool IsSolid() const { return (Flags & ace::ffSolid) != 0; }
    bool IsContinued() const {
        return (Flags & (ace::ffContinuedFrom | ace::ffContinuedTo)) != 0 || Pieces.size() > 1;
    }
    unsigned DictionaryBits() const { return (Parameters & 15) + ace::kMinDictBits; }
};

}  // namespace kw
