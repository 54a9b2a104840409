// kw under the settings-location rule, driven offscreen: installed, each user's
// settings, options and log go to that user's XDG folders and the window takes its
// language file and resource library from the installed layout; a portable program
// folder keeps everything beside the program.
#include <QLabel>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <set>

#include "foundation/SettingsPlaces.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowDriving.h"
#include "ui/InputHistory.h"
#include "ui/MainWindow.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// An installed prefix, less the program file itself: the resource library and the
// language file where a kw in PREFIX/bin/ looks for them.
class InstalledPrefix : public TempFolder {
  public:
    InstalledPrefix() {
        fs::create_directories(Bin());
        fs::create_directories(InstalledLibraryFolder(Bin()));
        fs::create_symlink(fs::path(KW_BIN_DIR) / "libZqRes.so",
                           InstalledLibraryFolder(Bin()) + "libZqRes.so");
        fs::create_directories(InstalledShippedFolder(Bin()) + "lang");
        fs::copy_file(fs::path(KW_SOURCE_DIR) / "lang/langeng.ini",
                      InstalledShippedFolder(Bin()) + "lang/langeng.ini");
    }
    std::string Bin() const { return Folder() + "usr/bin/"; }
};

// A user's folders below a home of their own.
TUserFolders UserIn(const std::string& home) {
    return {home + ".config/", home + ".local/state/"};
}

// One start of the program: the settings as the rule places them, the options loaded.
class Session {
  public:
    Session(const std::string& programFolder, const TUserFolders& user) {
        InitSettings(ChooseSettingsPlaces(programFolder, user));
        Options = TOptionsRecord{};
        LoadOptions();
    }
    ~Session() { DoneSettings(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// A folder with one file to find.
class FixtureTree : public TempFolder {
  public:
    FixtureTree() { Write("a.txt", "a needle here\n"); }
};

// The names of every file below `folder`.
std::set<std::string> FileNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

class SettingsPlacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> MakeForm() {
        auto form = std::make_unique<TMainForm>();  // throws without the resource library
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
        return form;
    }

    // A search for `text` over `tree`, and the window closed again (saving the session).
    void SearchAndClose(const std::string& tree, const QString& text) {
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->InputLabel(0)->text(), QString("&Text to find:"));
        Type(form->SearchBox(), text);
        Type(form->PathBox(), QString::fromStdString(tree));
        Type(form->FilterBox(), "*.txt");
        QTest::keyClick(form.get(), Qt::Key_F5);
        QVERIFY(WaitForJobEnd(*form));
    }

  private slots:
    void InstalledKeepsEachUsersFilesInTheirOwnFolders() {
        InstalledPrefix prefix;
        TempFolder homes;
        FixtureTree tree;
        ScriptedBoxes boxes;
        const std::string first = homes.Folder() + "first/", second = homes.Folder() + "second/";
        {
            Session session(prefix.Bin(), UserIn(first));
            QCOMPARE(SettingsPath, first + ".config/seekwright/kw.ini");
            SearchAndClose(tree.Folder(), "needle");
            QCOMPARE(ReadHistory(*SettingsFile, SectionSearchString), THistory{"needle"});
        }
        QCOMPARE(FileNames(first + ".config"), (std::set<std::string>{"kw.ini", "kw.dat"}));
        QCOMPARE(FileNames(first + ".local/state"), std::set<std::string>{"KWResult.Txt"});
        QVERIFY(ReadFile(first + ".local/state/seekwright/KWResult.Txt").find("a.txt") !=
                std::string::npos);
        {
            // The second user starts afresh and keeps their own history.
            Session session(prefix.Bin(), UserIn(second));
            QCOMPARE(ReadHistory(*SettingsFile, SectionSearchString), THistory{});
            SearchAndClose(tree.Folder(), "thread");
            QCOMPARE(ReadHistory(*SettingsFile, SectionSearchString), THistory{"thread"});
        }
        {
            Session session(prefix.Bin(), UserIn(first));
            QCOMPARE(ReadHistory(*SettingsFile, SectionSearchString), THistory{"needle"});
        }
        // The installed folders are only read.
        QCOMPARE(FileNames(prefix.Folder()), (std::set<std::string>{"libZqRes.so", "langeng.ini"}));
    }

    void PortableFolderKeepsEverythingBesideTheProgram() {
        GuiProgramFolder program;  // language file and library beside the program
        DoneSettings();
        program.Write("kw.portable", "");
        TempFolder home;
        FixtureTree tree;
        ScriptedBoxes boxes;
        {
            Session session(program.Folder(), UserIn(home.Folder()));
            QCOMPARE(SettingsPath, program.Folder() + "kw.ini");
            SearchAndClose(tree.Folder(), "needle");
        }
        for (const char* name : {"kw.ini", "kw.dat", "KWResult.Txt"}) {
            QVERIFY2(fs::exists(program.File(name)), name);
        }
        QVERIFY(fs::is_empty(home.Path()));
    }
};

QTEST_MAIN(SettingsPlacesTest)
#include "settings_places_test.moc"
