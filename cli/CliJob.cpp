// kwcli's job: preparing the controller, draining its messages, Ctrl-C, reporting.

#include "cli/CliJob.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/JsonFormat.h"
#include "cli/TerminalPassword.h"
#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/job/ResultLog.h"
#include "engine/replace/ReplaceWorker.h"
#include "escape/EscapeDecoder.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "patterns/FileMasks.h"
#include "patterns/RegExpr.h"
#include "platform/FileSystem.h"
#include "platform/MessagePort.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

// Set by the signal handler; only a lock-free atomic may be touched there.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
    interrupted = true;
    // A second Ctrl-C ends the program at once, should the abort itself hang.
    std::signal(signal, SIG_DFL);
}

// Information boxes of the controller (the pruned folders of text 239) become
// lines on standard error; nothing ever waits for an answer.
class TStderrBoxes : public IMessageBoxes {
  public:
    explicit TStderrBoxes(std::FILE* err) : err_(err) {}
    int Show(const std::string& text, const std::string& title, unsigned) override {
        std::fprintf(err_, "kwcli: %s: %s\n", title.c_str(), text.c_str());
        return IDOK;
    }

  private:
    std::FILE* err_;
};

// The job's options come from the arguments only: no attribute, size or date
// exclusions, the archive kinds of -z, and the flags the command line gave.
void SetNeutralOptions(uint32_t flags, uint32_t archiveKinds) {
    Options = TOptionsRecord{};
    Options.Flags = flags;
    Options.ArchiveKinds = archiveKinds;
    Options.VersionMark = OptionsVersionMark;
}

// The answers of the password question. With a password file, each member may try
// every password of the file once, in order; then the answer is empty and the archive
// is given up. Without one, the question goes to the terminal (no echo), and is
// refused when there is none, so a script never waits for a person.
class TFilePasswords {
  public:
    explicit TFilePasswords(std::vector<std::string> passwords)
        : passwords_(std::move(passwords)) {}

    std::string Answer(const TPasswordQuestion& question) {
        size_t& next = next_[{question.ArchivePath, question.Member}];
        return next < passwords_.size() ? passwords_[next++] : std::string();
    }

  private:
    std::vector<std::string> passwords_;
    std::map<std::pair<std::string, std::string>, size_t> next_;
};

// One password per line; a line break at the end and a carriage return before each
// line break are not part of it, and empty lines are skipped.
std::optional<std::vector<std::string>> ReadPasswordFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> passwords;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) passwords.push_back(std::move(line));
    }
    if (in.bad()) return std::nullopt;
    return passwords;
}

// A plain file's path, or a member's as ARCHIVE!/MEMBER.
std::string PrintedPath(const TThreadManager& manager, const TMatchList& result) {
    if (result.ArcIndex < 0) return result.FileName;
    return manager.ArchiveNameOf(result.ArcIndex) + "!/" + result.FileName;
}

// Where an input error lies, as OnInputError reported it.
struct TErrorPlace {
    int Position = 0;  // 1-based, in bytes of the UTF-8 text
    bool InSearchText = false;
};

void ReportInputError(std::FILE* err, const std::string& message,
                      const std::optional<TErrorPlace>& place, const TCliArgs& args) {
    std::fprintf(err, "kwcli: %s\n", message.empty() ? "invalid input" : message.c_str());
    if (place && place->Position > 0) {
        const std::string& text = place->InSearchText ? args.Find : args.ReplaceText;
        std::fprintf(err, "kwcli: at position %d of %s\n", CharacterPosition(text, place->Position),
                     place->InSearchText ? "FIND" : "the replacement");
    }
}

void ReportSummary(std::FILE* err, const TThreadManager& manager, const TResultPrinter& printer,
                   bool aborted) {
    if (!manager.JobError().empty()) {
        std::fprintf(err, "kwcli: %s\n", manager.JobError().c_str());
    } else if (aborted) {
        std::fprintf(err, "kwcli: %s\n", LangText(TextSearchAborted).c_str());
    }
    const std::string summary = LangTextFmt(
        TextSearchSummary, {printer.Hits(), int64_t{printer.Files()}, manager.ElapsedText(),
                            int64_t{manager.FilesSearched()}, int64_t{manager.ReplacedCount()}});
    std::fprintf(err, "%s\n", summary.c_str());
    if (manager.SkippedCount() > 0) {
        std::fprintf(err, "%s\n",
                     LangTextFmt(TextSkippedSummary, {int64_t{manager.SkippedCount()}}).c_str());
    }
}

