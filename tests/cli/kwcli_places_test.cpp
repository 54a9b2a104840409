// Where kwcli keeps its result log and finds its language file, end to end: a copy of
// kwcli laid out as installed keeps the log in the user's XDG state folder and reads
// the installed language file; a portable program folder keeps the log beside itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/SettingsPlaces.h"
#include "foundation/TextIds.h"
#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The XDG folders of the child processes, for the life of the object.
class UserFolders {
  public:
    UserFolders() {
        Save("XDG_CONFIG_HOME", config_);
        Save("XDG_STATE_HOME", state_);
        setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
        setenv("XDG_STATE_HOME", State().c_str(), 1);
    }
    ~UserFolders() {
        Restore("XDG_CONFIG_HOME", config_);
        Restore("XDG_STATE_HOME", state_);
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    std::string Config() const { return home_.Folder() + "config"; }
    std::string State() const { return home_.Folder() + "state"; }

  private:
    static void Save(const char* name, std::optional<std::string>& old) {
        if (const char* value = std::getenv(name)) old = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& old) {
        if (old) {
            setenv(name, old->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    TempFolder home_;
    std::optional<std::string> config_, state_;
};

// kwcli as installed below a prefix: PREFIX/bin/kwcli and the language files where an
// installed program looks for them.
class InstalledKwcli {
  public:
    InstalledKwcli() {
        fs::create_directories(prefix_.Path() / "bin");
        fs::copy_file(fs::path(KW_BIN_DIR) / "kwcli", Bin() + "kwcli");
        const fs::path lang = fs::path(InstalledShippedFolder(Bin())) / "lang";
        fs::create_directories(lang);
        fs::copy(fs::path(KW_BIN_DIR) / "lang", lang, fs::copy_options::recursive);
    }
    std::string Bin() const { return prefix_.Folder() + "bin/"; }
    std::string Program() const { return Bin() + "kwcli"; }

  private:
    TempFolder prefix_;
};

class KwcliPlaces : public KwcliTest {
  protected:
    void SetUp() override { tree_.Write("a.txt", "a needle\n"); }
    TempFolder tree_;
    UserFolders user_;
};

TEST_F(KwcliPlaces, InstalledKeepsTheLogInTheUsersStateFolderAndReadsTheInstalledTexts) {
    const InstalledKwcli kwcli;
    const TKwcliRun run = RunKwcli({"needle", tree_.Folder()}, "", kwcli.Program());
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string log = user_.State() + "/seekwright/KWResult.Txt";
    EXPECT_NE(ReadWhole(log).find(tree_.File("a.txt")), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(kwcli.Bin() + "KWResult.Txt"));
    // Both folders are made at the start, private to the user.
    for (const std::string& folder :
         {user_.Config() + "/seekwright", user_.State() + "/seekwright"}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // The messages come from the installed language file.
    const TKwcliRun empty = RunKwcli({"", tree_.Folder()}, "", kwcli.Program());
    EXPECT_EQ(empty.Status, 2);
    ASSERT_FALSE(LangText(TextSearchTextEmpty).empty());
    EXPECT_EQ(empty.Err, "kwcli: " + LangText(TextSearchTextEmpty) + "\n");
}

TEST_F(KwcliPlaces, PortableFolderKeepsTheLogBesideTheProgram) {
    for (const char* keeper : {"kw.portable", "kw.ini"}) {
        SCOPED_TRACE(keeper);
        const TPrivateKwcli kwcli;  // the marker is copied; take it away for kw.ini
        if (std::string(keeper) == "kw.ini") {
            fs::remove(kwcli.File("kw.portable"));
            std::ofstream(kwcli.File("kw.ini")) << "[Option]\r\n";
        }
        const TKwcliRun run = RunKwcli({"needle", tree_.Folder()}, "", kwcli.Program());
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(ReadWhole(kwcli.File("KWResult.Txt")).find(tree_.File("a.txt")),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(user_.State() + "/seekwright"));
        EXPECT_FALSE(fs::exists(user_.Config() + "/seekwright"));
    }
}

}  // namespace
}  // namespace kw::test
