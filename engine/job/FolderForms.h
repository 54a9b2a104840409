// The two forms in which this program compares folders, whatever way they were typed
// or reached: the normal form (absolute against the working folder, "." and ".." taken
// away, separators single) and the resolved form (every link followed as well). An
// exclusion holds for a folder when either form of the folder matches it, so a folder
// typed relative, with "//", or reached through a link is excluded all the same.
// Thread safety: plain functions and values; the resolved form reads the file system.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// `path` in the normal form with a trailing separator; empty for an empty path. Purely
// textual: "a/link/.." is "a/", wherever the link leads.
std::string NormalFolder(std::string_view path);
// `path` with every link, "." and ".." resolved and a trailing separator; empty when it
// cannot be resolved (it does not exist, a part of it cannot be read).
std::string ResolvedFolder(const std::string& path);

struct TFolderForms {
    std::string Normal;
    std::string Resolved;  // empty when it could not be resolved

    static TFolderForms Of(const std::string& path);
    // A subfolder that is a real folder (not a link): its forms follow from these
    // without another look at the file system.
    TFolderForms Child(std::string_view name) const;
};

}  // namespace kw
