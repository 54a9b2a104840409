// The result log's report: header with the job's texts and options, one line per
// result (two for a search that replaced), the aborted line and the footer.

#include "engine/job/ResultLog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "engine/job/JobController.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

// Option bits 0 to 5 with their labels, in the log's order.
constexpr std::pair<uint32_t, int> OptionLabels[] = {
    {ofCaseSensitive, 178}, {ofWholeWord, 179}, {ofRegExpr, 180},
    {ofSubFolders, 183},    {ofBackup, 181},    {ofReplaceReadOnly, 182},
};

// Gathers the whole report in memory, so that the file is touched only once the text is complete.
// Header, Body and Footer append to one object in turn, and the order of those calls is the order
// in the log.
class TReport {
  public:
    void Line(const std::string& text = {}) {
        text_ += text;
        text_ += "\r\n";
    }
    void Labelled(int label, const std::string& value) {
        Line(LangTextFmt(TextLabelValue, {LangText(label), value}));
    }
    // Moves the text out, so the object is spent afterwards; LogReport calls it last.
    std::string Take() { return std::move(text_); }

  private:
    std::string text_;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
std::string QuotedOrNone(const std::string& text) {
    return text.empty() ? "N/A" : Quoted(text);
}

// Gives a text id, not the text; Header looks it up. A kind other than Search and NewReplace
// counts as a replace of listed files.
int KindName(JobKind kind) {
    if (kind == JobKind::Search) return TextKindSearch;
    return kind == JobKind::NewReplace ? TextKindNewReplace : TextKindReplaceListed;
}

// A replace of listed files logs just its replacement text: its search text, folder, filter and
// options already stand in the report it is appended to, so `flags` goes unread for it.
void Header(TReport& report, const TThreadManager& manager, uint32_t flags) {
    report.Line(LangTextFmt(TextStarted, {FormatDateTime("c", manager.StartTime)}));
    report.Labelled(TextJobLabel, LangText(KindName(manager.JobKind)));
    if (!StartsNewSearch(manager.JobKind)) {
        report.Line();
        report.Labelled(TextReplaceLabel, QuotedOrNone(manager.ReplaceText));
    } else {
        report.Labelled(TextSearchLabel, Quoted(manager.SearchText));
        if (manager.JobKind == JobKind::NewReplace) {
            report.Labelled(TextReplaceLabel, QuotedOrNone(manager.ReplaceText));
        }
        report.Labelled(TextFolderLabel, manager.FolderText);
        report.Labelled(TextFilterLabel, manager.FilterText);
        report.Line();
        report.Line(LangText(TextOptionsHeading));
        // The lines follow the table's order, not the bits' values, so moving a row there moves it
        // in the log.
        for (const auto& [bit, label] : OptionLabels) {
            report.Line(LangTextFmt(TextOptionLine,
                                    {LangText(label), LangText((flags & bit) ? TextOn : TextOff)}));
        }
    }
    report.Line();
}

// A plain search writes the first line for a result, a replace of listed files the second, and a
// NewReplace both, the path line first.
void Body(TReport& report, const TThreadManager& manager) {
    // Each language text is a read of the language file: look them up once, not per file.
    const std::string fileLine = LangText(TextFileLine);
    const std::string replaceLine = LangText(TextReplaceLine);
    const std::string replaced = LangText(TextReplaced);
    const std::string notReplaced = LangText(TextNotReplaced);
    for (int i = 0; i < manager.ResultCount(); ++i) {
        const TMatchList* result = manager.GetResult(i);
        if (StartsNewSearch(manager.JobKind)) {
            std::string path = result->FileName;
            // A member's path reads "archive - member". The replace line below names the result by
            // FileName alone.
            if (result->ArcIndex >= 0) {
                path = manager.ArchiveNameOf(result->ArcIndex) + " - " + result->FileName;
            }
            // Numbering starts at 1: the result at index 0 is shown as 1. The arguments must stay
            // in the order in which the language text takes them.
            report.Line(FormatText(
                fileLine, {int64_t{i + 1}, int64_t{result->MatchCount()}, std::move(path)}));
        }
        if (manager.JobKind != JobKind::Search) {
            // Whatever is not rsReplaced reads as not replaced, rsReplaceError included; the
            // result's ErrorText is not written here.
            const std::string& outcome = result->Status == rsReplaced ? replaced : notReplaced;
            report.Line(FormatText(replaceLine, {result->FileName, outcome}));
        }
    }
}

void Footer(TReport& report, const TThreadManager& manager) {
    report.Line();
    report.Line(LangTextFmt(TextFinished, {FormatDateTime("c", manager.EndTime)}));
    const int64_t replaced = manager.ReplacedCount();
    // Here the footer ends with the replace count and the time taken; search totals and skipped
    // files belong to jobs that searched.
    if (!StartsNewSearch(manager.JobKind)) {
        report.Line(LangTextFmt(TextReplaceSummary, {replaced, manager.ElapsedText()}));
        return;
    }
    report.Line(LangTextFmt(TextSearchSummary,
                            {manager.TotalMatches(), int64_t{manager.ResultCount()},
                             manager.ElapsedText(), int64_t{manager.FilesSearched()}, replaced}));
    const auto skipped = manager.SkippedFiles();
    if (skipped.empty()) return;
    report.Line(LangTextFmt(TextSkippedSummary, {int64_t(skipped.size())}));
    const std::string skippedLine = LangText(TextNotSearched);
    for (const auto& file : skipped) {
        report.Line(FormatText(skippedLine, {file.Path, file.ShownReason()}));
    }
}

void AppendToFile(const std::string& path, const std::string& text) {
    // Cleared first, so that a value left by some earlier call is not reported as the reason. If
    // the stream fails without setting errno, EIO stands in.
    errno = 0;
    std::ofstream log(path, std::ios::binary | std::ios::app);
    if (log) log << text;
    // Pushes the buffered text out while its failure can still be seen; the destructor would close
    // the file and swallow the error, as on a full disk.
    if (log) log.flush();
    if (!log) {
        const int error = errno ? errno : EIO;
        const std::string reason = std::strerror(error);
        throw EFileError("Cannot write file " + path + ": " + reason, path, reason, error);
    }
}

}  // namespace

