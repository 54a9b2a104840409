// The start-up step: builds the paths beside the program, opens the settings and
// language files and reads the two settings the rest of the start needs.
#include "foundation/Settings.h"

#include <filesystem>
#include <mutex>

#include "escape/Escapes.h"
#include "foundation/LangText.h"
#include "platform/ProgramPath.h"

namespace kw {

std::string ProgramFolder;
std::string ResultLogPath;
std::string SettingsPath;
std::string OptionsPath;
std::string BackupListPath;
std::string HelpFolder;
std::string LanguagePath;
int HistoryLimit = DefaultHistoryLimit;
std::unique_ptr<TIniFile> SettingsFile;
std::unique_ptr<TIniFile> LanguageFile;

namespace {

std::shared_mutex languageFileLock;

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void SetLanguageFile(std::unique_ptr<TIniFile> file) {
    std::unique_lock lock(languageFileLock);
    LanguageFile = std::move(file);
}

}  // namespace

std::shared_mutex& LanguageFileLock() {
    return languageFileLock;
}

void InitSettings() {
    InitSettings(ExecutableFolder());
}

void InitSettings(const std::string& programFolder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(programFolder, ec);
    ProgramFolder = WithTrailingSeparator(ec ? programFolder : absolute.string());
    ResultLogPath = ProgramFolder + "KWResult.Txt";
    SettingsPath = ProgramFolder + "kw.ini";
    OptionsPath = ProgramFolder + "kw.dat";
    BackupListPath = ProgramFolder + "Backup.lst";
    HelpFolder = ProgramFolder + "help/";

    SettingsFile = std::make_unique<TIniFile>(SettingsPath);
    HistoryLimit = SettingsFile->ReadInteger("Option", "History Records", DefaultHistoryLimit);
    OpenLanguageFile(SettingsFile->ReadString("Option", "Language", ""));
    SetEscapeMessageSource(EscapeErrorText);
}

void DoneSettings() {
    SetEscapeMessageSource(nullptr);
    SetLanguageFile(nullptr);
    SettingsFile.reset();
    for (std::string* path : {&ProgramFolder, &ResultLogPath, &SettingsPath, &OptionsPath,
                              &BackupListPath, &HelpFolder, &LanguagePath}) {
        path->clear();
    }
    HistoryLimit = DefaultHistoryLimit;
}

int SearchWorkersSetting() {
    if (!SettingsFile) return 0;
    const int workers = SettingsFile->ReadInteger("Option", "Search Workers", 0);
    return workers >= 0 && workers <= MaxSearchWorkers ? workers : 0;
}

void OpenLanguageFile(const std::string& fileName) {
    LanguagePath = ProgramFolder + "lang/" + (fileName.empty() ? DefaultLanguageFile : fileName);
    SetLanguageFile(std::make_unique<TIniFile>(LanguagePath));
}

}  // namespace kw
