// Where the program keeps its files: one rule, used by kw and kwcli alike.
//
// Portable use: when the program folder holds the marker file "kw.portable" or a
// settings file "kw.ini" this user may write, everything stays in the program folder.
// Otherwise the settings file and the options file live in $XDG_CONFIG_HOME/seekwright/
// (default ~/.config/seekwright/), the backup list and the result log in
// $XDG_STATE_HOME/seekwright/ (default ~/.local/state/seekwright/). Independently of
// that, the shipped files (lang/, help/) and the resource library are read from the
// program folder when it holds "lang/", and from the installed layout otherwise
// (<prefix>/share/seekwright/ and the library folder beside it for <prefix>/bin/).
// Thread safety: plain functions, any thread.
#pragma once

#include <string>

namespace kw {

// Every folder ends with the separator.
struct TSettingsPlaces {
    std::string ProgramFolder;   // the folder of the running program file
    std::string SettingsFolder;  // "kw.ini", "kw.dat"
    std::string StateFolder;     // "Backup.lst", "KWResult.Txt"
    std::string ShippedFolder;   // "lang/", "help/" (only read)
    std::string LibraryFolder;   // the resource library
    bool Portable = true;        // the settings stay in the program folder
};

// The base folders of the XDG rules, each with a trailing separator; empty when the
// environment names no usable one.
struct TUserFolders {
    std::string ConfigHome;  // $XDG_CONFIG_HOME, or $HOME/.config/
    std::string StateHome;   // $XDG_STATE_HOME, or $HOME/.local/state/
};

inline constexpr const char* PortableMarkerName = "kw.portable";
inline constexpr const char* UserFolderName = "seekwright";

// From the environment: a relative XDG value is ignored, as the XDG rules ask.
TUserFolders UserFoldersFromEnvironment();

// Everything in `programFolder` (tests, and tools that keep their files elsewhere).
TSettingsPlaces PortablePlaces(const std::string& programFolder);

// The rule above for the program in `programFolder` (absolute, with or without the
// trailing separator). Without user folders the settings stay in the program folder.
TSettingsPlaces ChooseSettingsPlaces(const std::string& programFolder, const TUserFolders& user);

// The installed layout's folders for a program installed in `programFolder`.
std::string InstalledShippedFolder(const std::string& programFolder);
std::string InstalledLibraryFolder(const std::string& programFolder);

}  // namespace kw