TJobSummary SummaryOf(const TThreadManager& manager, const TResultPrinter& printer, bool aborted) {
    TJobSummary summary;
    summary.Hits = printer.Hits();
    summary.Files = printer.Files();
    summary.Searched = manager.FilesSearched();
    summary.Replaced = manager.ReplacedCount();
    summary.Skipped = manager.SkippedCount();
    summary.ElapsedSeconds = (manager.EndTime - manager.StartTime) * 86400.0;
    summary.Aborted = aborted;
    summary.Error = manager.JobError();
    return summary;
}

// Runs the prepared job to its end; Ctrl-C aborts it and waits for its workers.
// Returns whether it was interrupted.
bool DrainUntilEnd(TQueueMessagePort& port, TThreadManager& manager, const bool& ended) {
    while (!ended) {
        port.WaitAndProcess(std::chrono::milliseconds(100));
        if (interrupted && !ended) {
            manager.AbortAndWait();
            port.ProcessMessages();  // the job's end message posted by the last worker
            return true;
        }
    }
    return false;
}

// Installs the boxes for the life of the job, also when it leaves by an exception.
class TBoxesInstalled {
  public:
    explicit TBoxesInstalled(IMessageBoxes& boxes) { SetMessageBoxes(&boxes); }
    ~TBoxesInstalled() { SetMessageBoxes(nullptr); }
    TBoxesInstalled(const TBoxesInstalled&) = delete;
    TBoxesInstalled& operator=(const TBoxesInstalled&) = delete;
};

// Catches Ctrl-C, and the end of the terminal or a request to terminate, while the
// job runs, so each ends the job like an abort (its temporary copies removed), and
// puts the previous handlers back afterwards.
class TInterruptCatcher {
  public:
    TInterruptCatcher() {
        interrupted = false;
        for (size_t i = 0; i < Signals.size(); ++i)
            previous_[i] = std::signal(Signals[i], OnInterrupt);
    }
    ~TInterruptCatcher() {
        for (size_t i = 0; i < Signals.size(); ++i)
            std::signal(Signals[i], previous_[i] == SIG_ERR ? SIG_DFL : previous_[i]);
    }
    TInterruptCatcher(const TInterruptCatcher&) = delete;
    TInterruptCatcher& operator=(const TInterruptCatcher&) = delete;

  private:
    static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
    std::array<void (*)(int), 3> previous_{};
};

// With --replace the files are printed once the job has ended, each with its final
// status; files that could not be replaced also say why on standard error, and so do
// replaced files with a warning (a backup left out of the backup list, a folder whose
// flush failed). Returns whether every file was replaced without a warning or
// deliberately left alone.
bool PrintReplaced(std::FILE* err, TThreadManager& manager, TResultPrinter& printer) {
    bool allWell = true;
    for (int i = 0; i < manager.ResultCount(); ++i) {
        TMatchList& result = *manager.GetResult(i);
        printer.Replaced(result, PrintedPath(manager, result));
        const bool failed = result.Status == rsNotReplaced || result.Status == rsBackupFailed ||
                            result.Status == rsReplaceError ||
                            (result.Status == rsReplaced && !result.ErrorText.empty());
        if (failed) {
            allWell = false;
            std::fprintf(err, "kwcli: %s: %s\n", result.FileName.c_str(),
                         result.ErrorText.empty() ? "not replaced" : result.ErrorText.c_str());
        } else if (result.Status == rsFound && !result.ErrorText.empty()) {
            std::fprintf(err, "kwcli: %s\n", result.ErrorText.c_str());  // left alone on purpose
        }
    }
    return allWell;
}

// The result log where the desktop program keeps it, written as it writes one after each job.
void WriteLog(std::FILE* err, const TThreadManager& manager, uint32_t flags) {
    try {
        WriteLogReport(manager, flags, ResultLogPath);
    } catch (const std::exception& error) {
        std::fprintf(err, "kwcli: the result log was not written: %s\n", error.what());
    }
}

}  // namespace

