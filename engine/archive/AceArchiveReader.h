// ACE archives behind the archive layer's interface, read by our own TAceArchive.
// Thread safety: a reader is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/archive/ArchiveReader.h"

namespace kw {

// Throws EArchiveError (NotAnArchive kind) when the file holds no ACE archive. A missing
// volume or a damaged header found while listing goes to `events`.
std::unique_ptr<TArcReader> OpenAceReader(const std::string& path, const TArcEvents& events);

}  // namespace kw
