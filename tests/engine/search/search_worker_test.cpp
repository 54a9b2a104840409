// The search worker, through whole jobs: match records with lines and groups,
// expressions (empty matches, the first zero byte), files that cannot be searched or
// report no size, the progress line and its throttling, archive members through the
// extraction hook, and the replace worker started for each found file of a kind 1 job.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/job/SkipKind.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "patterns/RegExpr.h"
#include "platform/FileSystem.h"
#include "platform/MappedView.h"
#include "platform/TempFiles.h"
#include "tests/engine/JobHarness.h"
#include "tests/support/EnvironChild.h"

namespace kw::test {
namespace {

using namespace std::chrono_literals;

// Runs whole search jobs over small temporary trees and checks what the manager holds afterwards:
// results, counts, skipped files and messages. A job is set up in a fixed order: files are
// written, manager settings and factories are put in place, then Run goes to the end, or Start and
// Drain leave a gap in which a test can delete a file or queue archive members. The two helpers
// below run one job on one file and reduce it to plain values that a table of cases can compare.
struct TMatchView {
    int64_t Offset, Length, StartLine, EndLine;
    friend bool operator==(const TMatchView&, const TMatchView&) = default;
};

// Lets a failed EXPECT_EQ print the four numbers of each record instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const TMatchView& m) {
    return out << "{" << m.Offset << "," << m.Length << "," << m.StartLine << "," << m.EndLine
               << "}";
}

// The matches of the one file the job found.
std::vector<TMatchView> Search(const std::string& text, const std::string& find, uint32_t flags) {
    TJobHarness job;
    job.Tree.Write("f", text);
    job.Run(flags, job.Tree.Folder(), "*", find);
    std::vector<TMatchView> matches;
    const TMatchList* result = job.Manager().GetResult(0);
    if (result == nullptr) return matches;
    EXPECT_EQ(job.Manager().ResultCount(), 1);
    for (const TFoundMatch& m : result->Matches()) {
        matches.push_back({m.Offset, m.Length, m.StartLine, m.EndLine});
        EXPECT_EQ(m.NewLength, -1);
    }
    return matches;
}

// The count of the one file found by a job that keeps no match records; -1 for none.
int CountWithoutRecords(const std::string& text, const std::string& find, uint32_t flags) {
    TJobHarness job;
    job.Tree.Write("f", text);
    // The setting has to be in place before Run, because the worker decides while it searches
    // whether to hold records.
    job.Manager().KeepMatchRecords = false;
    job.Run(flags, job.Tree.Folder(), "*", find);
    const TMatchList* result = job.Manager().GetResult(0);
    if (result == nullptr) return -1;
    // The records are dropped but the count is not: HeldCount is 0 while MatchCount still tells
    // the full number.
    EXPECT_EQ(result->HeldCount(), 0);
    return result->MatchCount();
}

TEST(SearchWorker, MatchRecordsWithTheirLines) {
    const struct {
        const char* name;
        std::string text;
        std::string find;
        uint32_t flags;
        std::vector<TMatchView> matches;
    } cases[] = {
        {"NoOverlap", "aaaa\n", "aa", 0, {{0, 2, 0, 0}, {2, 2, 0, 0}}},
        {"Lines", "x\nab\r\nab\rab", "AB", 0, {{2, 2, 1, 1}, {6, 2, 2, 2}, {9, 2, 3, 3}}},
        {"EscapedBreakSpansLines", "a\nb", "a\\nb", 0, {{0, 3, 0, 1}}},
        {"EndsBeforeTheBreak", "ab\nc", "ab", ofCaseSensitive, {{0, 2, 0, 0}}},
        {"EndsWithTheFinalBreak", "ab\n", "ab\\n", 0, {{0, 3, 0, 0}}},
        {"WholeWord", "abab ab", "ab", ofWholeWord, {{5, 2, 0, 0}}},
        {"PlainSeesPastZeroBytes", std::string("ab\0ab", 5), "ab", 0, {{0, 2, 0, 0}, {3, 2, 0, 0}}},
        {"ExpressionStopsAtZeroByte", std::string("ab\0ab", 5), "ab", ofRegExpr, {{0, 2, 0, 0}}},
        {"ExpressionEmptyMatchesNotRecorded", "baab\nb", "a*", ofRegExpr, {{1, 2, 0, 0}}},
        {"ExpressionIgnoresCase", "ABC abc", "abc", ofRegExpr, {{0, 3, 0, 0}, {4, 3, 0, 0}}},
        {"ExpressionMatchCase", "ABC abc", "abc", ofRegExpr | ofCaseSensitive, {{4, 3, 0, 0}}},
        {"ExpressionAcrossLines", "a\nb\n", "a\\nb", ofRegExpr, {{0, 3, 0, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(c.text, c.find, c.flags), c.matches) << c.name;
        // The same search without records must count the same matches. Each case expects at least
        // one match, so the -1 for a missing result can never pass as a right count.
        EXPECT_EQ(CountWithoutRecords(c.text, c.find, c.flags), static_cast<int>(c.matches.size()))
            << c.name;
    }
}

// Files of many matches, with every kind of line break and matches over them: each
// match's lines and groups are those the file's full line index gives.
TEST(SearchWorker, ManyMatchesKeepTheirLinesAndGroups) {
    std::string mixed;
    const char* const breaks[] = {"\n", "\r\n", "\r", "", "\n\n", "\r\r\n"};
    for (int i = 0; i < 30000; ++i) mixed += std::string(i % 4 == 0 ? "xab" : "ab") + breaks[i % 6];
    const struct {
        const char* name;
        std::string text;
        std::string find;
        uint32_t flags;
    } cases[] = {
        {"plain, one per line and several on one", mixed, "ab", 0},
        {"plain over the breaks", mixed, "b\r\na", 0},
        {"expression over lines, a group unset", mixed, "(x)?ab(\r?\n)?", ofRegExpr},
        {"one long line", std::string(100000, 'a'), "a", 0},
        {"lone CRs", std::string(70000, '\r') + "a\ra", "\ra", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobHarness job;
        job.Tree.Write("f", c.text);
        job.Run(c.flags, job.Tree.Folder(), "*", c.find);
        const TMatchList* result = job.Manager().GetResult(0);
        ASSERT_NE(result, nullptr);
        ASSERT_GT(result->MatchCount(), 0);
        TMapString indexed;
        indexed.SetText(c.text);
        indexed.BuildIndex();
        int i = 0;
        for (const TFoundMatch& match : result->Matches()) {
            ASSERT_EQ(match.StartLine, indexed.LineOfOffset(match.Offset)) << "match " << i;
            ASSERT_EQ(match.EndLine, indexed.LineOfOffset(match.Offset + match.Length))
                << "match " << i;
            if (c.flags & ofRegExpr) {
                // (x)?ab(\r?\n)?, the groups read off the text.
                const std::string_view at = std::string_view(c.text).substr(
                    static_cast<size_t>(match.Offset), static_cast<size_t>(match.Length));
                const bool x = at.starts_with('x');
                const std::string_view after = at.substr(x ? 3 : 2);
                const TSubMatches expected{
                    x ? TSubMatchRec{0, 1} : TSubMatchRec{},
                    after.empty() ? TSubMatchRec{}
                                  : TSubMatchRec{x ? 3 : 2, static_cast<int64_t>(after.size())}};
                ASSERT_TRUE(std::ranges::equal(match.SubMatches, expected)) << "match " << i;
            }
            ++i;
        }
    }
}

// A file whose match records would pass the job's match memory is skipped with the
// reason, its records let go; the other files are searched as usual.
TEST(SearchWorker, AFileWithTooManyMatchesToHoldIsSkipped) {
    for (const uint32_t flags : {0u, uint32_t{ofRegExpr}}) {
        SCOPED_TRACE(flags);
        TJobHarness job;
        job.Tree.Write("many.txt", std::string(200000, 'a'));
        job.Tree.Write("few.txt", "a b a");
        job.Manager().MatchMemoryLimit = 1 << 20;
        job.Run(flags, job.Tree.Folder(), "*", flags ? "(a)" : "a");
        EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("few.txt")});
        EXPECT_EQ(job.Manager().FilesSearched(), 1);
        const auto skipped = job.Manager().SkippedFiles();
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].Path, job.Tree.File("many.txt"));
        EXPECT_EQ(skipped[0].Kind, TSkipKind::TooManyMatches);
        EXPECT_EQ(skipped[0].Reason, LangTextFmt(TextTooManyMatches, {int64_t{1}}));
        const int64_t held = job.Manager().MatchMemory()->Held();
        EXPECT_GT(held, 0);
        EXPECT_LE(held, job.Manager().GetResult(0)->HeldBytes())
            << "only the records kept are charged";
    }
}

