// Resolves a file's folder once for all the files in it.
#include "engine/search/ResolvedPaths.h"

#include <filesystem>
#include <system_error>

namespace kw {

namespace {

std::string Canonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

}  // namespace

std::string TResolvedPaths::Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return Canonical(path);
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Canonical(path);
    // A link as the last part leads elsewhere: that path is resolved whole.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || std::filesystem::is_symlink(status)) return Canonical(path);
    const std::string folder = path.substr(0, slash + 1);
    if (folder != folder_ || resolved_.empty()) {
        resolved_ = Canonical(folder);
        folder_ = folder;
        if (resolved_.empty()) return {};
    }
    return resolved_.back() == '/' ? resolved_ + name : resolved_ + '/' + name;
}

}  // namespace kw
