// The start-up step that locates the program's files and opens the settings and
// language files. Runs once on the main thread before any window exists. Where the
// files lie follows one rule for kw and kwcli (foundation/SettingsPlaces.h).
// Thread safety: the globals are set and changed on the main thread only. Worker
// threads read texts through LangText, which holds LanguageFileLock() while it takes the path;
// anything else that reads LanguageFile off the main thread must hold it shared too.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "foundation/SettingsPlaces.h"
#include "platform/IniFile.h"

namespace kw {

extern std::string ProgramFolder;   // with a trailing separator
extern std::string ResultLogPath;   // "KWResult.Txt"
extern std::string SettingsPath;    // "kw.ini"
extern std::string OptionsPath;     // "kw.dat"
extern std::string BackupListPath;  // "Backup.lst"
extern std::string HelpFolder;      // "help/"
extern std::string LanguageFolder;  // "lang/"
extern std::string LibraryFolder;   // where the resource library lies
extern std::string LanguagePath;
extern int HistoryLimit;
extern std::unique_ptr<TIniFile> SettingsFile;
extern std::unique_ptr<TIniFile> LanguageFile;

// The folder of the running program, with the places the settings-location rule
// gives for it and the user's environment.
void InitSettings();
// Everything in the given program folder (tests, and tools that keep their files elsewhere).
void InitSettings(const std::string& programFolder);
// The given places; when they are not portable, the settings and state folders are
// created (private to the user) if missing. A folder that cannot be made is not
// reported here: the first write to it reports the error.
void InitSettings(const TSettingsPlaces& places);
// Removes the escape codec's message source, frees both files and clears the globals.
void DoneSettings();

constexpr int DefaultHistoryLimit = 50;
inline constexpr const char* DefaultLanguageFile = "langeng.ini";

// How many search workers a job may run at once: "Search Workers" under "Option" in the
// settings, from 0 to MaxSearchWorkers; 0 (the default, and for a value out of range)
// means one per processor.
int SearchWorkersSetting();
constexpr int MaxSearchWorkers = 256;

// The most bytes one archive member may take in the temporary folder while it is
// searched: "Member Limit" under "Option" in the settings, in MB (1024 * 1024 bytes);
// DefaultMemberLimitMB when it is missing, not a number, or less than 1.
uint64_t MemberLimitSetting();
constexpr int DefaultMemberLimitMB = 4096;

// The most bytes the match records of one search may take together: "Match Memory"
// under "Option" in the settings, in MB; 0 (the job's default, a quarter of the
// machine's memory) when it is missing, not a number, or less than 1.
int64_t MatchMemorySetting();

// Held exclusively while LanguageFile is replaced, shared while it is read.
std::shared_mutex& LanguageFileLock();

// Reopens LanguageFile on LanguageFolder + fileName ("langeng.ini" when empty).
void OpenLanguageFile(const std::string& fileName);

}  // namespace kw
