// The built-in words of the skip kinds.

#include "engine/job/SkipKind.h"

namespace kw {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without words. The return after it serves a value outside the enum. The pointers are to string
// literals, so they stay valid and must not be freed.
const char* SkipKindWords(TSkipKind kind) {
    switch (kind) {
        case TSkipKind::None:
            return "";
        case TSkipKind::FolderNotListed:
            return "the folder could not be listed";
        case TSkipKind::FileNotRead:
            return "the file could not be read";
        case TSkipKind::TooComplex:
            return "the expression is too complex for this file";
        case TSkipKind::ExpressionFailed:
            return "the expression failed on this file";
        case TSkipKind::ChangedWhileRead:
            return "the file changed while it was searched";
        case TSkipKind::ArchiveNotListed:
            return "the archive could not be listed to its end";
        case TSkipKind::MemberLocked:
            return "no password given opens the archive member";
        case TSkipKind::MemberTooLarge:
            return "the archive member is larger than the Member Limit setting allows";
        case TSkipKind::MemberNotRead:
            return "the archive member could not be extracted";
        case TSkipKind::TooManyMatches:
            return "the file has too many matches to hold in memory (see the Match Memory "
                   "setting)";
    }
    return "the file could not be searched";
}

// A recorded reason wins over the kind's words. The result is empty only for None without a
// reason, so a caller should test the kind, not this text, to learn whether something was skipped.
std::string SkipReasonOrKind(TSkipKind kind, const std::string& reason) {
    return reason.empty() ? std::string(SkipKindWords(kind)) : reason;
}

}  // namespace kw
