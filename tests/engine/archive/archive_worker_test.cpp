// The archive worker and the member extraction through whole jobs: refused archives,
// members chosen by the include masks, passwords asked through the main thread and kept
// for the job, an empty answer and an abort each stopping after the current mask, the
// temporary copies, and member names that try to leave the temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "engine/archive/MemberExtract.h"
#include "engine/job/ResultLog.h"
#include "engine/replace/ReplaceWorker.h"
#include "foundation/TextIds.h"
#include "tests/engine/JobHarness.h"
#include "tests/engine/archive/ArchiveSupport.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kArchiveFlags = ofSearchArchives | ofReportArchiveErrors;

bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(tool) \
    if (!HaveTool(tool)) GTEST_SKIP() << "the program " << tool << " is not installed"

// Points TMPDIR at a folder of its own while it lives, so the test sees every
// temporary file the job makes.
class TTempDirScope {
  public:
    TTempDirScope() {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    }
    ~TTempDirScope() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TTempDirScope(const TTempDirScope&) = delete;
    TTempDirScope& operator=(const TTempDirScope&) = delete;
    const fs::path& Path() const { return folder_.Path(); }

  private:
    TempFolder folder_;  // made before TMPDIR points at it
    std::optional<std::string> old_;
};

// The shipped texts, the five-digit archive texts included.
std::map<int, std::string> AllShippedTexts() {
    std::map<int, std::string> texts = ShippedTexts();
    std::ifstream in(std::string(KW_SOURCE_DIR) + "/lang/langeng.ini");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 6 && line[5] == '=' && line.starts_with("25"))
            texts[std::stoi(line.substr(0, 5))] = line.substr(6);
    }
    return texts;
}

