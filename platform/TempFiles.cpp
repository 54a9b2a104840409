// Temporary files named "~KW..." in the user's temporary folder, made with mkstemp.

#include "platform/TempFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileInternals.h"

namespace kw {
namespace {

std::string TempFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        detail::ThrowFileError("Cannot create a temporary file in", "the temporary folder",
                               error.value());
    }
    return folder.string();
}

std::string CreateTemp(const std::string& folder) {
    std::string pattern = folder + (folder.ends_with('/') ? "" : "/") + TempFilePrefix + "XXXXXX";
    detail::TFd fd(::mkstemp(pattern.data()));
    if (!fd.Valid()) detail::ThrowFileError("Cannot create a temporary file in", folder, errno);
    return pattern;
}

// The created name with `extension` in place of its own (mkstemp names have none,
// but the folder part may contain dots, so only the last component is looked at).
std::string WithExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasOwn = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasOwn ? path.substr(0, dot) : path) + extension;
}

}  // namespace

std::string MakeTempFileName(const std::optional<std::string>& extension) {
    // Extensions may come from archive member names: one that could lead out of the
    // temporary folder is refused.
    if (extension && extension->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        detail::ThrowFileError("Cannot create a temporary file with the extension", *extension,
                               EINVAL);
    }
    const std::string folder = TempFolder();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string created = CreateTemp(folder);
        if (!extension) return created;
        const std::string renamed = WithExtension(created, *extension);
        if (renamed == created) return created;
        const int error = detail::RenameNoReplace(created, renamed);
        if (error == 0) return renamed;
        ::unlink(created.c_str());
        if (error != EEXIST)
            detail::ThrowFileError("Cannot create a temporary file in", folder, error);
    }
    detail::ThrowFileError("Cannot create a temporary file in", folder, EEXIST);
}

}  // namespace kw
