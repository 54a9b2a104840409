// bench_viewer: the context viewer over a real search. Run with QT_QPA_PLATFORM=offscreen
// (or under xvfb-run for the screenshots).
//
//   bench_viewer bench [FOLDER]        a 100 MB file with 1,000,000 matches in FOLDER (a
//                                      temporary folder by default): the time from opening
//                                      the viewer to its first painted text, and Next
//                                      held down to the last match
//   bench_viewer shot FOLDER WORD PNG [AROUND]
//                                      searches FOLDER for WORD, opens the viewer on the
//                                      file with the most matches and saves the window as PNG; with
//                                      AROUND only the lines with matches and AROUND lines around
//
// Printed, one "name value" per line:
//   search_ms        the search that finds the matches (not the viewer's)
//   first_paint_ms   opening the viewer until its text with every fragment is painted
//   next_step_mean_ms       one Next step with its paint, over 10,000 timed steps (the
//                           first 5,000 and the last 5,000)
//   next_to_last_estimate_ms  that mean times 999,999: Next held down to the last match
//   frame_max_ms            the slowest timed step with its paint; frames_over_16ms counts
//                           those over 16 ms
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "textview/ZqCustomEdit.h"
#include "viewer/FormView.h"
#include "viewer/ViewerRows.h"

using namespace kw;
namespace fs = std::filesystem;

namespace {

constexpr int Lines = 1000000;

double Millis(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A program folder for the settings, with the language file and the resource library.
std::string BenchProgramFolder() {
    const fs::path folder = fs::temp_directory_path() / "kw-viewer-bench";
    fs::create_directories(folder / "lang");
    fs::copy_file(fs::path(KW_SOURCE_DIR) / "lang/langeng.ini", folder / "lang/langeng.ini",
                  fs::copy_options::overwrite_existing);
    if (!fs::exists(folder / "libZqRes.so")) {
        fs::create_symlink(fs::path(KW_BIN_DIR) / "libZqRes.so", folder / "libZqRes.so");
    }
    return folder.string() + "/";
}

// 1,000,000 lines of 100 bytes, each with one "needle": 100 MB.
void WriteBigFile(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::string line(99, '.');
    line.replace(37, 6, "needle");
    line += '\n';
    for (int i = 0; i < Lines; ++i) out << line;
}

struct TSearch {
    TQueueMessagePort Port;
    TThreadManager Manager{Port};
    bool Ended = false;

    void Run(const std::string& folder, const std::string& word) {
        Port.SetHandler([this](const TMessage& message) {
            if (message.Msg == WM_JOB_END) Ended = true;
        });
        Manager.JobKind = JobKind::Search;
        Manager.JobFlags = ofSubFolders;
        Manager.RunJob(folder, "*", word, "");
        while (!Ended) Port.WaitAndProcess(std::chrono::milliseconds(20));
    }
};

constexpr int SampledSteps = 5000;

// One Next press as a held key gives it: the step, then its frame painted.
struct TStepTimes {
    double FrameMax = 0;
    int Over16 = 0;
    void Step(TFormView& view) {
        QElapsedTimer frame;
        frame.start();
        view.RunAction(acNextMatch);
        // What the event loop does after a key: paint what the step left dirty.
        QApplication::processEvents();
        const double ms = Millis(frame);
        FrameMax = std::max(FrameMax, ms);
        if (ms > 16.0) ++Over16;
    }
};

void WaitForFirstFile(TFormView& view) {
    while (view.CurrentResult() < 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

int Bench(const std::string& folderArgument) {
    const fs::path folder = folderArgument.empty()
                                ? fs::temp_directory_path() / "kw-viewer-bench-data"
                                : fs::path(folderArgument);
    fs::create_directories(folder);
    if (!fs::exists(folder / "big.txt") || fs::file_size(folder / "big.txt") != 100u * Lines) {
        WriteBigFile(folder / "big.txt");
    }
    TSearch search;
    QElapsedTimer clock;
    clock.start();
    search.Run(folder.string() + "/", "needle");
    std::printf("search_ms %.1f\n", Millis(clock));
    TViewerRows rows(search.Manager);

    clock.restart();
    TFormView view(search.Manager, rows, 0);
    view.resize(1200, 800);
    view.show();
    view.RowCountChanged(search.Manager.ResultCount());
    WaitForFirstFile(view);
    view.Text().viewport()->repaint();
    std::printf("first_paint_ms %.1f\n", Millis(clock));

    // Next held down: every step scrolls and paints. 5,000 steps from the top, a jump
    // to 5,000 matches before the end, and the last 5,000 steps.
    TStepTimes times;
    TZqCustomEdit& text = view.Text();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < SampledSteps; ++i) times.Step(view);
    text.GotoFragment(Lines - 1 - 2 * SampledSteps);
    for (int i = 0; i < SampledSteps; ++i) times.Step(view);
    const double sampled = Millis(total);
    std::printf("next_steps_timed %d\n", 2 * SampledSteps);
    std::printf("next_step_mean_ms %.3f\n", sampled / (2 * SampledSteps));
    std::printf("next_to_last_estimate_ms %.0f\n", sampled / (2 * SampledSteps) * (Lines - 1));
    std::printf("frame_max_ms %.3f\n", times.FrameMax);
    std::printf("frames_over_16ms %d\n", times.Over16);
    const int current = text.Fragments().Current;
    std::printf("last_fragment_reached %s (caret line %d)\n",
                current == text.Fragments().Count() - 1 ? "yes" : "no", text.CaretLine());
    return current == text.Fragments().Count() - 1 ? 0 : 1;
}

int Shot(const std::string& folder, const std::string& word, const std::string& png, int around) {
    TSearch search;
    search.Run(folder.back() == '/' ? folder : folder + "/", word);
    if (search.Manager.ResultCount() == 0) return 1;
    TViewerRows rows(search.Manager);
    int most = 0;  // the file with the most matches
    for (int i = 1; i < search.Manager.ResultCount(); ++i) {
        if (search.Manager.MatchCountOf(i) > search.Manager.MatchCountOf(most)) most = i;
    }
    TFormView view(search.Manager, rows, most);
    view.resize(1200, 760);
    view.show();
    view.RowCountChanged(search.Manager.ResultCount());
    WaitForFirstFile(view);
    if (around >= 0) {
        view.Action(acShowLineOnly)->trigger();
        view.LinesAroundBox()->setCurrentIndex(around);
    }
    view.RunAction(acNextMatch);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return view.grab().save(QString::fromStdString(png)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitSettings(BenchProgramFolder());
    Options = TOptionsRecord{};
    const std::string mode = argc > 1 ? argv[1] : "";
    int status = 2;
    if (mode == "bench") {
        status = Bench(argc > 2 ? argv[2] : "");
    } else if (mode == "shot" && argc >= 5) {
        status = Shot(argv[2], argv[3], argv[4], argc > 5 ? std::atoi(argv[5]) : -1);
    } else {
        std::fprintf(stderr, "bench_viewer bench [FOLDER] | shot FOLDER WORD PNG [AROUND]\n");
    }
    DoneSettings();
    return status;
}
