// ZIP and RAR archives through libarchive (only its ZIP and RAR readers enabled).
// The RAR header walker explains in advance what libarchive cannot read (encrypted
// RAR, RAR 1.5/2.0 data, solid RAR4 members after the first) so that those members
// are refused by name instead of failing midway.
// Thread safety: a reader is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/archive/ArchiveReader.h"

namespace kw {

// `arcType` is what DetectArcType found (atZip, atZipExe, atRar or atRarExe).
std::unique_ptr<TArcReader> OpenLibarchiveReader(const std::string& path, int arcType,
                                                 const TArcEvents& events);

}  // namespace kw
