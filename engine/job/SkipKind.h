// Why the job could not search a folder, a file or a member, as a kind of its own. The
// kind, not the reason's wording, decides that something was skipped: the wording comes
// from the language file and may be missing there. Where it is, the kind's built-in
// English words stand in for it.
#pragma once

#include <cstdint>
#include <string>

namespace kw {

enum class TSkipKind : uint8_t {
    None,              // not skipped: searched, or not reached because the job stopped
    FolderNotListed,   // a folder that could not be listed (missing, no access)
    FileNotRead,       // a file that could not be opened or read
    TooComplex,        // the expression needed more than its budget on this text
    ExpressionFailed,  // the expression failed otherwise while it searched this text
    ChangedWhileRead,  // the file was shortened while it was searched
    ArchiveNotListed,  // an archive, or what follows a fault in it, could not be listed
    MemberLocked,      // an archive member that no password given opens
    MemberTooLarge,    // an archive member larger than it may be in the temporary folder
    MemberNotRead,     // an archive member that could not be extracted otherwise
    TooManyMatches,    // the file's match records would pass the job's match memory
};

// The kind in built-in English words, for a reason whose language text is missing.
const char* SkipKindWords(TSkipKind kind);

// The reason as recorded, or the kind's words when the language gave it none.
std::string SkipReasonOrKind(TSkipKind kind, const std::string& reason);

}  // namespace kw