TEST(SearchWorker, AReplacingJobKeepsItsRecordsWhateverTheSetting) {
    TJobHarness job;
    job.Tree.Write("f", "ab ab");
    std::vector<int> taken;
    job.Manager().SetReplaceWorkerFactory([&taken](TThreadManager& manager) {
        return std::make_unique<TTargetCollector>(manager, taken);
    });
    job.Manager().KeepMatchRecords = false;
    job.Run(0, job.Tree.Folder(), "*", "ab", JobKind::NewReplace, "x");
    ASSERT_EQ(job.Manager().ResultCount(), 1);
    // Both matches of "ab ab" are still held although the setting is off, because replacing works
    // from the records.
    EXPECT_EQ(job.Manager().GetResult(0)->HeldCount(), 2);
}

TEST(SearchWorker, ExpressionGroupsRelativeToTheMatch) {
    TJobHarness job;
    job.Tree.Write("f", "..xyz b");
    job.Run(ofRegExpr, job.Tree.Folder(), "*", "x(y)z|(b)");
    ASSERT_EQ(job.Manager().SubExprCount(), 2);
    const TMatchList* result = job.Manager().GetResult(0);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->MatchCount(), 2);
    EXPECT_TRUE(std::ranges::equal(result->SubMatches(0), TSubMatches{{1, 1}, {-1, -1}}));
    EXPECT_EQ(result->GetMatch(1)->Offset, 6);
    EXPECT_TRUE(std::ranges::equal(result->SubMatches(1), TSubMatches{{-1, -1}, {0, 1}}));
    EXPECT_EQ(result->GetSubMatch(0, 0), (TSubMatchRec{0, 3}));

    // Plain search records no groups.
    job.Run(0, job.Tree.Folder(), "*", "xyz");
    EXPECT_EQ(job.Manager().SubExprCount(), 0);
    EXPECT_TRUE(job.Manager().GetResult(0)->SubMatches(0).empty());
}

