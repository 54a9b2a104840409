// How long kw takes from the start of main to the first paint of its main window, with
// the start picture shown first, as the program starts: settings and options read, the
// splash made and painted, the main window made, shown and painted.
// bench_start_paint FOLDER cold|histories: FOLDER becomes a program folder (language
// files, help and ZqRes linked in); "cold" starts without a settings file, "histories"
// with 100 entries in each input history. Prints the milliseconds; start_paint.sh runs it.
#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/job/ResultLog.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "ui/InputHistory.h"
#include "ui/MainWindow.h"
#include "ui/SplashForm.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const Clock::time_point MainStart = Clock::now();

class NoDesktop : public kw::ILogOpener {
  public:
    void StartProgram(const std::string&, const std::vector<std::string>&) override {}
    void OpenDocument(const std::string&) override {}
};

// Notes the first paint of the watched window and ends the event loop.
class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
    bool painted = false;
    Clock::time_point at;
};

void MakeProgramFolder(const fs::path& folder, bool histories) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"lang", "help", "libZqRes.so"})
        fs::create_symlink(fs::path(KW_BIN_DIR) / name, folder / name);
    if (!histories) return;
    kw::TIniFile ini((folder / "kw.ini").string());
    ini.WriteInteger("Option", "History Records", 100);
    for (const char* section : {kw::SectionSearchString, kw::SectionReplaceWith,
                                kw::SectionSearchPath, kw::SectionFilesFilter}) {
        kw::THistory items;
        for (int i = 0; i < 100; ++i)
            items.push_back(std::string(section) + " entry " + std::to_string(i));
        kw::WriteHistory(ini, section, items, 0);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_start_paint FOLDER cold|histories\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const bool histories = std::string(argv[2]) == "histories";
    MakeProgramFolder(folder, histories);
    const Clock::time_point start = Clock::now();  // the folder is made by the bench only
    kw::InitSettings(folder.string() + "/");
    kw::LoadOptions();
    double ms = 0;
    {
        QApplication app(argc, argv);
        NoDesktop desktop;
        kw::TSplashForm splash(kw::TSplashForm::TRole::StartPicture, desktop, nullptr);
        splash.show();
        splash.repaint();
        QApplication::processEvents();
        kw::TMainForm form;
        FirstPaint paint;
        form.installEventFilter(&paint);
        form.show();
        QApplication::exec();
        ms = std::chrono::duration<double, std::milli>(paint.at - start).count();
    }
    kw::DoneSettings();
    const double sinceMain =
        std::chrono::duration<double, std::milli>(Clock::now() - MainStart).count();
    std::printf("%s\tstart to first paint %.1f ms\t(whole run from main %.1f ms)\n", argv[2], ms,
                sinceMain);
    return 0;
}
