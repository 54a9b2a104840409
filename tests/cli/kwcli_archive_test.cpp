// kwcli -z and --password-file end to end: RAR and ACE members of the real fixture
// archives printed as ARCHIVE!/MEMBER, ZIP passwords offered from a file, members left
// alone by --replace, no temporary copy left behind, and the command-line errors.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

const fs::path kArchiveFixtures =
    fs::path(KW_SOURCE_DIR) / ".." / "shared" / "fixtures" / "archives";

bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class KwcliArchive : public KwcliTest {
  protected:
    void SetUp() override { fs::create_directory(tree_.Path() / "root"); }

    std::string Root() const { return tree_.Folder() + "root"; }
    void Copy(const std::string& fixture) const {
        fs::copy_file(kArchiveFixtures / fixture,
                      tree_.Path() / "root" / fs::path(fixture).filename());
    }
    // Runs a shell command in the tree's folder.
    void Shell(const std::string& command) const {
        const std::string line = "cd '" + tree_.Folder() + "' && " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }
    // The summary's first words: present only when a job ran.
    static std::string SummaryStart() {
        const std::string summary = LangText(196);
        return summary.substr(0, summary.find('%'));
    }

    TempFolder tree_;
};

// The same program (test.exe, one "DOS mode" stub) in RAR4, RAR5, stored ACE and
// ACE 1.0 compressed archives; each -z selection looks into its kinds only.
TEST_F(KwcliArchive, FixtureMembersPrintAsArchiveAndMember) {
    if (!fs::is_directory(kArchiveFixtures)) {
        GTEST_SKIP() << "archive fixtures not found in " << kArchiveFixtures.string();
    }
    for (const char* f :
         {"rar/Rar.rar", "rar/Rar5.rar", "ace/Ace.store.ace", "ace/Ace.method1.ace"})
        Copy(f);
    const std::string root = Root() + "/";
    const std::string rar =
        root + "Rar.rar!/exe/test.exe\t1\n" + root + "Rar5.rar!/exe/test.exe\t1\n";
    const std::string ace =
        root + "Ace.method1.ace!/exe\\test.exe\t1\n" + root + "Ace.store.ace!/exe\\test.exe\t1\n";
    struct TCase {
        std::string Kinds;
        std::string Out;
    } cases[] = {
        {"rar", rar},
        {"ACE", ace},
        {"zip,ace,rar", ace + rar},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kinds);
        const TKwcliRun run =
            RunKwcli({"--sort", "-z", c.Kinds, "cannot be run in DOS mode", Root(), "*.exe"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
    }
    const TKwcliRun none = RunKwcli({"cannot be run in DOS mode", Root(), "*.exe"});
    EXPECT_EQ(none.Status, 1) << "without -z no archive is looked into";
}

// An archive that cannot be read is named on standard error as not searched, and the
// job fails for it; the others are searched. A file that is no archive at all was
// searched as the file it is.
TEST_F(KwcliArchive, UnreadableArchiveIsReportedAndTheJobGoesOn) {
    if (!fs::is_directory(kArchiveFixtures)) {
        GTEST_SKIP() << "archive fixtures not found in " << kArchiveFixtures.string();
    }
    Copy("rar/Rar.Encrypted.rar");
    Copy("rar/Rar5.rar");
    tree_.Write("root/text.ace", "no archive, only words\n");
    const TKwcliRun run = RunKwcli({"-z", "rar,ace", "cannot be run in DOS mode", Root(), "*"});
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(run.Out, Root() + "/Rar5.rar!/exe/test.exe\t1\n");
    EXPECT_NE(run.Err.find("kwcli: " + Root() + "/Rar.Encrypted.rar: "), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("kwcli: " + Root() + "/text.ace: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(LangText(25242)), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(LangTextFmt(25007, {int64_t{1}})), std::string::npos) << run.Err;
}

TEST_F(KwcliArchive, PasswordsComeFromTheFileOnly) {
    if (!HaveTool("zip")) GTEST_SKIP() << "the program zip is not installed";
    tree_.Write("note.txt", "a needle in a locked note\n");
    Shell("zip -q -P s3cret root/locked.zip note.txt");
    tree_.Write("right", "wrong\r\ns3cret\n");
    tree_.Write("wrong", "nope\n");
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        int Status;
        std::string Out;
    } cases[] = {
        {"right password after a wrong one",
         {"--password-file", tree_.File("right")},
         0,
         Root() + "/locked.zip!/note.txt\t1\n"},
        {"wrong password", {"--password-file=" + tree_.File("wrong")}, 2, ""},
        {"no password file: never asked", {}, 2, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {"-z", "zip", "needle", Root()});
        const TKwcliRun run = RunKwcli(args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err.find("s3cret"), std::string::npos) << "a password was printed";
        if (c.Status == 2) {
            EXPECT_NE(run.Err.find("kwcli: " + Root() + "/locked.zip!/note.txt: "),
                      std::string::npos)
                << run.Err;
        }
    }
    const TKwcliRun missing =
        RunKwcli({"--password-file", tree_.File("absent"), "-z", "zip", "needle", Root()});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("password file"), std::string::npos) << missing.Err;
    EXPECT_EQ(missing.Err.find(SummaryStart()), std::string::npos) << "no job ran";
}

// Every file member of every ACE fixture (the crafted ones aside) is read and searched:
// encrypted ones with the passwords of the file, tried in turn after a wrong one;
// sound, executable and delta modes; solid chains and volume sets. A member that did
// not decode to its CRC would be missing and named on standard error. A member prints
// when it holds a byte other than NUL (the expression) or a NUL (the plain text).
TEST_F(KwcliArchive, EveryAceFixtureMemberIsSearched) {
    if (!fs::is_directory(kArchiveFixtures)) {
        GTEST_SKIP() << "archive fixtures not found in " << kArchiveFixtures.string();
    }
    const std::map<std::string, int> membersWithBytes = {
        {"ALCHT.ACE", 1},
        {"Ace.encrypted.ace", 3},
        {"Ace.method1-solid.ace", 3},
        {"Ace.method1.ace", 3},
        {"Ace.method2-solid.ace", 3},
        {"Ace.method2.ace", 3},
        {"Ace.store.ace", 3},
        {"Ace.store.largefile.ace", 1},
        {"Ace.store.split.ace", 3},
        {"Patch.ace", 1},
        {"dir2.ace", 35},
        {"multivol2.ace", 37},
        {"multivolume.ace", 77},
        {"onefile.ace", 1},
        {"passwd.ace", 1},
        {"passwd2.ace", 1},
        {"trps.ace", 1},
        {"zdir.ace", 19},
    };
    for (const auto& entry : fs::directory_iterator(kArchiveFixtures / "ace")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".md5") || name.starts_with("dirtraversal") ||
            name == "out_of_bounds.ace")
            continue;
        Copy("ace/" + name);
    }
    tree_.Write("passwords", "wrong\ntest\npass\n1234\n");
    std::map<std::string, std::set<std::string>> found;
    for (const std::vector<std::string>& search :
         {std::vector<std::string>{"-e", "[\\x01-\\xff]"}, std::vector<std::string>{"\\x00"}}) {
        std::vector<std::string> args = {"-z", "ace", "--password-file", tree_.File("passwords")};
        args.insert(args.end(), search.begin(), search.end());
        args.insert(args.end(), {Root(), "*"});
        const TKwcliRun run = RunKwcli(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err.find("kwcli: "), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("1234"), std::string::npos) << "a password was printed";
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);) {
            const size_t bang = line.find("!/");
            if (bang == std::string::npos) continue;
            const std::string archive = line.substr(Root().size() + 1, bang - Root().size() - 1);
            found[archive].insert(line.substr(bang + 2, line.find('\t') - bang - 2));
        }
    }
    std::map<std::string, int> counted;
    for (const auto& [archive, members] : found)
        counted[archive] = static_cast<int>(members.size());
    EXPECT_EQ(counted, membersWithBytes);

    // What the members hold: a sound file, a program behind a password, a text behind
    // another one.
    const struct {
        const char* Find;
        std::vector<std::string> Lines;
    } contents[] = {
        {"WAVEfmt",
         {"/dir2.ace!/dir2\\notification.wav\t1",
          "/multivol2.ace!/multivol2\\notification.wav\t1"}},
        {"cannot be run in DOS mode", {"/Ace.encrypted.ace!/exe\\test.exe\t1"}},
        {"AC_DEFUN([AM_GNU_GETTEXT],",
         {"/multivolume.ace!/aclocal\\gettext.m4\t1", "/passwd.ace!/passwd.m4\t1"}},
    };
    for (const auto& c : contents) {
        SCOPED_TRACE(c.Find);
        const TKwcliRun run = RunKwcli({"-z", "ace", "--password-file", tree_.File("passwords"),
                                        c.Find, Root(), "*.m4;*.wav;*.exe"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        for (const std::string& line : c.Lines)
            EXPECT_NE(run.Out.find(Root() + line + "\n"), std::string::npos) << line;
    }
}

// Without the right password the encrypted members are named as not searched, the
// others are searched, and no password is printed.
TEST_F(KwcliArchive, AceMembersWithoutTheirPasswordAreLeftOut) {
    if (!fs::is_directory(kArchiveFixtures)) {
        GTEST_SKIP() << "archive fixtures not found in " << kArchiveFixtures.string();
    }
    Copy("ace/Ace.encrypted.ace");
    Copy("ace/Ace.method2.ace");
    tree_.Write("passwords", "pass\n1234\n");
    const TKwcliRun run =
        RunKwcli({"--sort", "-z", "ace", "--password-file", tree_.File("passwords"),
                  "cannot be run in DOS mode", Root(), "*.exe"});
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(run.Out, Root() + "/Ace.method2.ace!/exe\\test.exe\t1\n");
    EXPECT_NE(
        run.Err.find("kwcli: " + Root() + "/Ace.encrypted.ace!/exe\\test.exe: " + LangText(25091)),
        std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("1234"), std::string::npos) << run.Err;
}

// Members are searched but never replaced (status 0); the archive is unchanged; and the
// extracted copies kwcli received are gone when it ends.
TEST_F(KwcliArchive, ReplaceLeavesMembersAndNoTemporaryCopies) {
    if (!HaveTool("zip")) GTEST_SKIP() << "the program zip is not installed";
    tree_.Write("a.txt", "needle in a member\n");
    tree_.Write("b.txt", "nothing in this one\n");
    Shell("zip -q root/docs.zip a.txt b.txt");
    tree_.Write("root/plain.txt", "needle in a file\n");
    const std::string archive = tree_.Read("root/docs.zip");
    TempFolder tmp;
    std::optional<std::string> oldTmp;
    if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    const TKwcliRun run =
        RunKwcli({"--sort", "-z", "zip", "--replace", "pin", "needle", Root(), "*.txt"});
    if (oldTmp) {
        ::setenv("TMPDIR", oldTmp->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Root() + "/docs.zip!/a.txt\t1\t0\n" + Root() + "/plain.txt\t1\t1\n");
    EXPECT_EQ(tree_.Read("root/docs.zip"), archive);
    EXPECT_EQ(tree_.Read("root/plain.txt"), "pin in a file\n");
    EXPECT_TRUE(fs::is_empty(tmp.Path())) << "temporary files were left behind";
}

// A stored member's text is in the archive's own bytes too, so the archive itself is
// found as a plain file; rewritten as one it would no longer open. It is left alone,
// and the report says why.
TEST_F(KwcliArchive, ArchiveSearchedInsideIsNeverReplacedAsAPlainFile) {
    if (!HaveTool("zip")) GTEST_SKIP() << "the program zip is not installed";
    tree_.Write("a.txt", "needle in a stored member\n");
    Shell("zip -q -0 root/docs.zip a.txt");
    tree_.Write("root/plain.txt", "needle in a file\n");
    const std::string archive = tree_.Read("root/docs.zip");
    const TKwcliRun run = RunKwcli({"--sort", "-z", "zip", "--replace", "pin", "needle", Root()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Root() + "/docs.zip\t1\t0\n" + Root() + "/docs.zip!/a.txt\t1\t0\n" + Root() +
                           "/plain.txt\t1\t1\n");
    EXPECT_EQ(tree_.Read("root/docs.zip"), archive);
    EXPECT_NE(run.Err.find(Root() + "/docs.zip is an archive whose members are searched"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(tree_.Read("root/plain.txt"), "pin in a file\n");
}

// An archive reached through a link is the same archive: whichever name the walk meets
// first, its members are searched once and its bytes are never rewritten as text.
TEST_F(KwcliArchive, ArchiveReachedThroughALinkIsNeverReplacedAsAPlainFile) {
    if (!HaveTool("zip")) GTEST_SKIP() << "the program zip is not installed";
    struct LinkCase {
        const char* Name;
        const char* Archive;  // under root
        const char* Link;     // under root
        const char* Target;   // the link's text
        const char* Hop;      // under root: a link between them, or nullptr
    };
    const LinkCase cases[] = {
        {"link met before the archive", "sub/target.zip", "notes.txt", "sub/target.zip", nullptr},
        {"archive met before the link", "target.zip", "sub/notes.txt", "../target.zip", nullptr},
        {"link to a link", "sub/target.zip", "notes.txt", "sub/hop", "sub/hop"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder tree;
        fs::create_directories(tree.Path() / "root" / "sub");
        tree.Write("a.txt", "needle in a stored member\n");
        const std::string line =
            "cd '" + tree.Folder() + "' && zip -q -0 root/" + c.Archive + " a.txt >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0);
        fs::create_symlink(c.Target, tree.Path() / "root" / c.Link);
        if (c.Hop) fs::create_symlink("target.zip", tree.Path() / "root" / c.Hop);
        tree.Write("root/plain.txt", "needle in a file\n");
        const std::string archive = tree.Read(std::string("root/") + c.Archive);
        const std::string root = tree.Folder() + "root";
        const TKwcliRun run = RunKwcli({"-r", "-z", "zip", "--replace", "pin", "needle", root});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(tree.Read(std::string("root/") + c.Archive), archive) << run.Out;
        EXPECT_TRUE(fs::is_symlink(tree.Path() / "root" / c.Link));
        EXPECT_EQ(tree.Read("root/plain.txt"), "pin in a file\n");
        // The member is searched once, under whichever name came first.
        size_t members = 0;
        for (size_t at = run.Out.find("!/a.txt"); at != std::string::npos;
             at = run.Out.find("!/a.txt", at + 1)) {
            ++members;
        }
        EXPECT_EQ(members, 1u) << run.Out;
    }
}

// Members that cannot be searched are each named on standard error with their reason
// and counted, and the job exits 2: a member cut off by the end of its archive, one
// larger than the Member Limit of kw.ini (a small bomb: megabytes of zeros), and every
// member when the temporary folder is missing or cannot grow. The readable members
// are still searched.
TEST_F(KwcliArchive, MembersThatCannotBeSearchedAreNamedAndFailTheJob) {
    if (!HaveTool("zip")) GTEST_SKIP() << "the program zip is not installed";
    const TPrivateKwcli kwcli;
    std::ofstream(kwcli.File("kw.ini")) << "[Option]\r\nMember Limit=1\r\n";
    tree_.Write("small.txt", "needle small\n");
    tree_.Write("zeros.txt", std::string(4 << 20, '\0'));
    tree_.Write("some zeros.txt", std::string(200 << 10, '\0'));
    Shell("zip -q bomb.zip small.txt zeros.txt && zip -q some.zip small.txt 'some zeros.txt'");
    std::string scrambled;
    for (uint32_t state = 7; scrambled.size() < 30000;) {
        state = state * 1103515245u + 12345u;
        scrambled += static_cast<char>('a' + (state >> 16) % 26);
    }
    tree_.Write("cut.txt", "needle cut\n" + scrambled);
    Shell("zip -q whole.zip small.txt cut.txt");
    const std::string whole = tree_.Read("whole.zip");
    TempFolder tmp;
    // kwcli is given the folder as "root", so it names what it found below "root/".
    const std::string small = "root/t.zip!/small.txt\t1\n";
    const std::string named = "kwcli: root/t.zip!/";
    struct TCase {
        const char* Name;
        std::string Archive;  // root/t.zip
        std::string Prefix;   // before kwcli: a temporary folder, a file size bound
        std::string Out;
        std::vector<std::string> Err;
        int Skipped;
    } cases[] = {
        {"a member larger than the bound",
         tree_.Read("bomb.zip"),
         "",
         small,
         {named + "zeros.txt: " + LangTextFmt(25093, {int64_t{1}})},
         1},
        {"an archive cut short in a member",
         whole.substr(0, whole.find("PK\x03\x04", 4) + 3000),
         "",
         small,
         {"kwcli: root/t.zip: " + LangTextFmt(25003, {"root/t.zip"}),
          named + "cut.txt: " + LangTextFmt(25092, {""})},
         2},
        {"a temporary folder that is missing",
         whole,
         "TMPDIR='" + tmp.File("missing") + "' ",
         "",
         {named + "small.txt: " + LangTextFmt(25096, {""}),
          named + "cut.txt: " + LangTextFmt(25096, {""})},
         2},
        {"a temporary folder that takes no more bytes",
         tree_.Read("some.zip"),
         "TMPDIR='" + tmp.Folder() + "'; trap '' XFSZ; ulimit -f 64; ",
         small,
         {named + "some zeros.txt: " + LangText(25095)},
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tree_.Write("root/t.zip", c.Archive);
        const std::string command = "cd '" + tree_.Folder() + "' && " + c.Prefix + "exec '" +
                                    kwcli.Program() + "' -z zip needle root '*.txt' >out 2>err";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 2) << tree_.Read("err");
        EXPECT_EQ(tree_.Read("out"), c.Out);
        const std::string err = tree_.Read("err");
        for (const std::string& line : c.Err)
            EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
        EXPECT_NE(err.find(LangTextFmt(25007, {int64_t{c.Skipped}})), std::string::npos) << err;
        EXPECT_TRUE(!fs::exists(tmp.Path()) || fs::is_empty(tmp.Path())) << "a copy was left";
    }
}

// Two members of one name are both searched and told apart as "name" and "name (2)",
// in the plain and the JSON output alike.
TEST_F(KwcliArchive, MembersOfOneNameAreBothSearchedAndToldApart) {
    if (!HaveTool("python3")) GTEST_SKIP() << "the program python3 is not installed";
    tree_.Write("make.py",
                "import warnings, zipfile\n"
                "warnings.simplefilter('ignore')\n"
                "with zipfile.ZipFile('root/dup.zip', 'w') as z:\n"
                "    z.writestr('notes.txt', 'needle\\n')\n"
                "    z.writestr('notes.txt', 'needle, needle\\n')\n");
    Shell("python3 make.py");
    const TKwcliRun run = RunKwcli({"--sort", "-z", "zip", "needle", Root(), "*.txt"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              Root() + "/dup.zip!/notes.txt\t1\n" + Root() + "/dup.zip!/notes.txt (2)\t2\n");
    const TKwcliRun json = RunKwcli({"--json", "-z", "zip", "needle", Root(), "*.txt"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("notes.txt (2)"), std::string::npos) << json.Out;
}

TEST_F(KwcliArchive, BadArchiveOptionsStartNothing) {
    tree_.Write("root/a.txt", "needle\n");
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {"-z without kinds", {"needle", Root(), "-z"}, "option -z needs the archive kinds"},
        {"unknown kind", {"-z", "tar", "needle", Root()}, "unknown archive kind \"tar\""},
        {"empty kind between commas",
         {"-z", "zip,,rar", "needle", Root()},
         "unknown archive kind \"\""},
        {"empty kinds", {"-z", "", "needle", Root()}, "unknown archive kind \"\""},
        {"kinds glued to a bundle",
         {"-rzzip;rar", "needle", Root()},
         "unknown archive kind \"zip;rar\""},
        {"--password-file without a file", {"needle", Root(), "--password-file"}, "needs a file"},
        {"--password-file= empty", {"--password-file=", "needle", Root()}, "needs a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKwcliRun run = RunKwcli(c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find(SummaryStart()), std::string::npos) << run.Err;
    }
    // The accepted spellings of the same options.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-rzZIP", "needle", Root()},
          std::vector<std::string>{"-rz", "zip,Rar", "needle", Root()}}) {
        const TKwcliRun run = RunKwcli(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, Root() + "/a.txt\t1\n");
    }
}

}  // namespace
}  // namespace kw::test