TEST(SearchWorker, TwoMatchesOnOneLineCountOneMatchedLine) {
    TJobHarness job;
    job.Tree.Write("f", "ab ab\nxx\nab\n");
    job.Run(0, job.Tree.Folder(), "*", "ab");
    EXPECT_EQ(job.Manager().MatchCountOf(0), 3);
    EXPECT_EQ(job.Manager().MatchedLinesOf(0), 2);
}

// Former bug: a file that vanished or could not be read counted as searched without
// matches. Each is reported with its reason and not counted; an empty
// file is searched (it just has no matches).
TEST(SearchWorker, FilesThatCannotBeSearchedAreReportedWithTheirReason) {
    TJobHarness job;
    job.Tree.Write("empty", "");
    job.Tree.Write("good", "hit");
    job.Tree.Write("vanishes", "hit");
    job.Start(0, job.Tree.Folder(), "*", "hit");
    // The enumeration worker waits in its hand-over until the port is drained.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The file has to be deleted after it was listed and before it is searched. The loop waits for
    // two pending messages, and the deadline keeps a job that stalls from hanging the test run.
    while (job.Port().PendingCount() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(TryDeleteFile(job.Tree.File("vanishes")));
    job.Drain();
    EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("good")});
    // The two are "empty" and "good". The vanished file appears in the skipped list instead of
    // this count.
    EXPECT_EQ(job.Manager().FilesSearched(), 2);
    const auto skipped = job.Manager().SkippedFiles();
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].Path, job.Tree.File("vanishes"));
    EXPECT_EQ(skipped[0].Reason, FileErrorReason(ENOENT));
    EXPECT_EQ(job.Count(WM_FILE_SKIPPED), 1);
}