class ArcWorker : public ::testing::Test {
  protected:
    ArcWorker() : job_(std::make_unique<TJobHarness>()) {
        job_->Program.WriteLanguage(AllShippedTexts());
        Options.ArchiveKinds = 7;  // ZIP, RAR and ACE
        Manager().SetPasswordRequest([this](const TPasswordQuestion& question) {
            Questions.push_back(question);
            if (OnQuestion) OnQuestion(question);
            if (Answers.empty()) return std::string();
            std::string answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        fs::create_directory(job_->Tree.Path() / "src");
        fs::create_directory(job_->Tree.Path() / "root");
    }
    ~ArcWorker() override {
        DeleteMemberCopies();
        job_.reset();
    }

    TJobHarness& Job() { return *job_; }
    TThreadManager& Manager() { return job_->Manager(); }
    std::string Root() const { return job_->Tree.Folder() + "root"; }
    std::string InRoot(const std::string& name) const { return Root() + "/" + name; }

    void Source(const std::string& name, const std::string& text) const {
        job_->Tree.Write("src/" + name, text);
    }
    // Runs a shell command in the source folder; archives go to ../root.
    void Shell(const std::string& command) const {
        const std::string line =
            "cd '" + job_->Tree.Folder() + "src' && " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

    void Search(const std::string& filter, const std::string& find = "needle",
                uint32_t flags = kArchiveFlags, JobKind kind = JobKind::Search) {
        Job().Run(flags, Root(), filter, find, kind, kind == JobKind::Search ? "" : "pin");
    }

    // Members found, as "archive name!/member".
    std::set<std::string> FoundMembers() {
        std::set<std::string> found;
        for (int i = 0; i < Manager().ResultCount(); ++i) {
            if (!Manager().IsArchiveMember(i)) continue;
            const std::string archive = Manager().FolderOf(i);
            found.insert(archive.substr(archive.rfind('/') + 1) + "!/" + Manager().FullPathOf(i));
        }
        return found;
    }
    std::vector<std::string> AskedMembers() const {
        std::vector<std::string> members;
        for (const TPasswordQuestion& q : Questions) members.push_back(q.Member);
        return members;
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& shown : Job().Boxes.Shown) texts.push_back(shown.second);
        return texts;
    }

    // The receiver owns the temporary copies WM_FILE_FOUND hands over: check and
    // delete them as the main window does.
    std::vector<std::string> DeleteMemberCopies() {
        std::vector<std::string> copies;
        if (!job_) return copies;
        for (const TMessage& m : Job().Messages()) {
            if (m.Msg != WM_FILE_FOUND || m.Text.empty() || !fs::exists(m.Text)) continue;
            copies.push_back(m.Text);
            fs::remove(m.Text);
        }
        return copies;
    }
    // "~KW" files in the temporary folder, the controller's work file left out.
    std::vector<std::string> LeftoverTempFiles() {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(tmp_.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("~KW") && entry.path().string() != Manager().WorkFile())
                left.push_back(name);
        }
        return left;
    }

    // What the job could not search, by the path below the root ("a.zip!/m.txt").
    std::map<std::string, std::string> SkippedInRoot() const {
        std::map<std::string, std::string> skipped;
        for (const auto& file : job_->Manager().SkippedFiles()) {
            const std::string root = Root() + "/";
            const std::string path =
                file.Path.starts_with(root) ? file.Path.substr(root.size()) : file.Path;
            EXPECT_TRUE(skipped.emplace(path, file.Reason).second) << "named twice: " << path;
        }
        return skipped;
    }
    void ClearRoot() const {
        fs::remove_all(Root());
        fs::create_directory(Root());
    }

    std::vector<TPasswordQuestion> Questions;
    std::deque<std::string> Answers;
    std::function<void(const TPasswordQuestion&)> OnQuestion;

  private:
    TTempDirScope tmp_;  // before the harness: its work file lands there too
    std::unique_ptr<TJobHarness> job_;

  protected:
    const fs::path& TmpDir() const { return tmp_.Path(); }
};

TEST_F(ArcWorker, TextNamedLikeAnArchiveIsRefused) {
    Source("a.txt", "needle\n");
    Job().Tree.Write("root/fake.zip", "needle, but no archive at all\n");
    Job().Tree.Write("root/plain.txt", "a needle in a plain file\n");
    struct TCase {
        const char* Name;
        uint32_t Flags;
        std::vector<std::string> Boxes;
    } cases[] = {
        {"reported", kArchiveFlags, {LangText(TextNotAnArchive)}},
        {"silently dropped", ofSearchArchives, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Job().Boxes.Shown.clear();
        Search("*.txt", "needle", c.Flags);
        EXPECT_EQ(BoxTexts(), c.Boxes);
        for (const auto& shown : Job().Boxes.Shown) EXPECT_EQ(shown.first, LangText(TitleError));
        EXPECT_EQ(Manager().Archives().Count(), 0) << "the refused archive stays listed";
        EXPECT_EQ(Job().Found(), std::set<std::string>{InRoot("plain.txt")});
    }
}

// a.txt and b.doc in docs.zip with the filter *.txt: only a.txt is extracted and
// searched; its result names the member and the archive's folder.
TEST_F(ArcWorker, OnlyMembersMatchingTheIncludeMasksAreSearched) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "alpha needle\n");
    Source("b.doc", "bravo needle\n");
    fs::create_directory(Job().Tree.Path() / "src/sub");
    Source("sub/c.txt", "charlie\nneedle needle\n");
    Shell("zip -q ../root/docs.zip a.txt b.doc sub/c.txt");
    // "a.*" lists a.txt a second time: it is still queued and searched once.
    Search("*.txt;a.*");
    EXPECT_EQ(FoundMembers(), (std::set<std::string>{"docs.zip!/a.txt", "docs.zip!/sub/c.txt"}));
    EXPECT_EQ(Manager().FilesSearched(), 2);
    ASSERT_EQ(Manager().ResultCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const bool isC = Manager().FullPathOf(i) == "sub/c.txt";
        EXPECT_EQ(Manager().FileNameOf(i), isC ? "c.txt" : "a.txt");
        EXPECT_TRUE(Manager().IsArchiveMember(i));
        EXPECT_EQ(Manager().FolderOf(i), InRoot("docs.zip"));
        EXPECT_EQ(Manager().DisplayFolderOf(i), "./docs.zip");
        EXPECT_EQ(Manager().ArchiveTypeOf(i), atZip);
        EXPECT_EQ(Manager().MatchCountOf(i), isC ? 2 : 1);
    }
    EXPECT_EQ(Manager().Archives().Count(), 1);
    EXPECT_EQ(Manager().Archives().Items(0)->ArcType, atZip);
}

