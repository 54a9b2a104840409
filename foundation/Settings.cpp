// The start-up step: builds the paths where the places rule puts them, opens the
// settings and language files and reads the two settings the rest of the start needs.
#include "foundation/Settings.h"

#include <filesystem>
#include <mutex>

#include "escape/Escapes.h"
#include "foundation/LangText.h"
#include "platform/ProgramPath.h"
#include "platform/UserFolders.h"

namespace kw {

// These paths are empty until InitSettings fills them, and DoneSettings empties them again. File
// names are appended to the folders directly, so each folder must keep its closing '/'.
std::string ProgramFolder;
std::string ResultLogPath;
std::string SettingsPath;
std::string OptionsPath;
std::string BackupListPath;
std::string HelpFolder;
std::string LanguageFolder;
std::string LibraryFolder;
std::string LanguagePath;
int HistoryLimit = DefaultHistoryLimit;
std::unique_ptr<TIniFile> SettingsFile;
std::unique_ptr<TIniFile> LanguageFile;

namespace {

std::shared_mutex languageFileLock;

// A folder that already ends in '/' comes back unchanged; an empty one becomes "/".
std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The caller builds the new file before the lock is taken, so readers wait only for the swap. The
// assignment also destroys the previous file under the exclusive lock, when no holder of the
// shared lock can still be reading it.
void SetLanguageFile(std::unique_ptr<TIniFile> file) {
    std::unique_lock lock(languageFileLock);
    LanguageFile = std::move(file);
}

}  // namespace

std::shared_mutex& LanguageFileLock() {
    return languageFileLock;
}

void InitSettings() {
    InitSettings(ChooseSettingsPlaces(ExecutableFolder(), UserFoldersFromEnvironment()));
}

void InitSettings(const std::string& programFolder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(programFolder, ec);
    // If the absolute path cannot be determined, the folder is used as it was given.
    InitSettings(PortablePlaces(ec ? programFolder : absolute.string()));
}

void InitSettings(const TSettingsPlaces& places) {
    if (!places.Portable) {
        CreatePrivateFolder(places.SettingsFolder);
        CreatePrivateFolder(places.StateFolder);
    }
    ProgramFolder = WithTrailingSeparator(places.ProgramFolder);
    const std::string settings = WithTrailingSeparator(places.SettingsFolder);
    const std::string state = WithTrailingSeparator(places.StateFolder);
    const std::string shipped = WithTrailingSeparator(places.ShippedFolder);
    ResultLogPath = state + "KWResult.Txt";
    SettingsPath = settings + "kw.ini";
    OptionsPath = settings + "kw.dat";
    BackupListPath = state + "Backup.lst";
    HelpFolder = shipped + "help/";
    LanguageFolder = shipped + "lang/";
    LibraryFolder = WithTrailingSeparator(places.LibraryFolder);

    // Order matters from here: the settings file names the language file, and OpenLanguageFile
    // needs LanguageFolder already set.
    SettingsFile = std::make_unique<TIniFile>(SettingsPath);
    HistoryLimit = SettingsFile->ReadInteger("Option", "History Records", DefaultHistoryLimit);
    OpenLanguageFile(SettingsFile->ReadString("Option", "Language", ""));
    // Installed only once the language file is open; DoneSettings removes it before that file
    // goes.
    SetEscapeMessageSource(EscapeErrorText);
}

void DoneSettings() {
    SetEscapeMessageSource(nullptr);
    SetLanguageFile(nullptr);
    SettingsFile.reset();
    for (std::string* path :
         {&ProgramFolder, &ResultLogPath, &SettingsPath, &OptionsPath, &BackupListPath, &HelpFolder,
          &LanguageFolder, &LibraryFolder, &LanguagePath}) {
        path->clear();
    }
    HistoryLimit = DefaultHistoryLimit;
}

int SearchWorkersSetting() {
    if (!SettingsFile) return 0;
    const int workers = SettingsFile->ReadInteger("Option", "Search Workers", 0);
    // An out-of-range value is not clamped: 300 gives 0, not 256.
    return workers >= 0 && workers <= MaxSearchWorkers ? workers : 0;
}

uint64_t MemberLimitSetting() {
    int megabytes = DefaultMemberLimitMB;
    if (SettingsFile) megabytes = SettingsFile->ReadInteger("Option", "Member Limit", megabytes);
    if (megabytes < 1) megabytes = DefaultMemberLimitMB;
    // Widened before multiplying, because the default 4096 MB is 4294967296 bytes, too large for a
    // 32-bit int.
    return static_cast<uint64_t>(megabytes) * 1024 * 1024;
}

int64_t MatchMemorySetting() {
    if (!SettingsFile) return 0;
    const int megabytes = SettingsFile->ReadInteger("Option", "Match Memory", 0);
    // Shifting left by 20 multiplies by 1024 * 1024, in 64 bits: 4096 gives 4294967296.
    return megabytes > 0 ? int64_t{megabytes} << 20 : 0;
}

void OpenLanguageFile(const std::string& fileName) {
    // Uses the current LanguageFolder, so InitSettings must have run first.
    LanguagePath = LanguageFolder + (fileName.empty() ? DefaultLanguageFile : fileName);
    SetLanguageFile(std::make_unique<TIniFile>(LanguagePath));
}

}  // namespace kw