// Former bug: a file that reports size 0 but has contents (those under /proc do)
// counted as searched without matches. It is searched to its end, the match past the
// first read's worth of bytes included, with plain text and with an expression.
TEST(SearchWorker, AFileThatReportsNoSizeIsSearchedToItsEnd) {
    const std::string padding(100'000, 'a');
    const TEnvironChild child({"KW_A=" + padding + "needle", "KW_B=" + padding});
    ASSERT_TRUE(child.Started());
    for (const uint32_t flags : {0u, uint32_t{ofRegExpr}}) {
        SCOPED_TRACE(flags);
        TJobHarness job;
        job.Run(flags, child.Folder(), "environ", flags ? "ne+dle" : "needle");
        EXPECT_EQ(job.Found(), std::set<std::string>{child.EnvironPath()});
        EXPECT_EQ(job.Manager().FilesSearched(), 1);
        EXPECT_TRUE(job.Manager().SkippedFiles().empty());
        ASSERT_EQ(job.Manager().ResultCount(), 1);
        ASSERT_EQ(job.Manager().MatchCountOf(0), 1);
        EXPECT_EQ(job.Manager().GetResult(0)->GetMatch(0)->Offset,
                  static_cast<int64_t>(5 + padding.size()));
    }
}

// An expression too complex for one file's text: that file is reported with the
// matcher's reason, and the other files are searched as usual.
TEST(SearchWorker, AFileTooComplexForTheExpressionIsReported) {
    // Five thousand letters a with no b or c after them can be split into a and aa in a huge
    // number of ways, and each way fails. The short text ends in b and matches at once.
    TJobHarness job;
    job.Tree.Write("runaway.txt", std::string(5000, 'a'));
    job.Tree.Write("short.txt", "aab");
    // The back-reference keeps the expression with the backtracker, where it runs away.
    job.Run(ofRegExpr, job.Tree.Folder(), "*", "(a|aa)*[bc]\\1?");
    EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("short.txt")});
    // The runaway file is not counted as searched, just like a file that could not be opened.
    EXPECT_EQ(job.Manager().FilesSearched(), 1);
    const auto skipped = job.Manager().SkippedFiles();
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].Path, job.Tree.File("runaway.txt"));
    EXPECT_EQ(skipped[0].Reason, LangText(reeTooComplex));
}