TEST_F(ArcWorker, ReplaceJobLeavesMembersAlone) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "alpha needle\n");
    Shell("zip -q ../root/docs.zip a.txt");
    Job().Tree.Write("root/plain.txt", "needle\n");
    const std::string before = Job().Tree.Read("root/docs.zip");
    UseReplaceWorker(Manager(), nullptr);
    Search("*.txt", "needle", kArchiveFlags, JobKind::NewReplace);
    ASSERT_EQ(Manager().ResultCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Manager().GetResult(i)->Status,
                  Manager().IsArchiveMember(i) ? rsFound : rsReplaced)
            << Manager().FullPathOf(i);
    }
    EXPECT_EQ(Job().Tree.Read("root/docs.zip"), before);
    EXPECT_EQ(Job().Tree.Read("root/plain.txt"), "pin\n");
}

// A wrong answer asks again; the right one is kept for the job, so the second
// archive (the same password, the other encryption) opens without a question, and
// the search worker extracts both with it.
TEST_F(ArcWorker, PasswordIsAskedOnceAndKeptForTheJob) {
    REQUIRE_TOOL("zip");
    REQUIRE_TOOL("7z");
    Source("one.txt", "secret needle one\n");
    Source("two.txt", "secret needle two\n");
    Shell("zip -q -P s3cret ../root/zipcrypto.zip one.txt");
    Shell("7z a -bd -ps3cret -mem=AES256 ../root/aes.zip two.txt");
    Answers = {"wrong", "s3cret"};
    // The main thread may read the archive list while a question is open: the worker
    // holds no lock while it waits for the answer.
    OnQuestion = [this](const TPasswordQuestion& q) {
        EXPECT_EQ(Manager().ArchiveNameOf(Manager().Archives().Count() - 1).empty(), false);
        EXPECT_TRUE(q.ArchivePath.ends_with(".zip"));
    };
    Search("*.txt");
    EXPECT_EQ(FoundMembers(),
              (std::set<std::string>{"zipcrypto.zip!/one.txt", "aes.zip!/two.txt"}));
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Questions[0].Member, Questions[1].Member);
    EXPECT_EQ(Questions[0].Caption, LangText(25000));
    EXPECT_EQ(Questions[0].Prompt,
              LangTextFmt(25001, {Questions[0].Member, Questions[0].ArchivePath}));
    EXPECT_EQ(Manager().HeldPasswords(), std::vector<std::string>{"s3cret"})
        << "wrong answers are not kept";
    EXPECT_TRUE(Job().Boxes.Shown.empty());
}

// mixed.zip: a.txt encrypted, then c.txt and b.dat in clear; filter "*.txt;*.dat".
// An empty answer (or an abort while asked) ends the archive after the "*.txt" pass.
TEST_F(ArcWorker, EmptyAnswerOrAbortStopsAfterTheCurrentMask) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "needle a\n");
    Source("c.txt", "needle c\n");
    Source("b.dat", "needle b\n");
    Shell("zip -q -P one ../root/mixed.zip a.txt && zip -q ../root/mixed.zip c.txt b.dat");
    struct TCase {
        const char* Name;
        std::deque<std::string> Answers;
        bool AbortWhenAsked;
        std::set<std::string> Found;
    } cases[] = {
        {"right answer",
         {"one"},
         false,
         {"mixed.zip!/a.txt", "mixed.zip!/c.txt", "mixed.zip!/b.dat"}},
        {"empty answer", {}, false, {"mixed.zip!/c.txt"}},
        {"abort while asked", {"one"}, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Questions.clear();
        Answers = c.Answers;
        OnQuestion = [this, &c](const TPasswordQuestion&) {
            if (c.AbortWhenAsked) Manager().Abort();
        };
        Search("*.txt;*.dat");
        EXPECT_EQ(FoundMembers(), c.Found);
        EXPECT_EQ(AskedMembers(), std::vector<std::string>{"a.txt"});
        if (c.AbortWhenAsked) {
            EXPECT_EQ(Job().Messages().back().LParam, 1) << "the job ends as aborted";
        }
        EXPECT_TRUE(Job().Boxes.Shown.empty());
    }
}

