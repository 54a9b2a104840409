// How responsive the kw window stays while a search adds 100 000 rows: the real results
// pane over a real job controller and the Qt message port, a 5 ms timer on the event
// loop, and the longest gap between its ticks from job start to the end of job-end work.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_gui_responsiveness [folder] [files] [workers]
// (workers: the search workers of the job; 0, the default, is one per processor)
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/job/ResultLog.h"
#include "engine/replace/ReplaceWorker.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "ui/QtMessagePort.h"
#include "ui/ResultsModel.h"
#include "ui/ResultsPane.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Clock::time_point JobStart;

class SilentBoxes : public kw::IMessageBoxes {
  public:
    int Show(const std::string&, const std::string&, unsigned) override { return kw::IDOK; }
};

class BenchHost : public kw::TResultsHost {
  public:
    void UpdateResultActions(int, int) override {}
    void StoreFilterIndex() override { kw::SaveOptions(); }
};

// `count` small files in folders of 1000, each holding the search word once; made
// once and reused while its marker names the same count.
void MakeTree(const fs::path& root, int count) {
    const fs::path marker = root / "tree.done";
    if (std::ifstream in(marker); in) {
        int made = 0;
        if (in >> made && made == count) return;
    }
    std::printf("making %d files under %s ...\n", count, root.c_str());
    fs::remove_all(root);
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / "tree" / ("d" + std::to_string(i / 1000));
        if (i % 1000 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("file" + std::to_string(i) + ".txt"))
            << "line one\nthe needle is here\nline three\n";
    }
    std::ofstream(marker) << count;
}

// The program folder: the shipped language file and the resource library.
void MakeProgramFolder(const fs::path& program) {
    fs::create_directories(program / "lang");
    fs::copy_file(fs::path(KW_SOURCE_DIR) / "lang/langeng.ini", program / "lang/langeng.ini",
                  fs::copy_options::overwrite_existing);
    std::error_code ignored;
    fs::remove(program / "libZqRes.so", ignored);
    fs::create_symlink(fs::path(KW_BIN_DIR) / "libZqRes.so", program / "libZqRes.so");
}

struct TSlowest {
    double Longest = 0;
    double Total = 0;
    long Count = 0;
    double LongestAt = 0;  // ms after the job started, where the longest one ended
    void Add(double took) {
        if (took > Longest) LongestAt = Ms(Clock::now() - JobStart);
        Longest = std::max(Longest, took);
        Total += took;
        ++Count;
    }
};