// Former bug: a file counted as skipped only when the language had words for why, so
// without them a runaway expression or a file shortened while it was searched counted
// as searched without matches. The kind decides; the kind's English words stand in
// for a missing reason.
TEST(SearchWorker, SkipsDoNotDependOnTheLanguageFile) {
    using namespace std::string_literals;
    const std::string language = "lang/langeng.ini";
    const struct {
        const char* name;
        std::function<void(TJobHarness&)> spoil;
        bool hasTexts;
    } languages[] = {
        {"Shipped", [](TJobHarness&) {}, true},
        {"Missing", [&](TJobHarness& job) { std::filesystem::remove(job.Program.File(language)); },
         false},
        {"Empty", [&](TJobHarness& job) { job.Program.Write(language, ""); }, false},
        {"Garbage",
         [&](TJobHarness& job) {
             job.Program.Write(language,
                               "\x7f"
                               "ELF\x02\x01\0\0[Str\xffing\r\n=\x01\n\0=\xfe"s);
         },
         false},
    };
    const struct {
        const char* name;
        uint32_t flags;
        std::string find;
        std::string text;
        TSkipKind kind;
        int reasonText;
    } cases[] = {
        // The back-reference keeps the expression with the backtracker, where it runs away.
        {"RunawayExpression", ofRegExpr, "(a|aa)*[bc]\\1?", std::string(5000, 'a'),
         TSkipKind::TooComplex, reeTooComplex},
        // Shortened to one page once it is in view: matches past it came from bytes that
        // were gone.
        {"ShortenedWhileSearched", 0, "x", std::string(2 * TMappedView::ReadLimit, 'x'),
         TSkipKind::ChangedWhileRead, TextChangedWhileRead},
    };
    for (const auto& c : cases) {
        for (const auto& l : languages) {
            SCOPED_TRACE(testing::Message() << c.name << ", language " << l.name);
            TJobHarness job;
            const std::string shipped = LangText(c.reasonText);
            job.Tree.Write("short.txt", "aab x");
            job.Tree.Write("hard.txt", c.text);
            const std::string hard = job.Tree.File("hard.txt");
            job.Manager().OnFileInView = [hard](const std::string& path) {
                if (path == hard) {
                    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
                }
            };
            l.spoil(job);
            job.Run(c.flags, job.Tree.Folder(), "*", c.find);
            EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("short.txt")});
            EXPECT_EQ(job.Manager().FilesSearched(), 1);
            EXPECT_EQ(job.Count(WM_FILE_SKIPPED), 1);
            const auto skipped = job.Manager().SkippedFiles();
            ASSERT_EQ(skipped.size(), 1u);
            EXPECT_EQ(skipped[0].Path, hard);
            EXPECT_EQ(skipped[0].Kind, c.kind);
            EXPECT_EQ(skipped[0].Reason, l.hasTexts ? shipped : "");
            EXPECT_EQ(skipped[0].ShownReason(), l.hasTexts ? shipped : SkipKindWords(c.kind));
        }
    }
}

// Former bug: a bad escape in the progress line's text failed every search, although
// only the language file was at fault. The text shows as it stands.
TEST(SearchWorker, ABrokenLanguageTextFailsNoSearch) {
    TJobHarness job;
    std::map<int, std::string> texts = ShippedTexts();
    texts[TextFileFormat] = "Searching %s\\q, %d%sB left";
    job.Program.WriteLanguage(texts);
    job.Tree.Write("f.txt", "hit");
    job.Run(0, job.Tree.Folder(), "*", "hit");
    EXPECT_EQ(job.Manager().JobError(), "");
    EXPECT_EQ(job.Found(), std::set<std::string>{job.Tree.File("f.txt")});
    EXPECT_EQ(job.Manager().FilesSearched(), 1);
}