// A password request answered with nothing ends the archive after the current mask:
// what the further masks would have taken is named with the archive, so nothing goes
// unsearched unsaid.
TEST_F(ArcWorker, ListingEndedByAnEmptyAnswerNamesTheArchive) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "needle a\n");
    Source("b.dat", "needle b\n");
    Shell("zip -q -P one ../root/mixed.zip a.txt && zip -q ../root/mixed.zip b.dat");
    Search("*.txt;*.dat");
    EXPECT_EQ(SkippedInRoot(), (std::map<std::string, std::string>{
                                   {"mixed.zip", LangText(TextListingCancelled)},
                                   {"mixed.zip!/a.txt", LangText(TextMemberNeedsPassword)}}));
    Search("*.dat;*.txt");
    EXPECT_EQ(FoundMembers(), std::set<std::string>{"mixed.zip!/b.dat"});
    EXPECT_EQ(SkippedInRoot(), (std::map<std::string, std::string>{
                                   {"mixed.zip!/a.txt", LangText(TextMemberNeedsPassword)}}))
        << "after the last mask nothing more was left out";
}

// The second pass of the abort case above cannot show itself when every member is in
// clear; here each mask's member has a password of its own, so a question is the
// sign that a mask was listed.
TEST_F(ArcWorker, AbortDuringListingEndsBeforeTheNextMask) {
    REQUIRE_TOOL("zip");
    std::string many;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        Source(name, "needle " + std::to_string(i) + "\n");
        many += " " + name;
    }
    Source("z.dat", "needle z\n");
    Shell("zip -q -P one ../root/large.zip" + many + " && zip -q -P two ../root/large.zip z.dat");
    Answers = {"one", "two"};
    Search("*.txt;*.dat");
    EXPECT_EQ(Questions.size(), 2u) << "both masks asked without an abort";
    EXPECT_EQ(Manager().ResultCount(), 301);

    Questions.clear();
    Answers = {"one", "two"};
    OnQuestion = [this](const TPasswordQuestion&) { Manager().Abort(); };
    Search("*.txt;*.dat");
    EXPECT_EQ(AskedMembers(), std::vector<std::string>{"f0.txt"});
    EXPECT_EQ(Job().Messages().back().LParam, 1);
}

// Members with and without matches, and one whose data is damaged: after the job and
// the receiver's clean-up no "~KW" file is left, each handed-over copy carried the
// member's extension, and the damaged member is named as not searched.
TEST_F(ArcWorker, NoTemporaryCopyIsLeftBehind) {
    REQUIRE_TOOL("zip");
    Source("hit.txt", "needle\n");
    Source("miss.txt", "nothing here\n");
    Source("broken.txt", "needle needle needle needle\n");
    Shell("zip -q ../root/docs.zip hit.txt miss.txt");
    Shell("zip -q -0 ../root/broken.zip broken.txt");
    // Damage the stored data: the CRC no longer matches, so nothing of it is searched.
    std::string broken = Job().Tree.Read("root/broken.zip");
    const size_t data = broken.find("needle needle");
    ASSERT_NE(data, std::string::npos);
    broken[data] = 'N';
    Job().Tree.Write("root/broken.zip", broken);

    Search("*.txt");
    EXPECT_EQ(FoundMembers(), std::set<std::string>{"docs.zip!/hit.txt"});
    EXPECT_EQ(Manager().FilesSearched(), 2);
    ASSERT_EQ(Manager().SkippedCount(), 1);
    EXPECT_EQ(Manager().SkippedFile(0).Path, InRoot("broken.zip") + "!/broken.txt");
    const std::vector<std::string> copies = DeleteMemberCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::path(copies[0]).parent_path(), TmpDir());
    EXPECT_TRUE(fs::path(copies[0]).filename().string().starts_with("~KW"));
    EXPECT_EQ(fs::path(copies[0]).extension(), ".txt");
    EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
}

