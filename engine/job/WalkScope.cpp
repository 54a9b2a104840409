// The folders a walk lists, and the verdict on a file's link target.
#include "engine/job/WalkScope.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/job/FolderForms.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"

namespace kw {

TWalkScope TWalkScope::Of(const std::vector<std::string>& folders, bool subfolders) {
    TWalkScope scope;
    scope.Subfolders = subfolders;
    for (const std::string& folder : folders) {
        std::string resolved = ResolvedFolder(folder);
        if (!resolved.empty()) scope.Folders.push_back(std::move(resolved));
    }
    return scope;
}

bool TWalkScope::Lists(const std::string& folder, const TJobFilter& filter) const {
    return std::any_of(Folders.begin(), Folders.end(), [&](const std::string& top) {
        if (folder == top) return true;
        if (!Subfolders || !folder.starts_with(top)) return false;
        // Every folder on the way down must have been walked into.
        for (size_t end = folder.find('/', top.size()); end != std::string::npos;
             end = folder.find('/', end + 1)) {
            const std::string below = folder.substr(0, end + 1);
            if (filter.IsFolderExcluded(TFolderForms{below, below})) return false;
        }
        return true;
    });
}

TLinkVerdict JudgeLinkTarget(const std::string& path, const TWalkScope& scope,
                             const TJobFilter& filter, const TFileId& searched) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return {};
    // A file that is no longer the one searched is that first: where it leads is then
    // beside the point.
    if (searched != TFileId{} && GetFileId(target.string()) != searched) {
        return {TLinkVerdict::Changed, {}};
    }
    const std::string folder = target.parent_path().string();
    if (!scope.Lists(folder.ends_with('/') ? folder : folder + '/', filter)) {
        return {TLinkVerdict::Outside, target.string()};
    }
    return {};
}

bool RefuseLinkTarget(TMatchList& result, const TWalkScope& scope, const TJobFilter& filter) {
    const TLinkVerdict verdict =
        JudgeLinkTarget(result.FileName, scope, filter, result.SearchStamp.Id);
    if (verdict.Kind == TLinkVerdict::Write) return false;
    result.Status = rsReplaceError;
    result.ErrorText = verdict.Kind == TLinkVerdict::Outside
                           ? LangTextFmt(TextLinkLeadsOutside, {verdict.Target})
                           : LangText(TextChangedSinceSearch);
    return true;
}

}  // namespace kw
