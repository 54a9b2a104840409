// The settings-location rule: portable program folders keep everything beside the
// program, any other keeps the user's files in the XDG folders; the shipped files come
// from beside the program or from the installed layout; and the start-up step opens
// what the rule chose, making the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "foundation/SettingsPlaces.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// Sets (or, given nullopt, removes) an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class SettingsPlacesTest : public ::testing::Test {
  protected:
    std::string Bin() const { return root_.Folder() + "prefix/bin/"; }
    TUserFolders User() const { return {root_.Folder() + "config/", root_.Folder() + "state/"}; }
    void SetUp() override { fs::create_directories(Bin()); }

    test::TempFolder root_;
};

TEST_F(SettingsPlacesTest, PortableOnlyWithTheMarkerOrAWritableSettingsFile) {
    const struct {
        const char* name;
        const char* file;  // written into the program folder
        bool portable;
    } cases[] = {
        {"nothing beside the program", nullptr, false},
        {"the marker", "kw.portable", true},
        {"a settings file the user may write", "kw.ini", true},
        {"an options file alone", "kw.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder program;
        if (c.file) program.Write(c.file, "");
        const TSettingsPlaces places = ChooseSettingsPlaces(program.Folder(), User());
        EXPECT_EQ(places.Portable, c.portable);
        EXPECT_EQ(places.ProgramFolder, program.Folder());
        if (c.portable) {
            EXPECT_EQ(places.SettingsFolder, program.Folder());
            EXPECT_EQ(places.StateFolder, program.Folder());
        } else {
            EXPECT_EQ(places.SettingsFolder, root_.Folder() + "config/seekwright/");
            EXPECT_EQ(places.StateFolder, root_.Folder() + "state/seekwright/");
        }
    }
}

// Root may write any file, so only another user sees the refusal (the test command runs
// the tests that skip as root again as a throwaway user).
TEST_F(SettingsPlacesTest, ASettingsFileTheUserMayNotWriteIsNotPortable) {
    test::TempFolder program;
    program.Write("kw.ini", "");
    fs::permissions(program.File("kw.ini"), fs::perms::owner_read);
    if (std::ofstream(program.File("kw.ini"), std::ios::app)) {
        GTEST_SKIP() << "permissions do not stop this user";
    }
    const TSettingsPlaces places = ChooseSettingsPlaces(program.Folder(), User());
    EXPECT_FALSE(places.Portable);
    EXPECT_EQ(places.SettingsFolder, root_.Folder() + "config/seekwright/");
    EXPECT_EQ(places.StateFolder, root_.Folder() + "state/seekwright/");
}

TEST_F(SettingsPlacesTest, WithoutUserFoldersTheSettingsStayInTheProgramFolder) {
    for (const TUserFolders& user :
         {TUserFolders{}, TUserFolders{"/c/", ""}, TUserFolders{"", "/s/"}}) {
        const TSettingsPlaces places = ChooseSettingsPlaces(Bin(), user);
        EXPECT_TRUE(places.Portable);
        EXPECT_EQ(places.SettingsFolder, Bin());
        EXPECT_EQ(places.StateFolder, Bin());
    }
}

TEST_F(SettingsPlacesTest, ShippedFilesBesideTheProgramOrInTheInstalledLayout) {
    // Installed: nothing beside the program, the shared folder and library folder of
    // the prefix (found from the program's folder without a trailing separator too).
    for (const std::string& folder : {Bin(), Bin().substr(0, Bin().size() - 1)}) {
        const TSettingsPlaces installed = ChooseSettingsPlaces(folder, User());
        EXPECT_EQ(installed.ProgramFolder, Bin());
        EXPECT_EQ(installed.ShippedFolder, InstalledShippedFolder(Bin()));
        EXPECT_EQ(installed.LibraryFolder, InstalledLibraryFolder(Bin()));
    }
    for (const std::string& folder :
         {InstalledShippedFolder(Bin()), InstalledLibraryFolder(Bin())}) {
        EXPECT_EQ(folder.back(), '/');
        EXPECT_EQ(folder.rfind(root_.Folder() + "prefix/", 0), 0u) << folder;
        EXPECT_EQ(folder.find("/../"), std::string::npos) << folder;
        EXPECT_NE(folder, Bin());
    }
    // A folder with "lang/" beside the program holds the shipped files and the library,
    // whether its settings are portable or not.
    fs::create_directory(Bin() + "lang");
    for (bool marker : {false, true}) {
        if (marker) root_.Write("prefix/bin/kw.portable", "");
        const TSettingsPlaces beside = ChooseSettingsPlaces(Bin(), User());
        EXPECT_EQ(beside.Portable, marker);
        EXPECT_EQ(beside.ShippedFolder, Bin());
        EXPECT_EQ(beside.LibraryFolder, Bin());
    }
}

TEST(UserFoldersFromEnvironment, FollowTheXdgRules) {
    const struct {
        const char* name;
        std::optional<std::string> config, state, home;
        std::string expectConfig, expectState;
    } cases[] = {
        {"both set", "/x/config", "/x/state/", "/home/u", "/x/config/", "/x/state/"},
        {"unset: under the home folder", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/",
         "/home/u/.local/state/"},
        {"empty counts as unset", "", "", "/home/u/", "/home/u/.config/", "/home/u/.local/state/"},
        {"a relative value is ignored", "rel/config", "state", "/home/u", "/home/u/.config/",
         "/home/u/.local/state/"},
        {"no usable home", std::nullopt, "/x/state", "relative/home", "", "/x/state/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        ScopedEnvironment state("XDG_STATE_HOME", c.state);
        ScopedEnvironment home("HOME", c.home);
        const TUserFolders folders = UserFoldersFromEnvironment();
        EXPECT_EQ(folders.ConfigHome, c.expectConfig);
        EXPECT_EQ(folders.StateHome, c.expectState);
    }
}

TEST_F(SettingsPlacesTest, StartInTheUsersFoldersMakesThemPrivateAndReadsTheInstalledFiles) {
    root_.Write(InstalledShippedFolder(Bin()).substr(root_.Folder().size()) + "lang/langeng.ini",
                "[String]\r\n0196=installed text\r\n");
    const TSettingsPlaces places = ChooseSettingsPlaces(Bin(), User());
    ASSERT_FALSE(places.Portable);
    InitSettings(places);
    const std::string config = root_.Folder() + "config/seekwright/";
    const std::string state = root_.Folder() + "state/seekwright/";
    EXPECT_EQ(ProgramFolder, Bin());
    EXPECT_EQ(SettingsPath, config + "kw.ini");
    EXPECT_EQ(OptionsPath, config + "kw.dat");
    EXPECT_EQ(BackupListPath, state + "Backup.lst");
    EXPECT_EQ(ResultLogPath, state + "KWResult.Txt");
    EXPECT_EQ(HelpFolder, InstalledShippedFolder(Bin()) + "help/");
    EXPECT_EQ(LanguagePath, InstalledShippedFolder(Bin()) + "lang/langeng.ini");
    EXPECT_EQ(LibraryFolder, InstalledLibraryFolder(Bin()));
    EXPECT_EQ(LangText(196), "installed text");
    for (const std::string& folder : {config, state, root_.Folder() + "config/"}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // The folders are made, the files only by their first write.
    EXPECT_FALSE(fs::exists(SettingsPath));
    SettingsFile->WriteString("Option", "Language", "langeng.ini");
    EXPECT_TRUE(fs::exists(SettingsPath));
    DoneSettings();
    EXPECT_TRUE(LanguageFolder.empty());
    EXPECT_TRUE(LibraryFolder.empty());
}

// A settings folder that cannot be made does not stop the start; the first write
// names the file it could not write.
TEST_F(SettingsPlacesTest, UnusableUserFolderIsReportedByTheFirstWrite) {
    root_.Write("config", "a file where the folder would go");
    InitSettings(ChooseSettingsPlaces(Bin(), User()));
    EXPECT_EQ(HistoryLimit, DefaultHistoryLimit);
    try {
        SettingsFile->WriteString("Option", "History Records", "20");
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(SettingsPath), std::string::npos) << error.what();
    }
    DoneSettings();
}

}  // namespace
}  // namespace kw
