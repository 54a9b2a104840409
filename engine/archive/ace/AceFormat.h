// Block layout, flags and member records of ACE archives, and the header checksum.
// Every part of our ACE reader raises EArchiveError (platform/ArchiveError.h).
// Plain data: no thread affinity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ArchiveError.h"
#include "platform/Crc32.h"

namespace kw {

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

// Headers carry the low 16 bits of the CRC-32 register over their bytes.
inline uint16_t HeaderCrc16(const void* data, size_t size) {
    return static_cast<uint16_t>(Crc32Update(kCrc32Start, data, size) & 0xFFFF);
}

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
