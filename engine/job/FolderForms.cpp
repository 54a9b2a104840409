// The normal and the resolved form of a folder.
#include "engine/job/FolderForms.h"

#include <filesystem>
#include <system_error>

namespace kw {

namespace {

// Brings a folder path into a textual form and a link-free form that both end in a separator, and
// derives a subfolder's forms by appending its name.
std::string WithSeparator(std::string text) {
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

std::string NormalFolder(std::string_view path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    // Without a usable working folder the path is normalised as typed and may stay relative.
    if (error) absolute = std::filesystem::path(path);
    return WithSeparator(absolute.lexically_normal().string());
}

std::string ResolvedFolder(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : WithSeparator(resolved.string());
}

TFolderForms TFolderForms::Of(const std::string& path) {
    return TFolderForms{NormalFolder(path), ResolvedFolder(path)};
}

TFolderForms TFolderForms::Child(std::string_view name) const {
    TFolderForms child;
    child.Normal = Normal + std::string(name) + '/';
    // An unresolved parent leaves the child unresolved: appending to the empty text would give the
    // false path "name/".
    if (!Resolved.empty()) child.Resolved = Resolved + std::string(name) + '/';
    return child;
}

}  // namespace kw