// The first line counts all skipped files, whatever `listed` is. With 12 skipped and `listed` 10
// it says 12, ten files follow, and the last line says 2 more. Lines are parted by a bare LF, with
// none at the end, as this is for a box and not for the log.
std::string SkippedFilesText(const TThreadManager& manager, size_t listed) {
    const auto skipped = manager.SkippedFiles();
    if (skipped.empty()) return {};
    std::string text = LangTextFmt(TextSkippedSummary, {int64_t(skipped.size())});
    const std::string skippedLine = LangText(TextNotSearched);
    for (size_t i = 0; i < skipped.size() && i < listed; ++i) {
        text += '\n';
        text += FormatText(skippedLine, {skipped[i].Path, skipped[i].ShownReason()});
    }
    // The test also keeps the unsigned subtraction below from wrapping round.
    if (skipped.size() > listed) {
        text += '\n';
        text += LangTextFmt(TextSkippedMore, {int64_t(skipped.size() - listed)});
    }
    return text;
}

// Reads the manager's end time, totals and results, so the job must be over. The aborted line and
// the job's error are independent: both may appear, between the results and the footer's blank
// line.
std::string LogReport(const TThreadManager& manager, uint32_t flags) {
    TReport report;
    Header(report, manager, flags);
    Body(report, manager);
    if (manager.Aborted) report.Line(LangText(TextAborted));
    if (!manager.JobError().empty()) report.Line(manager.JobError());
    Footer(report, manager);
    return report.Take();
}

void WriteLogReport(const TThreadManager& manager, uint32_t flags, const std::string& logPath) {
    WriteReportFile(logPath, LogReport(manager, flags), ReportStartsLog(manager));
}

// The answer is a plain bool that can travel with the finished report to TLogWriter::Write, so the
// writing thread needs no manager.
bool ReportStartsLog(const TThreadManager& manager) {
    return StartsNewSearch(manager.JobKind);
}

void WriteReportFile(const std::string& logPath, const std::string& report, bool startsLog) {
    if (startsLog) {
        WriteFileAtomically(logPath, report);
    } else {
        AppendToFile(logPath, report);
    }
}

// With no settings file, or an empty viewer entry, the desktop's default opens the log. Reports
// still queued in a TLogWriter are not waited for here, so WaitUntilWritten has to come first.
void OpenLog(ILogOpener& opener, const std::string& logPath) {
    std::string viewer;
    if (SettingsFile) viewer = SettingsFile->ReadString("Option", "Log Viewer", "");
    if (viewer.empty()) {
        opener.OpenDocument(logPath);
    } else {
        opener.StartProgram(viewer, {logPath});
    }
}

}  // namespace kw