// The facts of a result are those of the file its matches came from, as GetFileInfo
// reads them, also after files without matches and through a link to a file.
TEST(SearchWorker, ResultsCarryTheFactsOfTheirOwnFile) {
    // Four files should be found: b, .hidden, locked and link. The file a-miss has no match, and
    // sub/target is reached through the link alone, because flags of 0 leave subfolders out.
    TJobHarness job;
    job.Tree.Write("a-miss", std::string(5000, 'x'));
    job.Tree.Write("b", "hit");
    job.Tree.Write(".hidden", "a longer text with a hit");
    job.Tree.Write("locked", "hit, and read-only");
    job.Tree.Write("sub/target", "the hit behind a link");
    std::filesystem::create_symlink(job.Tree.File("sub/target"), job.Tree.File("link"));
    // A fixed time sets this file apart from the others, which were all written just now. Facts
    // carried over from a neighbouring file would show up here.
    SetFileLastWrite(job.Tree.File("b"), FileTimeFromUnix(1'000'000'000, 123'456'700));
    FileSetReadOnly(job.Tree.File("locked"), true);
    job.Run(0, job.Tree.Folder(), "*", "hit");
    ASSERT_EQ(job.Manager().ResultCount(), 4);
    for (int i = 0; i < job.Manager().ResultCount(); ++i) {
        const TMatchList& result = *job.Manager().GetResult(i);
        SCOPED_TRACE(result.FileName);
        // The facts are read again by path, independently of the worker, and for the link by the
        // same route as any front end would take.
        const std::optional<TFileInfo> info = GetFileInfo(result.FileName);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(result.Attributes, info->Attr);
        EXPECT_EQ(result.Size, info->Size);
        EXPECT_EQ(result.LastWrite, info->LastWrite);
    }
    // The read-only mark was needed only while the facts were compared, so the tree is writable
    // again before it is removed.
    FileSetReadOnly(job.Tree.File("locked"), false);
}

TEST(SearchWorker, ProgressLinesNameTheFileAndTheBytesLeft) {
    TJobHarness job;
    job.Tree.Write("f", std::string(3000, '.') + "hit");
    job.Run(0, job.Tree.Folder(), "*", "hit");
    ASSERT_FALSE(job.StatusLines().empty());
    for (const std::string& line : job.StatusLines()) {
        EXPECT_TRUE(line.starts_with("Searching " + job.Tree.File("f") + ", ")) << line;
    }
    // The file has 3003 bytes, and the size left is rounded up to whole KB, giving 3. The first
    // line is posted before any of the file is counted off.
    EXPECT_TRUE(job.StatusLines().front().ends_with(", 3KB left")) << job.StatusLines().front();
}

// The handler counts status messages but does not call TakeStatusText, so the first line stays
// untaken through both files. A new message may be posted only once the last line was taken, which
// is why a single one is expected for 40000 matches.
TEST(SearchWorker, ProgressIsPostedOnlyWhenTheLastLineWasTaken) {
    TestProgramFolder program{ShippedTexts()};
    TempFolder tree;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "hit ";
    tree.Write("a", text);
    tree.Write("b", text);
    TQueueMessagePort port;
    int statusMessages = 0;
    bool ended = false;
    port.SetHandler([&](const TMessage& m) {
        statusMessages += m.Msg == WM_STATUS_TEXT;
        ended |= m.Msg == WM_JOB_END;
    });
    // Declared after the port it posts to, so it is destroyed first and the port outlives it.
    TThreadManager manager(port);
    manager.RunJob(tree.Folder(), "*", "hit", "");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ended && std::chrono::steady_clock::now() < deadline) port.WaitAndProcess(20ms);
    ASSERT_TRUE(ended);
    EXPECT_EQ(manager.TotalMatches(), 40000);
    EXPECT_EQ(statusMessages, 1) << "nobody took the line, so nothing more was posted";
    // The text is still there to be taken after the job's end, although just one message announced
    // it.
    EXPECT_TRUE(manager.TakeStatusText().starts_with("Searching " + tree.Folder()));
}

// Sizes are rounded up to whole KB: 1 and 1024 bytes give 1KB, 1025 gives 2KB, and 0 is written as
// 0B without the K. An empty fourth argument selects the file format, any archive name the member
// format.
TEST(SearchWorker, StatusLineFormat) {
    const std::string file = "Searching %s, %d%sB left";
    const std::string member = "Searching %s in %s, %d%sB left";
    EXPECT_EQ(FormatStatusLine(file, member, "a", "", 0), "Searching a, 0B left");
    EXPECT_EQ(FormatStatusLine(file, member, "a", "", 1), "Searching a, 1KB left");
    EXPECT_EQ(FormatStatusLine(file, member, "a", "", 1024), "Searching a, 1KB left");
    EXPECT_EQ(FormatStatusLine(file, member, "a", "", 1025), "Searching a, 2KB left");
    EXPECT_EQ(FormatStatusLine(file, member, "m", "z.zip", 10), "Searching m in z.zip, 1KB left");
    // Cut to 260 bytes, never inside a character.
    std::string name(257, 'x');
    // Two characters of two bytes each follow 257 letters. The first takes bytes 258 and 259, the
    // second 260 and 261, so a cut at 260 would split the second. It is dropped whole and 259
    // bytes remain.
    name += "\xc3\xa9\xc3\xa9";
    const std::string cut = FormatStatusLine("%s, %d%s", member, name, "", 0);
    EXPECT_EQ(cut.size(), 259u);
    EXPECT_TRUE(cut.ends_with("x\xc3\xa9"));
}

TEST(SearchWorker, MembersGoThroughTheExtractionHook) {
    TJobHarness job;
    job.Tree.Write("docs.zip", "not really an archive");
    job.Manager().SetArchiveWorkerFactory({});  // the archive stays listed unexamined
    std::vector<std::string> copies;
    job.Manager().SetMemberExtractor([&copies](TThreadManager&, const TZipFileRec& entry) {
        const std::string copy = MakeTempFileName(std::string(".txt"));
        std::ofstream(copy) << (entry.FileName == "hit.txt" ? "a hit" : "nothing");
        copies.push_back(copy);
        return TMemberCopy{copy, TSkipKind::None, {}};
    });
    // The members are queued by hand while a job runs, as the archive worker would.
    job.Start(0, job.Tree.Folder(), "*.txt", "hit");
    job.Manager().AddArchives({job.Tree.File("docs.zip")});
    job.Manager().AddFiles({"hit.txt=0", "miss.txt=0"});
    job.Drain();
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_EQ(job.Manager().ResultCount(), 1);
    EXPECT_EQ(job.Manager().FullPathOf(0), "hit.txt");
    EXPECT_TRUE(job.Manager().IsArchiveMember(0));
    EXPECT_EQ(job.Manager().FolderOf(0), job.Tree.File("docs.zip"));
    const TMessage* found = nullptr;
    for (const TMessage& m : job.Messages()) found = m.Msg == WM_FILE_FOUND ? &m : found;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LParam, 1);
    EXPECT_EQ(found->Text, copies[0]) << "the receiver owns the extracted copy";
    EXPECT_TRUE(FileExists(copies[0]));
    EXPECT_FALSE(FileExists(copies[1])) << "a member without matches leaves no copy behind";
    TryDeleteFile(copies[0]);
}

