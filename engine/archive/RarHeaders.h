// A walker over RAR headers (RAR 1.5-4.x and RAR5): finds the archive (also inside
// a program), reads the flags that decide what can be extracted and which volume
// comes next. It reads headers only, never member data.
// Thread safety: plain functions without state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::rar {

// Where the archive starts in a file, and which of the two formats it is.
struct TRarStart {
    uint64_t Offset = 0;
    bool Rar5 = false;
};

// The signature at offset 0, or, with `scanPrograms`, inside a program ("MZ" or ELF
// start) within its first MiB; in both cases followed by a main header whose CRC
// checks. Nothing for any other file or when it cannot be read.
std::optional<TRarStart> FindRarStart(const std::string& path, bool scanPrograms);

// One file header as stored (a member split over volumes gives one per piece).
struct TRarFileHeader {
    uint64_t Size = 0;  // unpacked
    bool Directory = false;
    bool Encrypted = false;  // RAR4 password flag, or a RAR5 file encryption record
    bool Solid = false;      // uses the data of the members before it
    bool SplitBefore = false;
    bool SplitAfter = false;
    bool Stored = false;
    unsigned UnpackVersion = 0;  // RAR4 only: 15, 20, 26, 29, 36
};

struct TRarVolume {
    bool HeadersEncrypted = false;
    bool IsVolume = false;       // part of a volume set
    bool FirstVolume = true;     // false for the second and later volumes of a set
    bool NewNumbering = false;   // "name.partNN.rar" rather than ".rar", ".r00" ...
    bool ContinuesNext = false;  // the last member goes on in the next volume
    bool Damaged = false;        // a header did not check; the list stops before it
    std::vector<TRarFileHeader> Files;
};

// Reads the headers of one volume starting at `start`.
TRarVolume ReadRarVolume(const std::string& path, const TRarStart& start);

// The name of the volume after `current` in the naming scheme of the set.
std::string NextRarVolumeName(const std::string& current, bool newNumbering);

}  // namespace kw::rar