// Stored names that climb out of a folder or are absolute are searched like any
// member, from our own temporary file; nothing is written where they point.
TEST_F(ArcWorker, HostileMemberNamesWriteNothingOutsideTheTemporaryFolder) {
    REQUIRE_TOOL("python3");
    const std::string absolute = (TmpDir() / "abs" / "evil.txt").string();
    Shell(
        "python3 -c \"import zipfile; z = zipfile.ZipFile('../root/evil.zip', 'w'); "
        "z.writestr('../../escaped.txt', 'needle'); z.writestr('" +
        absolute + "', 'needle'); z.writestr('..', 'needle'); z.close()\"");
    // Everything under the temporary folder (the fixture tree included) before the job.
    const auto listing = [this] {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(TmpDir()))
            all.insert(e.path().string());
        return all;
    };
    const std::set<std::string> existing = listing();
    Search("*");
    EXPECT_EQ(FoundMembers(), (std::set<std::string>{"evil.zip!/../../escaped.txt",
                                                     "evil.zip!/" + absolute, "evil.zip!/.."}));
    for (const std::string& copy : DeleteMemberCopies())
        EXPECT_EQ(fs::path(copy).parent_path(), TmpDir()) << copy;
    EXPECT_EQ(listing(), existing);
    for (const fs::path& base : {TmpDir(), fs::path(Root()), fs::current_path()})
        EXPECT_FALSE(fs::exists(base / "../../escaped.txt")) << base;
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
}

// The members of the volume that is present are searched; the missing one is named.
TEST_F(ArcWorker, MissingVolumeIsReportedAndThePresentMembersSearched) {
    REQUIRE_ARCHIVE_FIXTURES();
    fs::copy_file(arctest::kArchiveFixtures / "ace/multivol2.ace", InRoot("multivol2.ace"));
    Search("*.m4", "AC_DEFUN");
    ASSERT_EQ(Job().Boxes.Shown.size(), 1u);
    EXPECT_EQ(Job().Boxes.Shown[0].second,
              LangTextFmt(TextMissingVolume,
                          {int64_t{2}, InRoot("multivol2.ace"), InRoot("multivol2.c00")}));
    EXPECT_GT(Manager().ResultCount(), 0);
    for (int i = 0; i < Manager().ResultCount(); ++i) {
        EXPECT_EQ(Manager().ArchiveTypeOf(i), atAce);
        EXPECT_EQ(Manager().FolderOf(i), InRoot("multivol2.ace"));
    }

    // With no member listed the archive is dropped, and its error is still shown once.
    Job().Boxes.Shown.clear();
    Search("*.none", "AC_DEFUN");
    EXPECT_EQ(Job().Boxes.Shown.size(), 1u);
    EXPECT_EQ(Manager().Archives().Count(), 0);
}