// Times every event the loop delivers at the top level, by event type and receiver
// class, so a stall shows whether handling messages, laying out or painting caused it.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0 || !Recording) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        const auto start = Clock::now();
        const int type = event->type();
        const std::string receiverClass = receiver->metaObject()->className();
        const bool done = QApplication::notify(receiver, event);
        // The job-end step has its own figure; this breakdown is of the job's rows.
        if (Recording) {
            Events[std::to_string(type) + " " + receiverClass].Add(Ms(Clock::now() - start));
        }
        --depth_;
        return done;
    }
    bool Recording = false;
    std::map<std::string, TSlowest> Events;

  private:
    int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kw-guibench";
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int workers = argc > 3 ? std::atoi(argv[3]) : 0;
    MakeTree(root, files);
    const fs::path program = root / "program";
    MakeProgramFolder(program);
    kw::InitSettings(program.string() + "/");
    kw::Options = kw::TOptionsRecord{};
    kw::LoadOptions();

    SilentBoxes boxes;
    kw::SetMessageBoxes(&boxes);
    BenchHost host;
    kw::TQtMessagePort port;
    kw::TThreadManager manager(port);
    kw::UseReplaceWorker(manager, nullptr);
    kw::TResultsPane pane(manager, host);
    manager.SetSelectedResults([&pane] { return pane.SelectedResultsLastFirst(); });
    pane.resize(900, 600);
    pane.show();

    std::vector<double> gaps;
    gaps.reserve(200000);
    Clock::time_point lastTick;
    Clock::time_point started;
    std::pair<double, double> longestGapAt;  // when (ms after start) and how long
    Clock::time_point ended;
    const auto recordGap = [&](Clock::time_point now) {
        gaps.push_back(Ms(now - lastTick));
        if (gaps.back() > longestGapAt.second) longestGapAt = {Ms(now - started), gaps.back()};
    };
    std::map<uint32_t, TSlowest> handling;  // by message number
    TSlowest lateFound;                     // found-file messages once half the rows are shown
    int lateFoundRows = 0;                  // rows shown after the slowest of those
    double jobEnd = 0;
    bool running = false;
    port.SetHandler([&](const kw::TMessage& message) {
        const auto start = Clock::now();
        pane.HandleMessage(message);
        const double took = Ms(Clock::now() - start);
        handling[message.Msg].Add(took);
        if (message.Msg == kw::WM_FILE_FOUND && pane.RowCount() > files / 2) {
            if (took > lateFound.Longest) lateFoundRows = pane.RowCount();
            lateFound.Add(took);
        }
        if (message.Msg == kw::WM_JOB_END) {
            jobEnd = took;
            running = false;
            app.Recording = false;
            // The gap holding the job-end step ends here, whatever ticks come later.
            ended = Clock::now();
            recordGap(ended);
            QTimer::singleShot(0, &app, &QApplication::quit);
        }
    });

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (running) recordGap(now);
        lastTick = now;
    });

    QTimer::singleShot(0, [&] {
        manager.JobKind = kw::JobKind::Search;
        manager.JobFlags = kw::ofSubFolders;
        manager.SearchWorkers = workers;
        JobStart = started = lastTick = Clock::now();
        running = true;
        app.Recording = true;
        ticker.start();
        manager.RunJob((root / "tree").string() + "/", "*.txt", "needle", "");
    });
    app.exec();
    app.Recording = false;
    ticker.stop();

    // Every gap, and the gaps while rows arrive: all but the last, which holds the
    // job-end step (the result log and the report).
    const auto percentiles = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        if (values.empty()) return std::pair<double, double>{0, 0};
        return std::pair<double, double>{
            values.back(), values[std::min(values.size() - 1, values.size() * 99 / 100)]};
    };
    const auto [longest, p99] = percentiles(gaps);
    const auto [longestRows, p99Rows] =
        percentiles(std::vector<double>(gaps.begin(), gaps.end() - (gaps.empty() ? 0 : 1)));
    std::printf("rows shown          %d of %d files\n", pane.RowCount(), files);
    std::printf("total time          %.0f ms\n", Ms(ended - started));
    std::printf("timer ticks         %zu (5 ms interval)\n", gaps.size());
    std::printf("longest gap         %.1f ms (while rows arrive %.1f ms)\n", longest, longestRows);
    std::printf("99th percentile gap %.1f ms (while rows arrive %.1f ms)\n", p99, p99Rows);
    std::printf("longest tick gap    %.1f ms, ending %.0f ms after start\n", longestGapAt.second,
                longestGapAt.first);
    std::printf("job-end handling    %.1f ms\n", jobEnd);
    std::printf("found-file message in the second half: longest %.2f ms (%d rows), mean %.3f ms\n",
                lateFound.Longest, lateFoundRows,
                lateFound.Total / std::max(1.0, double(lateFound.Count)));
    std::printf("message handling by number: longest / mean / count\n");
    for (const auto& [number, slot] : handling) {
        std::printf("  0x%04x  %8.2f ms %8.3f ms %8ld\n", number, slot.Longest,
                    slot.Total / static_cast<double>(slot.Count), slot.Count);
    }
    std::printf(
        "slowest events while rows arrive (type receiver): longest (at ms) / total / "
        "count\n");
    std::vector<std::pair<std::string, TSlowest>> events(app.Events.begin(), app.Events.end());
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.second.Longest > b.second.Longest; });
    for (size_t i = 0; i < std::min<size_t>(8, events.size()); ++i) {
        std::printf("  %-36s %8.2f ms (%5.0f) %9.1f ms %7ld\n", events[i].first.c_str(),
                    events[i].second.Longest, events[i].second.LongestAt, events[i].second.Total,
                    events[i].second.Count);
    }
    // The job-end step's parts again, each on its own, for the breakdown.
    const auto timed = [](const char* what, const auto& step) {
        const auto start = Clock::now();
        step();
        std::printf("job-end part alone: %-28s %7.1f ms\n", what, Ms(Clock::now() - start));
    };
    timed("result log text", [&] { (void)kw::LogReport(manager, manager.JobFlags); });
    timed("result log written",
          [&] { kw::WriteLogReport(manager, manager.JobFlags, kw::ResultLogPath); });
    timed("options file written", [] { kw::SaveOptions(); });
    manager.AbortAndWait();
    port.SetHandler(nullptr);
    kw::SetMessageBoxes(nullptr);
    kw::DoneSettings();
    return pane.RowCount() == files ? 0 : 1;
}
