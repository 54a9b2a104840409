// The archive worker and the member extraction through whole jobs: refused archives,
// members chosen by the include masks, passwords asked through the main thread and kept
// for the job, an empty answer and an abort each stopping after the current mask, the
// temporary copies, and member names that try to leave the temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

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
// the receiver's clean-up no "~KW" file is left, and each handed-over copy carried
// the member's extension.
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
    EXPECT_EQ(Manager().FilesSearched(), 3);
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

}  // namespace
}  // namespace kw::test
