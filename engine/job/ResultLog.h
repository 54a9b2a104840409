// The result log: a plain-text report of each job, worded by the language texts
// 170 to 199. A search starts the log afresh; a replace of listed files appends its
// report to the log of the search it worked on. OpenLog shows the log to the user.
// Threads: the report is made on the main thread after every worker of the job has
// ended; WriteReportFile may run on any thread (see TLogWriter).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kw {

class TThreadManager;

// Writes the report of the job that just ended to `logPath`: a search's report
// replaces the file in one step, a replace's report is appended. `flags` is the
// option flag word the job ran with. Throws EFileError; the file then holds either
// the previous log or nothing of this report's lines beyond the failure.
void WriteLogReport(const TThreadManager& manager, uint32_t flags, const std::string& logPath);

// The report as WriteLogReport writes it, lines ended by CR LF.
std::string LogReport(const TThreadManager& manager, uint32_t flags);

// Whether the report of the job that just ended starts the log afresh (a search) or
// is appended to it (a replace of listed files).
bool ReportStartsLog(const TThreadManager& manager);

// Writes a report made by LogReport: replacing the file in one step when `startsLog`,
// else appended. Throws EFileError as WriteLogReport does.
void WriteReportFile(const std::string& logPath, const std::string& report, bool startsLog);

// The files and folders the job could not search, worded for a box: how many, up to
// `listed` of them with their reasons, and how many more the log names. Empty when the
// job searched everything.
std::string SkippedFilesText(const TThreadManager& manager, size_t listed);

// How the log is shown; the GUI starts programs without a shell and opens documents
// with the desktop's default program.
class ILogOpener {
  public:
    virtual ~ILogOpener() = default;
    // Starts `program` with `arguments`, each one argument as given (never a shell line).
    virtual void StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    // Throws kw::Exception with the language text when the desktop cannot open it.
    virtual void OpenDocument(const std::string& path) = 0;
};

// Opens the log with the viewer program of the settings ("Option"/"Log Viewer"), the
// log's path as its one argument, or else with the desktop's default.
void OpenLog(ILogOpener& opener, const std::string& logPath);

}  // namespace kw
