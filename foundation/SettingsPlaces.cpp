// The settings-location rule, and the installed layout the build describes: the folders
// of the shipped files and of the library relative to the installed program file.

#include "foundation/SettingsPlaces.h"

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#ifndef KW_INSTALLED_SHIPPED_FROM_PROGRAM
// Relative to the folder of the program file, not to the install prefix. A build may define its
// own value.
#define KW_INSTALLED_SHIPPED_FROM_PROGRAM "../share/seekwright"
#endif
#ifndef KW_INSTALLED_LIBRARY_FROM_PROGRAM
#define KW_INSTALLED_LIBRARY_FROM_PROGRAM "../lib/seekwright"
#endif

namespace kw {

namespace {

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// `relative` below `programFolder`, with "." and ".." resolved by name.
std::string Below(const std::string& programFolder, const char* relative) {
    // Works on the text alone, without touching the disk or following links: "/usr/bin/" with
    // "../share/seekwright" gives "/usr/share/seekwright/". An absolute `relative` would replace
    // the program folder altogether.
    const auto path = (std::filesystem::path(programFolder) / relative).lexically_normal();
    return WithTrailingSeparator(path.string());
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::string XdgBase(const char* variable, const std::string& home, const char* fallback) {
    const std::string value = EnvironmentValue(variable);
    if (!value.empty() && value[0] == '/') return WithTrailingSeparator(value);
    // Without an absolute home there is no usable base; the empty result makes
    // ChooseSettingsPlaces keep the settings in the program folder.
    if (home.empty() || home[0] != '/') return {};
    return WithTrailingSeparator(home) + fallback;
}

bool KeepsSettingsBeside(const std::string& programFolder) {
    // The marker alone is enough, whether or not "kw.ini" exists or can be written.
    return FileExists(programFolder + PortableMarkerName) ||
           FileIsWritable(programFolder + "kw.ini");
}

}  // namespace

TUserFolders UserFoldersFromEnvironment() {
    const std::string home = HomeFolder();
    return {XdgBase("XDG_CONFIG_HOME", home, ".config/"),
            XdgBase("XDG_STATE_HOME", home, ".local/state/")};
}

std::string InstalledShippedFolder(const std::string& programFolder) {
    return Below(programFolder, KW_INSTALLED_SHIPPED_FROM_PROGRAM);
}

std::string InstalledLibraryFolder(const std::string& programFolder) {
    return Below(programFolder, KW_INSTALLED_LIBRARY_FROM_PROGRAM);
}

TSettingsPlaces PortablePlaces(const std::string& programFolder) {
    const std::string folder = WithTrailingSeparator(programFolder);
    // One normalised folder fills all five places; the final true is Portable.
    return {folder, folder, folder, folder, folder, true};
}

TSettingsPlaces ChooseSettingsPlaces(const std::string& programFolder, const TUserFolders& user) {
    TSettingsPlaces places = PortablePlaces(programFolder);
    const std::string& folder = places.ProgramFolder;
    // Decided apart from the settings question below: a portable setup can still read its shipped
    // files from the installed layout, when the program folder has no "lang".
    if (!DirectoryExists(folder + "lang")) {
        places.ShippedFolder = InstalledShippedFolder(folder);
        places.LibraryFolder = InstalledLibraryFolder(folder);
    }
    // Both bases are required. If only one is usable, neither is used, so settings and state are
    // never split between the program folder and a user folder.
    if (KeepsSettingsBeside(folder) || user.ConfigHome.empty() || user.StateHome.empty())
        return places;
    // Clearing this makes InitSettings create the two folders named next, for example
    // "/home/u/.config/seekwright/" from the base "/home/u/.config/".
    places.Portable = false;
    places.SettingsFolder = user.ConfigHome + UserFolderName + "/";
    places.StateFolder = user.StateHome + UserFolderName + "/";
    return places;
}

}  // namespace kw
