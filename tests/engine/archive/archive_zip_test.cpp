// The archive layer on ZIP archives made in the test (zip, 7z, python3): type
// detection from contents, masks, traditional and AES passwords (wrong ones never
// count as opened), hostile member names, and the extracted file on failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/job/JobRecords.h"
#include "tests/engine/archive/ArchiveSupport.h"

namespace kw {
namespace {

using namespace arctest;

// The shell's command -v exits with 0 only when it finds the program, so the status alone decides.
// The name goes into the command line unquoted, which suits the plain literal names passed here.
bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// expand in the test body itself. Put it before the first Run that needs the tool, or a machine
// without the tool fails the test instead of skipping it.
#define REQUIRE_TOOL(tool) \
    if (!HaveTool(tool)) GTEST_SKIP() << "the program " << tool << " is not installed"

// Gives each test its own temporary folder holding two source files, and the helpers that fill it,
// read it and run archive tools in it. Names passed to P, Write and Read are relative to that
// folder.
class ArcZip : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // that outlives the call: a named string, not a temporary.
        std::string pattern = (fs::temp_directory_path() / "kw-arczip-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        // 60 lines of 18 bytes, 1080 in all. The repetition makes the text shrink well, so zip
        // really deflates it when a test asks for compression.
        Write("a.txt", Repeat("alpha needle text\n", 60));
        Write("b.doc", Repeat("bravo document\n", 40));
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Repeat(const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before a following Run reads the file.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs a shell command inside the test folder.
    void Run(const std::string& command) const {
        std::string line = "cd '" + dir_.string() + "' && " + command + " >/dev/null 2>&1";
        // A failed assertion here leaves only Run; the calling test goes on with its next
        // statement. In a chain joined by && one failing command is enough to give a nonzero
        // status.
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

    fs::path dir_;
};

TEST_F(ArcZip, TypeComesFromTheContentsNotTheName) {
    REQUIRE_TOOL("zip");
    Run("zip -q plain.zip a.txt b.doc");
    Write("text.zip", "just some text, no archive\n");
    Write("empty.zip", "");
    // 1002 bytes that begin like a DOS program. Alone they must give type 0; the same bytes in
    // front of a real archive must give atZipExe.
    Write("stub.bin", "MZ" + std::string(1000, '\x90'));
    // Putting the stub in front shifts the archive by 1002 bytes, while its stored offsets still
    // count from the old start. zip -A rewrites them to fit the joined file.
    Run("cat stub.bin plain.zip > sfx.exe && zip -q -A sfx.exe");
    Run("cp plain.zip disguised.txt");
    struct TCase {
        std::string File;
        int Type;
    };
    // missing.zip is never created: detection answers 0 for a file that is not there, just as for
    // an empty one, and does not throw.
    for (const TCase& c : std::vector<TCase>{{"plain.zip", atZip},
                                             {"text.zip", 0},
                                             {"empty.zip", 0},
                                             {"missing.zip", 0},
                                             {"sfx.exe", atZipExe},
                                             {"disguised.txt", atZip},
                                             {"stub.bin", 0}}) {
        EXPECT_EQ(DetectArcType(P(c.File)), c.Type) << c.File;
    }
    auto sfx = OpenArchive(P("sfx.exe"));
    EXPECT_EQ(sfx->ArcType(), atZipExe);
    EXPECT_EQ(ExtractText(*sfx, "a.txt"), Read("a.txt"));
    // Where DetectArcType answers 0, OpenArchive throws. ADD_FAILURE is reached only if it
    // returned normally.
    try {
        OpenArchive(P("text.zip"));
        ADD_FAILURE() << "a text file opened as an archive";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Kind, TArchiveErrorKind::NotAnArchive);
    }
}

TEST_F(ArcZip, OnlyMembersMatchingTheMaskAreListed) {
    REQUIRE_TOOL("zip");
    // With -r zip also stores an entry for the folder sub itself. The lists below name only files,
    // so that entry must not be reported even for the mask *.
    Run("mkdir -p sub && cp a.txt sub/c.TXT && cp b.doc noext && zip -q -r m.zip a.txt b.doc "
        "sub noext");
    auto reader = OpenArchive(P("m.zip"));
    struct TCase {
        std::string Mask;
        std::vector<std::string> Listed;
    };
    // The expected lists follow the order in the archive. *.txt also takes sub/c.TXT, so masks
    // ignore case and reach into subfolders, and *.* takes noext although that name has no dot.
    for (const TCase& c : std::vector<TCase>{
             {"*.txt", {"a.txt", "sub/c.TXT"}},
             {"*.*", {"a.txt", "b.doc", "sub/c.TXT", "noext"}},
             {"*", {"a.txt", "b.doc", "sub/c.TXT", "noext"}},
             {"b.*", {"b.doc"}},
             {"*.pdf", {}},
         }) {
        // A new listing for each mask, because ListInto appends: results of an earlier mask would
        // otherwise stay in it.
        TListing listing;
        ListInto(*reader, c.Mask, listing);
        EXPECT_EQ(Names(listing.Members), c.Listed) << c.Mask;
    }
    EXPECT_EQ(ExtractText(*reader, "sub/c.TXT"), Read("a.txt"));
    EXPECT_THROW(ExtractText(*reader, "c.TXT"), EArchiveError);  // names are exact
}

// Traditional encryption checks one byte of the password, so about 1 in 256 wrong
// passwords gets past libarchive's first check; only a member read whole with its
// CRC matching counts as opened. Stored and deflated data fail differently.
TEST_F(ArcZip, WrongTraditionalPasswordsNeverOpenAMember) {
    REQUIRE_TOOL("zip");
    // -0 stores the data and -6 deflates it. Wrongly decrypted deflate data can already break the
    // decompressor, while stored data can be read to its end and is caught only by the CRC.
    for (const char* level : {"-0", "-6"}) {
        SCOPED_TRACE(level);
        // zip updates an archive that already exists, so the second round has to begin without the
        // first one's file.
        fs::remove(dir_ / "t.zip");
        Run(std::string("zip -q ") + level + " -P secret t.zip a.txt");
        auto reader = OpenArchive(P("t.zip"));
        // At 1 in 256, about six of 1500 wrong passwords are expected to pass the one-byte check,
        // so the later checks get exercised as well.
        for (int i = 0; i < 1500; ++i) {
            reader->SetPasswords({"wrong" + std::to_string(i)});
            try {
                ExtractText(*reader, "a.txt");
                ADD_FAILURE() << "opened with wrong" << i;
            } catch (const EArchiveError& e) {
                ASSERT_EQ(e.Kind, TArchiveErrorKind::WrongPassword) << e.Message();
            }
        }
        // The same reader has to work after 1500 failures: SetPasswords replaces the list, and
        // nothing of a failed attempt may linger.
        reader->SetPasswords({"secret"});
        EXPECT_EQ(ExtractText(*reader, "a.txt"), Read("a.txt"));
    }
}

TEST_F(ArcZip, PasswordsAreAskedTestedAndKept) {
    REQUIRE_TOOL("zip");
    REQUIRE_TOOL("7z");
    Run("zip -q -P secret zipcrypto.zip a.txt b.doc");
    Run("7z a -tzip -psecret -mem=AES256 aes.zip a.txt b.doc");
    for (const char* file : {"zipcrypto.zip", "aes.zip"}) {
        SCOPED_TRACE(file);
        TListing listing;
        // The listing is declared before the reader, so it outlives the reader whose events write
        // into it. The two answers are used in turn: nope fails for a.txt, then secret opens it.
        auto reader = OpenArchive(P(file), RecordingEvents(listing, {"nope", "secret"}));
        ListInto(*reader, "*.txt", listing);
        ListInto(*reader, "*.doc", listing);
        // Asked twice for the first member; the found password opens the second.
        EXPECT_EQ(listing.Asked, (std::vector<std::string>{"a.txt", "a.txt"}));
        EXPECT_EQ(Names(listing.Members), (std::vector<std::string>{"a.txt", "b.doc"}));
        // Only the password that opened something is kept, and once, although it served two
        // members.
        EXPECT_EQ(reader->FoundPasswords(), std::vector<std::string>{"secret"});
        EXPECT_TRUE(listing.Errors.empty());

        // The search worker: the job's list, the right one anywhere in it.
        auto worker = OpenArchive(P(file));
        worker->SetPasswords({"nope", "other", "secret"});
        EXPECT_EQ(ExtractText(*worker, "b.doc"), Read("b.doc"));
        EXPECT_EQ(ExtractText(*worker, "a.txt"), Read("a.txt"));
        // An empty list also drops the password that worked a moment ago: a.txt, just extracted,
        // can no longer be opened.
        worker->SetPasswords({});
        EXPECT_THROW(ExtractText(*worker, "a.txt"), EArchiveError);
    }
}

TEST_F(ArcZip, EmptyAnswerListsNoFurtherEncryptedMembers) {
    REQUIRE_TOOL("zip");
    // The second zip call has no -P, so the archive ends up with two encrypted members followed by
    // a plain one.
    Run("zip -q -P secret enc.zip a.txt b.doc && cp a.txt plain.txt && zip -q enc.zip plain.txt");
    TListing listing;
    // No answers are prepared, so the question for a.txt comes back empty. b.doc must then not be
    // asked about at all, while plain.txt, which needs no password, is still listed.
    auto reader = OpenArchive(P("enc.zip"), RecordingEvents(listing, {}));
    ListInto(*reader, "*", listing);
    EXPECT_EQ(listing.Asked, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Names(listing.Members), std::vector<std::string>{"plain.txt"});
}

// Names are reported as stored and never become paths: extraction goes into the file
// we name, and a failure leaves it empty.
TEST_F(ArcZip, HostileNamesStayNamesAndFailuresLeaveAnEmptyFile) {
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("zip");
    // Python's zipfile keeps the ../ parts and the leading slash in the stored names, which makes
    // such an archive easy to build.
    Run("python3 -c \"import zipfile; z = zipfile.ZipFile('evil.zip', 'w'); "
        "z.writestr('../../kw-escape.txt', 'out'); z.writestr('/tmp/kw-absolute.txt', 'abs'); "
        "z.close()\"");
    auto reader = OpenArchive(P("evil.zip"));
    std::vector<std::string> names = Names(reader->Members());
    ASSERT_EQ(names.size(), 2u);
    fs::create_directories(dir_ / "work");
    std::string target = (dir_ / "work" / "~KW1.txt").string();
    for (const std::string& name : names) {
        // Both members go into the same target in turn. The final content is abs and not outabs,
        // so each extraction replaces what was there.
        reader->ExtractToFile(name, target);
        EXPECT_EQ(MemberExtension(name), std::optional<std::string>(".txt"));
    }
    EXPECT_EQ(Read("work/~KW1.txt"), "abs");
    // Followed from the work folder, ../../ would end in the parent of the test folder, so that is
    // where an escaped file would appear.
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "kw-escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/kw-absolute.txt"));

