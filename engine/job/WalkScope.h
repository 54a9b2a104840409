// Which files a job's own walk lists, as far as folders decide it, and what a replace
// makes of a link whose target lies elsewhere. Run as root over a tree that others may
// write to, a planted link must not let a replace rewrite any file on the system that
// holds the search text: by default a replace writes through a link only when the walk
// would have listed the file it leads to itself.
// Thread safety: a TWalkScope is built before the job's workers start and only read
// while they run; the functions keep no state.
#pragma once

#include <string>
#include <vector>

#include "engine/job/JobFilter.h"
#include "engine/search/MatchList.h"
#include "platform/FileSystem.h"

namespace kw {

struct TWalkScope {
    std::vector<std::string> Folders;  // the include folders, resolved, with a trailing '/'
    bool Subfolders = false;

    // The scope of a walk of `folders` (as typed; those that cannot be resolved are left
    // out, since the walk lists nothing in them).
    static TWalkScope Of(const std::vector<std::string>& folders, bool subfolders);
    // Whether the walk lists files of `folder` (resolved, with a trailing '/'): an
    // include folder, or with Subfolders a folder below one that no exclusion holds for
    // on the way down.
    bool Lists(const std::string& folder, const TJobFilter& filter) const;
};

// What a replace may do with a file of the results, decided on where its path leads now.
struct TLinkVerdict {
    enum TKind : uint8_t {
        Write,    // no link on the way, or one the walk would have listed the target of
        Outside,  // the path leads to a file the walk would not list
        Changed,  // it leads to another file than the search read
    };
    TKind Kind = Write;
    std::string Target;  // the resolved path, for Outside
};

// `path` is resolved now (every link followed); its folder must be one the walk lists,
// and when `searched` is known (not empty), the file there must still be the one the
// search read: the replace's own check of that stamp when it opens the file then ties
// what is written to a target judged here. A path that cannot be resolved is left to
// the replace, which reports why it cannot open it.
TLinkVerdict JudgeLinkTarget(const std::string& path, const TWalkScope& scope,
                             const TJobFilter& filter, const TFileId& searched);

// The replace's one question before it touches a plain file of the results: when the
// verdict is not Write, `result` gets status rsReplaceError and the verdict's reason
// (naming the target for Outside), and the answer is true: the file is left alone.
bool RefuseLinkTarget(TMatchList& result, const TWalkScope& scope, const TJobFilter& filter);

}  // namespace kw