int RunCliJob(const TCliArgs& args, std::FILE* out, std::FILE* err) {
    if (args.Find.empty()) {
        ReportInputError(err, LangText(TextSearchTextEmpty), std::nullopt, args);
        return ExitFailure;
    }
    std::vector<std::string> passwords;
    if (!args.PasswordFile.empty()) {
        std::optional<std::vector<std::string>> read = ReadPasswordFile(args.PasswordFile);
        if (!read) {
            std::fprintf(err, "kwcli: the password file %s cannot be read\n",
                         args.PasswordFile.c_str());
            return ExitFailure;
        }
        passwords = std::move(*read);
    }
    TFilePasswords filePasswords(std::move(passwords));
    SetNeutralOptions(args.Flags, args.ArchiveKinds);
    TStderrBoxes boxes(err);
    TBoxesInstalled installed(boxes);

    // Declared before the port and the controller: the controller's destructor may
    // still drain messages into the handler, which prints.
    std::optional<TResultPrinter> printer;
    bool ended = false;
    bool jobAborted = false;
    std::optional<TErrorPlace> place;

    TQueueMessagePort port;
    // Found files are printed in batches a few milliseconds apart instead of waking
    // this thread once per file.
    port.SetPostBatchInterval(std::chrono::milliseconds(2));
    TThreadManager manager(port);
    port.SetHandler([&](const TMessage& message) {
        if (message.Msg == WM_FILE_FOUND) {
            TMatchList* result = manager.GetResult(static_cast<int>(message.WParam));
            if (result && printer && !args.Replace)
                printer->Found(*result, PrintedPath(manager, *result));
            // A member's extracted copy is ours now, and nothing reads it again.
            if (!message.Text.empty()) TryDeleteFile(message.Text);
        } else if (message.Msg == WM_FILE_SKIPPED) {
            // As grep does: each file that could not be searched, with the reason.
            const auto skipped = manager.SkippedFile(static_cast<int>(message.WParam));
            const std::string reason = skipped.ShownReason();
            std::fprintf(err, "kwcli: %s: %s\n", skipped.Path.c_str(), reason.c_str());
            if (printer) printer->Skipped(skipped.Path, reason);
        } else if (message.Msg == WM_JOB_END) {
            ended = true;
            jobAborted = message.LParam != 0;
        }
        // WM_STATUS_TEXT is never taken: kwcli shows no progress line, and an untaken
        // line keeps the worker from posting more.
    });
    manager.OnInputError = [&place](TThreadManager&, int position, bool inSearchText) {
        place = TErrorPlace{position, inSearchText};
    };
    const bool askTerminal = args.PasswordFile.empty();
    manager.SetPasswordRequest([&filePasswords, askTerminal](const TPasswordQuestion& question) {
        if (askTerminal)
            return AskPasswordOnTerminal("kwcli: password for " + question.ArchivePath + "!/" +
                                         question.Member + ": ");
        return filePasswords.Answer(question);
    });
    manager.JobKind = args.Replace ? JobKind::NewReplace : JobKind::Search;
    manager.JobFlags = args.Flags;
    manager.SearchWorkers = args.SearchWorkers;
    manager.MemberLimit = MemberLimitSetting();
    manager.MatchMemoryLimit = MatchMemorySetting();
    // Without --matches only each file's count is printed and logged.
    manager.KeepMatchRecords = args.Matches;
    // No prompt: a replacing job never asks (ofPromptReplace is never set here).
    UseReplaceWorker(manager, nullptr);
    try {
        manager.RunJob(args.Folders, args.Filter, args.Find, args.ReplaceText);
    } catch (const EMaskException& error) {
        // Only a mask the list parser let through can get here; it has no text of its own.
        ReportInputError(err, "invalid mask (position " + std::to_string(error.Position) + ")",
                         std::nullopt, args);
        return ExitFailure;
    } catch (const Exception& error) {
        ReportInputError(err, error.Message(), place, args);
        return ExitFailure;
    }
    if (args.Json) {
        printer.emplace(out, args.Matches, args.Sort, MakeJsonFormat(manager.SubExprCount()));
    } else {
        printer.emplace(out, args.Matches, args.Sort, manager.SubExprCount(),
                        args.NullAfterPath ? '\0' : '\t');
    }

    bool aborted = false;
    {
        TInterruptCatcher catcher;
        aborted = DrainUntilEnd(port, manager, ended) || jobAborted;
    }
    const bool allReplaced = !args.Replace || PrintReplaced(err, manager, *printer);
    printer->Summary(SummaryOf(manager, *printer, aborted));
    const bool written = printer->Finish();
    ReportSummary(err, manager, *printer, aborted);
    WriteLog(err, manager, args.Flags);
    if (!written) std::fprintf(err, "kwcli: writing the results failed\n");
    // A file that could not be searched makes the answer incomplete, matches or not.
    if (aborted || !written || !allReplaced || manager.SkippedCount() > 0) return ExitFailure;
    return printer->Files() > 0 ? ExitFound : ExitNothingFound;
}

}  // namespace kw