    Run("zip -q -P secret enc.zip a.txt");
    auto enc = OpenArchive(P("enc.zip"));
    enc->SetPasswords({"wrong"});
    // Old contents are put there first, so that a size of 0 shows the failed call emptied the file
    // and did not merely leave it untouched.
    std::ofstream(target) << "old contents";
    EXPECT_THROW(enc->ExtractToFile("a.txt", target), EArchiveError);
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(ArcNames, MemberExtensionTakesTheLastPartOnly) {
    struct TCase {
        std::string Name;
        std::optional<std::string> Extension;
    };
    for (const TCase& c : std::vector<TCase>{
             {"a.txt", ".txt"},
             {"docs\\guide.v2\\intro.HTM", ".HTM"},
             {"dir.d/readme", std::nullopt},
             {"dir.d\\readme", std::nullopt},
             {".profile", std::nullopt},
             {"trailing.", std::nullopt},
             {"bad.t\nxt", std::nullopt},
             {"../../x.sh", ".sh"},
         }) {
        EXPECT_EQ(MemberExtension(c.Name), c.Extension) << c.Name;
    }
    EXPECT_TRUE(IsAcceptedArcType(atZipExe));
    EXPECT_FALSE(IsAcceptedArcType(atNA));
    EXPECT_FALSE(IsAcceptedArcType(15));  // a kind the checker knows but we do not search
}

}  // namespace
}  // namespace kw