// Letters that deflate poorly, the same on every run.
std::string Scrambled(size_t size) {
    std::string text;
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

uint32_t Read32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

void Write32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where the `n`th (0-based) record with this signature starts.
size_t NthRecord(const std::string& bytes, const char* signature, int n) {
    size_t at = bytes.find(signature);
    while (n-- > 0 && at != std::string::npos) at = bytes.find(signature, at + 1);
    return at;
}

constexpr const char* kLocal = "PK\x03\x04";
constexpr const char* kCentral = "PK\x01\x02";

// Each archive below holds a member that cannot be searched, beside one that can: the
// one that cannot is named with its reason, never counted as searched, and its sibling
// is still found. An archive that cannot be listed to its end is named itself.
TEST_F(ArcWorker, MembersThatCannotBeReadAreNamedWithTheirReasons) {
    REQUIRE_TOOL("zip");
    Source("good.txt", "needle good\n");
    Source("big.txt", std::string(3 << 20, '\0'));
    Source("scrambled.txt", "needle scrambled\n" + Scrambled(40000));
    Source("last.txt", "needle last\n");
    Manager().MemberLimit = 1 << 20;
    const std::string unreadable = LangTextFmt(TextMemberUnreadable, {""});
    const std::string tooLarge = LangTextFmt(TextMemberTooLarge, {int64_t{1}});
    struct TCase {
        const char* Name;
        std::function<void()> Make;  // writes root/t.zip
        std::deque<std::string> Answers;
        std::set<std::string> Found;
        std::map<std::string, std::string> Skipped;  // a reason ending in ": " is a prefix
    } cases[] = {
        {"no password given",
         [&] {
             Shell("zip -q -P one ../root/t.zip big.txt good.txt && zip -q ../root/t.zip last.txt");
         },
         {},
         {"t.zip!/last.txt"},
         {{"t.zip!/big.txt", tooLarge},  // never asked for: it would not be searched
          {"t.zip!/good.txt", LangText(TextMemberNeedsPassword)}}},
        {"a wrong password",
         [&] { Shell("zip -q -P one ../root/t.zip good.txt && zip -q ../root/t.zip last.txt"); },
         {"two"},
         {"t.zip!/last.txt"},
         {{"t.zip!/good.txt", LangText(TextMemberWrongPassword)}}},
        {"larger than the bound by its header",
         [&] { Shell("zip -q ../root/t.zip big.txt good.txt"); },
         {},
         {"t.zip!/good.txt"},
         {{"t.zip!/big.txt", tooLarge}}},
        {"larger than the bound although its header says 100 bytes",
         [&] {
             Shell("zip -q ../root/t.zip big.txt good.txt");
             std::string zip = Job().Tree.Read("root/t.zip");
             Write32(zip, NthRecord(zip, kLocal, 0) + 22, 100);
             Write32(zip, NthRecord(zip, kCentral, 0) + 24, 100);
             Job().Tree.Write("root/t.zip", zip);
         },
         {},
         {"t.zip!/good.txt"},
         {{"t.zip!/big.txt", tooLarge}}},
        {"cut short inside its second member",
         [&] {
             Shell("zip -q ../root/t.zip good.txt scrambled.txt last.txt");
             const std::string zip = Job().Tree.Read("root/t.zip");
             Job().Tree.Write("root/t.zip", zip.substr(0, NthRecord(zip, kLocal, 1) + 2000));
         },
         {},
         {"t.zip!/good.txt"},
         {{"t.zip", LangTextFmt(TextDamagedHeader, {InRoot("t.zip")})},
          {"t.zip!/scrambled.txt", unreadable}}},
        {"its directory gives two members one place",
         [&] {
             Shell("zip -q ../root/t.zip good.txt scrambled.txt last.txt");
             std::string zip = Job().Tree.Read("root/t.zip");
             const uint32_t first = Read32(zip, NthRecord(zip, kCentral, 0) + 42);
             Write32(zip, NthRecord(zip, kCentral, 1) + 42, first);
             Job().Tree.Write("root/t.zip", zip);
         },
         {},
         {"t.zip!/good.txt", "t.zip!/last.txt"},
         {{"t.zip", LangTextFmt(TextDamagedHeader, {InRoot("t.zip")})}}},
        {"its directory points a member past the end",
         [&] {
             Shell("zip -q ../root/t.zip good.txt scrambled.txt last.txt");
             std::string zip = Job().Tree.Read("root/t.zip");
             Write32(zip, NthRecord(zip, kCentral, 1) + 42, 10'000'000);
             Job().Tree.Write("root/t.zip", zip);
         },
         {},
         {"t.zip!/good.txt", "t.zip!/last.txt"},
         {{"t.zip", LangTextFmt(TextDamagedHeader, {InRoot("t.zip")})}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRoot();
        c.Make();
        Answers = c.Answers;
        Search("*.txt");
        EXPECT_EQ(FoundMembers(), c.Found);
        const std::map<std::string, std::string> skipped = SkippedInRoot();
        ASSERT_EQ(skipped.size(), c.Skipped.size()) << ::testing::PrintToString(skipped);
        for (const auto& [path, reason] : c.Skipped) {
            ASSERT_TRUE(skipped.contains(path)) << path;
            if (reason.ends_with(": ")) {
                EXPECT_TRUE(skipped.at(path).starts_with(reason)) << skipped.at(path);
            } else {
                EXPECT_EQ(skipped.at(path), reason);
            }
        }
        // What kind of skip it is does not hang on the wording.
        for (const auto& file : Manager().SkippedFiles()) {
            const bool member = file.Path.find("!/") != std::string::npos;
            const TSkipKind expected = !member                   ? TSkipKind::ArchiveNotListed
                                       : file.Reason == tooLarge ? TSkipKind::MemberTooLarge
                                       : file.Reason.starts_with(unreadable)
                                           ? TSkipKind::MemberNotRead
                                           : TSkipKind::MemberLocked;
            EXPECT_EQ(file.Kind, expected) << file.Path;
        }
        // The filter takes no archive as a plain file: only the found members count.
        EXPECT_EQ(Manager().FilesSearched(), static_cast<int>(c.Found.size()));
        DeleteMemberCopies();
        EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{}) << "a refused copy was left";
    }
}

// An encrypted member is read whole to try a password; one larger than the bound is
// named as too large without a question when its header says so, and with no more
// than the bound read when its header understates it.
TEST_F(ArcWorker, EncryptedMembersLargerThanTheBoundAreNotReadWhole) {
    REQUIRE_TOOL("zip");
    Source("big.txt", std::string(3 << 20, '\0'));
    Source("good.txt", "needle good\n");
    Manager().MemberLimit = 1 << 20;
    const std::map<std::string, std::string> tooLarge = {
        {"t.zip!/big.txt", LangTextFmt(TextMemberTooLarge, {int64_t{1}})}};
    for (const bool understated : {false, true}) {
        SCOPED_TRACE(understated ? "header says 100 bytes" : "header owns up");
        ClearRoot();
        Shell("zip -q -P one ../root/t.zip big.txt good.txt");
        if (understated) {
            std::string zip = Job().Tree.Read("root/t.zip");
            Write32(zip, NthRecord(zip, kLocal, 0) + 22, 100);
            Write32(zip, NthRecord(zip, kCentral, 0) + 24, 100);
            Job().Tree.Write("root/t.zip", zip);
        }
        Questions.clear();
        Answers = {"one"};
        Search("*.txt");
        EXPECT_EQ(AskedMembers(), std::vector<std::string>{understated ? "big.txt" : "good.txt"});
        EXPECT_EQ(FoundMembers(), std::set<std::string>{"t.zip!/good.txt"});
        EXPECT_EQ(SkippedInRoot(), tooLarge);
        EXPECT_TRUE(Job().Boxes.Shown.empty()) << "a bound is no damage";
    }
}

// The unpacker takes a member by its place and checks that the archive still shows it
// there; a member elsewhere, or gone, gives no copy but the reason.
TEST_F(ArcWorker, TheUnpackerTakesAMemberOnlyWhereItWasListed) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "alpha\n");
    Source("b.txt", "bravo\n");
    Shell("zip -q ../root/t.zip a.txt b.txt");
    TArcRec archive;
    archive.FileName = InRoot("t.zip");
    archive.ArcType = atZip;
    TMemberUnpacker unpacker;
    const TMemberCopy b = unpacker.Extract(archive, {"b.txt", 0, 1}, {});
    ASSERT_FALSE(b.Path.empty()) << b.Reason;
    EXPECT_EQ(b.Kind, TSkipKind::None);
    std::ifstream in(b.Path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bravo\n");
    fs::remove(b.Path);
    const struct {
        const char* Name;
        TZipFileRec Entry;
        uint64_t MaxBytes;
        TSkipKind Kind;
        std::string Reason;
    } refused[] = {
        {"another member at that place",
         {"b.txt", 0, 0},
         UINT64_MAX,
         TSkipKind::MemberNotRead,
         LangText(TextMemberMoved)},
        {"no member at that place",
         {"a.txt", 0, 2},
         UINT64_MAX,
         TSkipKind::MemberNotRead,
         LangText(TextMemberMoved)},
        {"larger than the bound",
         {"a.txt", 0, 0},
         3,
         TSkipKind::MemberTooLarge,
         LangTextFmt(TextMemberTooLarge, {int64_t{0}})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        const TMemberCopy copy = unpacker.Extract(archive, c.Entry, {}, c.MaxBytes);
        EXPECT_EQ(copy.Path, "");
        EXPECT_EQ(copy.Kind, c.Kind);
        EXPECT_EQ(copy.Reason, c.Reason);
    }
    EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
}

// Without a temporary folder to write to, no member can be searched: each is named
// with the system's reason, and the job goes on.
TEST_F(ArcWorker, MembersAreNamedWhenTheTemporaryFolderCannotTakeThem) {
    REQUIRE_TOOL("zip");
    Source("a.txt", "needle a\n");
    Source("b.txt", "needle b\n");
    Shell("zip -q ../root/docs.zip a.txt b.txt");
    Job().Tree.Write("not a folder", "");
    const std::string noFile = LangTextFmt(TextMemberNoTempFile, {""});
    for (const std::string& tmp : {Job().Tree.File("missing"), Job().Tree.File("not a folder")}) {
        SCOPED_TRACE(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        Search("*.txt");
        ::setenv("TMPDIR", TmpDir().c_str(), 1);
        EXPECT_EQ(Manager().ResultCount(), 0);
        const std::map<std::string, std::string> skipped = SkippedInRoot();
        ASSERT_EQ(skipped.size(), 2u) << ::testing::PrintToString(skipped);
        for (const char* member : {"docs.zip!/a.txt", "docs.zip!/b.txt"}) {
            ASSERT_TRUE(skipped.contains(member)) << member;
            EXPECT_TRUE(skipped.at(member).starts_with(noFile)) << skipped.at(member);
            EXPECT_GT(skipped.at(member).size(), noFile.size()) << "the system's reason";
        }
    }
}

// RAR members whose data is encrypted are refused by name, each one, though the
// refusal's box is shown once.
TEST_F(ArcWorker, RefusedMembersAreEachNamed) {
    REQUIRE_ARCHIVE_FIXTURES();
    fs::copy_file(arctest::kArchiveFixtures / "rar/Rar.encrypted_filesOnly.rar", InRoot("enc.rar"));
    Search("*");
    EXPECT_EQ(Job().Boxes.Shown.size(), 1u);
    const std::map<std::string, std::string> skipped = SkippedInRoot();
    EXPECT_EQ(skipped.size(), 3u) << ::testing::PrintToString(skipped);
    for (const char* member : {"enc.rar!/exe/test.exe", "enc.rar!/jpg/test.jpg"}) {
        ASSERT_TRUE(skipped.contains(member)) << member;
        EXPECT_TRUE(skipped.at(member).starts_with(LangTextFmt(TextMemberUnreadable, {""})));
    }
}

// An archive may hold one name twice: each member is searched from its own bytes and
// shown apart from the other, the second as "name (2)".
TEST_F(ArcWorker, MembersOfOneNameAreEachSearched) {
    REQUIRE_TOOL("python3");
    const std::string make =
        "import warnings, zipfile\n"
        "warnings.simplefilter('ignore')\n"
        "with zipfile.ZipFile('../root/dup.zip', 'w') as z:\n"
        "    z.writestr('a.txt', 'needle once\\n')\n"
        "    z.writestr('b.txt', 'no match\\n')\n"
        "    z.writestr('a.txt', 'needle and needle\\n')\n"
        "    z.writestr('a.txt', 'needle, needle, needle\\n')\n";
    Source("make.py", make);
    Shell("python3 make.py");
    Search("*.txt");
    EXPECT_EQ(FoundMembers(), (std::set<std::string>{"dup.zip!/a.txt", "dup.zip!/a.txt (2)",
                                                     "dup.zip!/a.txt (3)"}));
    std::map<std::string, int> counts;
    for (int i = 0; i < Manager().ResultCount(); ++i)
        counts[Manager().FullPathOf(i)] = Manager().MatchCountOf(i);
    EXPECT_EQ(counts,
              (std::map<std::string, int>{{"a.txt", 1}, {"a.txt (2)", 2}, {"a.txt (3)", 3}}));
    EXPECT_EQ(Manager().FilesSearched(), 4);
    EXPECT_TRUE(SkippedInRoot().empty());
}

// The result log and the window's end report name what the members came to: both
// members of one name apart, and the member that could not be searched with its reason.
TEST_F(ArcWorker, TheLogAndTheWindowsReportNameMembersApart) {
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("zip");
    Source("make.py",
           "import warnings, zipfile\n"
           "warnings.simplefilter('ignore')\n"
           "with zipfile.ZipFile('../root/dup.zip', 'w') as z:\n"
           "    z.writestr('a.txt', 'needle\\n')\n"
           "    z.writestr('a.txt', 'needle needle\\n')\n");
    Source("locked.txt", "needle\n");
    Shell("python3 make.py && zip -q -P one ../root/locked.zip locked.txt");
    Search("*.txt");
    const std::string log = LogReport(Manager(), kArchiveFlags);
    for (const std::string& name :
         {std::string("a.txt (2)"),
          LangTextFmt(TextNotSearched, {InRoot("locked.zip") + "!/locked.txt",
                                        LangText(TextMemberNeedsPassword)})}) {
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
    }
    const std::string report = SkippedFilesText(Manager(), 10);
    EXPECT_NE(report.find(InRoot("locked.zip") + "!/locked.txt"), std::string::npos) << report;
    EXPECT_NE(report.find(LangTextFmt(TextSkippedSummary, {int64_t{1}})), std::string::npos)
        << report;
}

}  // namespace
}  // namespace kw::test