// With an empty extractor the queued member cannot be turned into a file. It gives no result and
// does not count as searched, and the job still comes to its end.
TEST(SearchWorker, MembersAreSkippedWithoutAnUnpacker) {
    TJobHarness job;
    job.Manager().SetArchiveWorkerFactory({});
    job.Manager().SetMemberExtractor({});
    job.Start(0, job.Tree.Folder(), "*", "hit");
    job.Manager().AddArchives({job.Tree.File("docs.zip")});
    job.Manager().AddFiles({"hit.txt=0"});
    job.Drain();
    EXPECT_EQ(job.Manager().ResultCount(), 0);
    EXPECT_EQ(job.Manager().FilesSearched(), 0);
}

TEST(SearchWorker, NewReplaceHandsEveryFoundFileToTheReplaceWorkerOnce) {
    TJobHarness job;
    for (int i = 0; i < 40; ++i) job.Tree.Write("d" + std::to_string(i) + "/f", "hit");
    std::vector<int> taken;
    job.Manager().SetReplaceWorkerFactory([&taken](TThreadManager& manager) {
        return std::make_unique<TTargetCollector>(manager, taken);
    });
    job.Run(ofSubFolders, job.Tree.Folder(), "*", "hit", JobKind::NewReplace, "new");
    ASSERT_EQ(job.Manager().ResultCount(), 40);
    // The order in which the worker took the files is not under test, so the indices are sorted.
    // Comparing with 0 to 39 then catches a file left out as well as one handed over twice.
    std::sort(taken.begin(), taken.end());
    std::vector<int> all(40);
    for (int i = 0; i < 40; ++i) all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(taken, all);
    EXPECT_EQ(job.Messages().back().WParam, 1);
}

}  // namespace
}  // namespace kw::test
