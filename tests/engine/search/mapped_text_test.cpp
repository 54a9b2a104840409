// The line index and its look-ups on strings, and viewing files from disk:
// missing, empty and unreadable files, files that report no size, files past 4 GiB,
// reopening, closing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/search/MappedText.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"
#include "tests/support/EnvironChild.h"
#include "tests/support/TestSettings.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kw {
namespace {

using Lines = std::vector<std::pair<int, int>>;  // (Start, Length)

// Flattens the index into plain pairs, since std::pair brings equality and gtest can print a
// vector of them. A whole index can then be checked in one EXPECT_EQ, and a failure shows both
// lists.
Lines LinesOf(const TMapBase& map) {
    Lines out;
    for (const TLineRec& line : map.Lines()) out.emplace_back(line.Start, line.Length);
    return out;
}

struct IndexCase {
    const char* name;
    std::string text;
    Lines lines;
};

// Length counts the break, so each line starts where the one before it ends and the lines together
// cover the text without gaps. In "a\n\rb" the LF closes (0, 2), the lone CR is a line of its own
// at (2, 1) and "b" follows at (3, 1). Only CR directly followed by LF joins into one break.
TEST(MapStringIndex, SplitsAtEveryKindOfBreak) {
    const IndexCase cases[] = {
        {"empty text", "", {}},
        {"no break", "abc", {{0, 3}}},
        {"CR LF inside", "a\r\nb", {{0, 3}, {3, 1}}},
        {"LF LF", "\n\n", {{0, 1}, {1, 1}}},
        {"lone CR first", "\rx", {{0, 1}, {1, 1}}},
        {"final break starts no line", "a\n", {{0, 2}}},
        {"final CR LF", "a\r\n", {{0, 3}}},
        {"LF CR is two breaks", "a\n\rb", {{0, 2}, {2, 1}, {3, 1}}},
        {"CR CR LF", "\r\r\n", {{0, 1}, {1, 2}}},
        {"mixed", "ab\rcd\nef\r\ng", {{0, 3}, {3, 3}, {6, 4}, {10, 1}}},
        {"zero byte is text", std::string("a\0b\n", 4), {{0, 4}}},
        {"lone CR at end", "ab\r", {{0, 3}}},
    };
    for (const IndexCase& c : cases) {
        TMapString map;
        map.SetText(c.text);
        EXPECT_EQ(LinesOf(map), c.lines) << c.name;
        // Size is compared with the string's own length, which for the zero-byte case is 4. A
        // length taken up to the first zero byte would give 1 and fail here.
        EXPECT_EQ(map.Size(), static_cast<int>(c.text.size())) << c.name;
        EXPECT_EQ(map.Text(), c.text) << c.name;
    }
}

TEST(MapStringIndex, LineTextDropsTheBreak) {
    TMapString map;
    map.SetText("a\r\n\r\nlast\n\r\rtail");
    const std::vector<std::string> expected = {"a", "", "last", "", "", "tail"};
    // Fatal on purpose: the loop below indexes expected by the map's own line count and would run
    // past the vector if the map had more lines.
    ASSERT_EQ(map.LineCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < map.LineCount(); ++i) EXPECT_EQ(map.LineText(i), expected[i]) << i;
    EXPECT_EQ(map.LineEnd(0), 3);
    EXPECT_EQ(map.LineEnd(map.LineCount() - 1), map.Size());
}

TEST(MapStringIndex, LineOfOffset) {
    TMapString map;
    map.SetText("a\r\nb\n\nccc");  // lines (0,3) (3,2) (5,1) (6,3)
    const std::pair<int64_t, int> cases[] = {
        {-1, -1},                                           // before the text
        {0, 0},    {1, 0}, {2, 0},                          // 2 is the LF of the first break
        {3, 1},    {4, 1}, {5, 2}, {6, 3}, {8, 3}, {9, 3},  // just past the end
        {1000, 3},                                          // far past the end
    };
    for (auto [offset, line] : cases) EXPECT_EQ(map.LineOfOffset(offset), line) << offset;

    // With no lines there is no last line to fall back on, so even offset 0 gives -1.
    TMapString empty;
    EXPECT_EQ(empty.LineOfOffset(0), -1);
}

TEST(MapStringIndex, LookupsOutsideTheIndexRaise) {
    TMapString map;
    map.SetText("one\ntwo");
    for (int bad : {-1, 2, 100}) {
        EXPECT_THROW(map.GetLine(bad), EMapFileError) << bad;
        EXPECT_THROW(map.LineEnd(bad), EMapFileError) << bad;
        EXPECT_THROW(map.LineText(bad), EMapFileError) << bad;
    }
    try {
        map.GetLine(2);
        FAIL();
    } catch (const EMapFileError& e) {
        EXPECT_STREQ(e.what(), "Map File:: Line No. is out of the bounds!");
    }
    TMapString empty;
    EXPECT_THROW(empty.GetLine(0), EMapFileError);
}

// An empty text is a valid argument that leaves the map as if nothing had been set: the data
// pointer is null, not a pointer to an empty buffer, and Text() still works and returns an empty
// string.
TEST(MapStringIndex, SetTextReplacesAndEmptyLeavesNothing) {
    TMapString map;
    map.SetText("x\ny\nz");
    map.SetText("only");
    EXPECT_EQ(LinesOf(map), (Lines{{0, 4}}));
    map.SetText("");
    EXPECT_EQ(map.Data(), nullptr);
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.LineCount(), 0);
    EXPECT_EQ(map.Text(), "");
}

// The index of a random text agrees with a line split written the slow way.
TEST(MapStringIndex, AgreesWithSimpleSplitOnRandomTexts) {
    // A fixed seed makes every run use the same texts, so a reported round can be repeated.
    uint32_t seed = 12345;
    // The comma operator advances the seed first and then returns bits 16 to 30 of it. The low
    // bits of such a generator repeat after a few steps, and taking them modulo 4 would produce
    // the same short pattern of letters over and over.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char alphabet[] = {'a', '\r', '\n', 'b'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = static_cast<int>(next() % 30); n > 0; --n) text += alphabet[next() % 4];
        Lines expected;
        size_t start = 0;
        for (size_t p = 0; p < text.size(); ++p) {
            bool crlf = text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n';
            if (text[p] != '\r' && text[p] != '\n') continue;
            // Steps onto the LF so that the length takes in both bytes and the loop's own ++p
            // passes the pair. For "a\r\nb", p goes from 1 to 2, the line becomes (0, 3) and the
            // next start is 3.
            if (crlf) ++p;
            expected.emplace_back(static_cast<int>(start), static_cast<int>(p + 1 - start));
            start = p + 1;
        }
        // A last line without a break is added here. After a final break start equals the size, so
        // no empty line is added.
        if (start < text.size())
            expected.emplace_back(static_cast<int>(start), static_cast<int>(text.size() - start));
        TMapString map;
        map.SetText(text);
        ASSERT_EQ(LinesOf(map), expected) << round;
        // The loop runs up to and including the size, so the offset just past the last byte is
        // checked too. For an empty text that is the single offset 0, where slow stays -1.
        for (int64_t offset = 0; offset <= static_cast<int64_t>(text.size()); ++offset) {
            int slow = -1;
            for (int i = 0; i < map.LineCount(); ++i)
                if (map.Lines()[i].Start <= offset) slow = i;
            ASSERT_EQ(map.LineOfOffset(offset), slow) << round << " @" << offset;
        }
    }
}

// ---- files

class MapFileTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so each has its own folder object and file
    // names can be used again from test to test.
    test::TempFolder folder_;

    // Turns the outcome of Open into a string so that tables can compare it. Only EMapFileError is
    // caught; another exception type would escape and fail the test instead of passing as a
    // message.
    std::string MessageOfOpen(TMapFile& map, const std::string& path) {
        try {
            map.Open(path);
        } catch (const EMapFileError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(MapFileTest, OpensAndIndexesAFile) {
    folder_.Write("a.txt", "first\r\nsecond\nthird");
    TMapFile map;
    map.Open(folder_.File("a.txt"));
    EXPECT_EQ(map.FileName(), folder_.File("a.txt"));
    EXPECT_EQ(map.Size(), 19);
    EXPECT_EQ(map.View(), "first\r\nsecond\nthird");
    EXPECT_EQ(LinesOf(map), (Lines{{0, 7}, {7, 7}, {14, 5}}));
    EXPECT_EQ(map.LineText(1), "second");

    // Close must clear the name along with the bytes and the lines. Open skips work when it is
    // given the name of the file in view, so a name left behind could make a later Open of it do
    // nothing.
    map.Close();
    EXPECT_EQ(map.FileName(), "");
    EXPECT_EQ(map.Data(), nullptr);
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.LineCount(), 0);
}

// The stamp a replace compares before it writes is read by path, the identity of an
// opened file from its descriptor: they must agree, or every file would count as
// changed. A second name and a link lead to the same identity and birth time.
TEST_F(MapFileTest, AnOpenedFileHasTheIdentityItsPathGives) {
    folder_.Write("a.txt", "text");
    std::filesystem::create_hard_link(folder_.File("a.txt"), folder_.File("hard.txt"));
    std::filesystem::create_symlink(folder_.File("a.txt"), folder_.File("link.txt"));
    const TFileVisitId original = GetFileVisitId(folder_.File("a.txt")).value();
    for (const char* name : {"a.txt", "hard.txt", "link.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = folder_.File(name);
        TMapFile map;
        map.Open(path);
        EXPECT_EQ(map.FileView().Id(), GetFileId(path).value());
        EXPECT_EQ(map.FileView().Id(), GetFileStamp(path).value().Id);
        EXPECT_EQ(map.FileView().VisitId(), GetFileVisitId(path).value());
        EXPECT_EQ(map.FileView().VisitId(), original);
    }
}

TEST_F(MapFileTest, LargeFileIsMappedLikeASmallOne) {
    // Above the read limit the bytes come from a mapping; callers see the same.
    std::string text;
    text.reserve(TMappedView::ReadLimit + 100);
    // Runs until the size is strictly above ReadLimit, as a file of exactly that size would not be
    // past it. Each row has 63 bytes, so with "end" the text exceeds the limit by at most 66 bytes
    // and fits the space reserved.
    while (text.size() <= TMappedView::ReadLimit)
        text += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    text += "end";
    folder_.Write("big.txt", text);
    TMapFile map;
    map.Open(folder_.File("big.txt"));
    ASSERT_EQ(map.Size(), static_cast<int>(text.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print both huge texts.
    EXPECT_TRUE(map.View() == text);
    EXPECT_EQ(map.LineText(map.LineCount() - 1), "end");
    EXPECT_EQ(map.LineOfOffset(map.Size() - 1), map.LineCount() - 1);
    EXPECT_FALSE(map.FileView().Shrank());
}

// Former bug: another program shortening a mapped file while it was searched killed
// the whole program with SIGBUS on the next page touched. The vanished pages now read
// as zeros and the view says the file shrank.
TEST_F(MapFileTest, MappedFileThatShrinksReadsAsZerosAndSaysSo) {
    const std::string text(TMappedView::ReadLimit * 2, 'x');
    folder_.Write("big.txt", text);
    // Opened without an index, so no line scan walks the bytes before the file is cut; the count
    // below is what reads through them.
    TMapFile map(false);
    map.Open(folder_.File("big.txt"));
    ASSERT_EQ(::truncate(folder_.File("big.txt").c_str(), 4096), 0);
    const std::string_view view = map.View();
    // The view keeps the length it had at opening, so this walk goes on past the 4096 bytes still
    // in the file and touches the vanished pages. Shrank is asked only afterwards, once those
    // pages have been read.
    EXPECT_EQ(std::count(view.begin(), view.end(), 'x'), 4096);
    EXPECT_EQ(view.back(), '\0');
    EXPECT_TRUE(map.FileView().Shrank());
    // Close is needed before opening the same name again, because Open would otherwise keep the
    // current view, with its shrunken state.
    map.Close();
    map.Open(folder_.File("big.txt"));
    EXPECT_FALSE(map.FileView().Shrank()) << "a new view starts afresh";
}

TEST_F(MapFileTest, OneMapViewsFilesOfEverySizeInTurn) {
    // The read buffer and the index are reused from file to file: each file must still
    // show exactly its own bytes and lines, whether it is smaller or larger than the
    // one before (past the size whose buffer is kept, and back).
    const std::string many = std::string(3000, 'a') + "\r\n" + std::string(100, 'b') + "\n\rc";
    const std::string big(1500000, 'x');
    // The sizes run 3105, 5, 1500001, 3 and 2000 bytes, so the one map both grows and shrinks
    // between files. The last text is all 'a' with no break, so any line left from an earlier file
    // would show up beside its single (0, 2000).
    const std::string texts[] = {many, "tiny\n", big + "\r", "a\rb", many.substr(0, 2000)};
    TMapFile map;
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        const std::string name = "f" + std::to_string(i);
        folder_.Write(name, texts[i]);
        // Opens the next file without a Close in between, so Open itself has to drop the bytes and
        // lines of the previous one.
        map.Open(folder_.File(name));
        ASSERT_EQ(map.Size(), static_cast<int>(texts[i].size()));
        EXPECT_TRUE(map.View() == texts[i]);
        TMapString copy;
        copy.SetText(texts[i]);
        EXPECT_EQ(LinesOf(map), LinesOf(copy));
    }
}

TEST_F(MapFileTest, LineWalkAgreesWithTheWholeIndex) {
    // A search asks for lines of increasing offsets on a file opened without an index;
    // each answer must be LineOfOffset's over the whole index, and what got indexed
    // must be the start of that index.
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char alphabet[] = {'a', '\r', '\n', 'b', 'c'};
    for (int round = 0; round < 100; ++round) {
        std::string text;
        // At least one character, because Open throws on an empty file.
        for (int n = 1 + static_cast<int>(next() % 60); n > 0; --n) text += alphabet[next() % 5];
        folder_.Write("walk", text);
        TMapString whole;
        whole.SetText(text);
        TMapFile map(false);
        map.Open(folder_.File("walk"));
        int line = 0;
        // Steps of 0 to 4 make some offsets repeat and let others skip whole lines. The last
        // offset tried may equal the size, which belongs to the last line.
        for (int64_t offset = next() % 4; offset <= static_cast<int64_t>(text.size());
             offset += next() % 5) {
            // The previous answer goes back in as the line to start from. That holds only while
            // offsets do not decrease, since a line before the starting one would no longer be the
            // right answer.
            line = map.LineOfOffsetFrom(offset, line);
            ASSERT_EQ(line, whole.LineOfOffset(offset)) << round << " @" << offset;
        }
        // Besides checking the count, this guards the std::equal below, which takes no end for its
        // second range and would read past the whole index if the map had more lines.
        ASSERT_LE(map.LineCount(), whole.LineCount());
        EXPECT_TRUE(std::equal(map.Lines().begin(), map.Lines().end(), whole.Lines().begin(),
                               [](const TLineRec& a, const TLineRec& b) {
                                   return a.Start == b.Start && a.Length == b.Length;
                               }))
            << round;
    }
}

// LineEndAt finds the end of a line from the raw text, without an index, and must give the same
// exclusive end. In "a\r\nb" offsets 0, 1 and 2 all give 3, even though 2 is in the middle of the
// break. Four of the five letters are breaks, so such pairs come up often.
TEST(LineEndAt, AgreesWithTheWholeIndex) {
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char alphabet[] = {'a', '\r', '\n', '\r', '\n'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = static_cast<int>(next() % 40); n > 0; --n) text += alphabet[next() % 5];
        TMapString whole;
        whole.SetText(text);
        const auto size = static_cast<int64_t>(text.size());
        for (int64_t offset = -1; offset <= size + 1; ++offset) {
            // A negative offset counts as 0, and one at or past the end gives the size.
            // LineOfOffset alone would answer -1 for the former, which LineEnd refuses with an
            // exception.
            const int64_t at = std::max<int64_t>(offset, 0);
            const int64_t expected = at < size ? whole.LineEnd(whole.LineOfOffset(at)) : size;
            ASSERT_EQ(LineEndAt(text, offset), expected) << round << " @" << offset;
        }
    }
}

TEST(LineCounter, AgreesWithTheWholeIndex) {
    // Offsets in increasing order, as a search meets its matches, over texts mixing
    // every kind of break, also at the very end and split by an offset.
    uint32_t seed = 4242;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char alphabet[] = {'a', '\r', '\n', 'b', '\n'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = 1 + static_cast<int>(next() % 80); n > 0; --n) text += alphabet[next() % 5];
        // Every third round has LF as its only kind of break, so both plain LF texts and mixed
        // ones are counted. The erase can leave the text empty, in which case both sides must
        // answer -1.
        if (round % 3 == 0) text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        TMapString whole;
        whole.SetText(text);
        TLineCounter counter;
        counter.Reset(text.data(), static_cast<int64_t>(text.size()));
        // Goes up to two past the end, where the counter must stay on the last line as
        // LineOfOffset does. A step of 0 asks for the same offset twice, which must not count a
        // break again.
        for (int64_t offset = next() % 3; offset <= static_cast<int64_t>(text.size()) + 2;
             offset += next() % 4) {
            ASSERT_EQ(counter.LineOf(offset), whole.LineOfOffset(offset))
                << round << " @" << offset;
        }
    }
    TLineCounter empty;
    empty.Reset(nullptr, 0);
    EXPECT_EQ(empty.LineOf(0), -1);
}

// A folder is not a file that is missing: a path that became a folder after it was
// listed is named as one, in the user's language.
TEST_F(MapFileTest, RefusesMissingEmptyAndFolder) {
    const test::TestProgramFolder program({{TextIsAFolder, "%s: folder"}});
    folder_.Write("empty.txt", "");
    std::filesystem::create_directory(folder_.File("sub"));
    const struct {
        std::string Name, Message;
        std::optional<std::string> Unreadable;
    } cases[] = {
        {"nothing.txt", "Mapping File:: file '" + folder_.File("nothing.txt") + "' doesn't exists!",
         FileErrorReason(ENOENT)},
        {"sub", folder_.File("sub") + ": folder", FileErrorReason(EISDIR)},
        {"empty.txt", "Mapping File:: zero map file size!", std::nullopt},
    };
    for (const auto& [name, message, unreadable] : cases) {
        TMapFile map;
        EXPECT_EQ(MessageOfOpen(map, folder_.File(name)), message) << name;
        EXPECT_EQ(map.Unreadable(), unreadable) << name;
        EXPECT_EQ(map.FileName(), folder_.File(name)) << name;
        EXPECT_EQ(map.Data(), nullptr) << name;
        EXPECT_EQ(map.Size(), 0) << name;
        EXPECT_EQ(map.LineCount(), 0) << name;
    }
}

// Environment strings of a child, over several of the buffer's doublings: the second
// holds the needle the search tests look for.
std::vector<std::string> LongEnvironment() {
    std::vector<std::string> environment{"KW_A=" + std::string(100'000, 'a'), "KW_NEEDLE=found"};
    for (char c = 'b'; c <= 'f'; ++c)
        environment.push_back("KW_" + std::string(1, c) + "=" + std::string(90'000, c));
    return environment;
}

// Files under /proc report size 0 but have contents: they are read until their end,
// never taken for empty files.
TEST_F(MapFileTest, AFileThatReportsNoSizeIsReadToItsEnd) {
    const test::TEnvironChild child(LongEnvironment());
    ASSERT_TRUE(child.Started());
    TMapFile status(false);
    status.Open("/proc/self/status");
    EXPECT_EQ(status.FileView().FileSize(), 0u);
    EXPECT_TRUE(status.View().starts_with("Name:")) << status.View();
    EXPECT_EQ(status.Unreadable(), std::nullopt);

    TMapFile environment;
    environment.Open(child.EnvironPath());
    EXPECT_EQ(environment.FileView().FileSize(), 0u);
    EXPECT_EQ(environment.View(), child.Environ());
    EXPECT_EQ(environment.LineCount(), 1);
}

// Some files of no size never end (one describes the whole address space): a view reads
// up to its bound and no further.
TEST(MappedView, AFileOfNoSizeIsReadUpToItsBound) {
    const test::TEnvironChild child(LongEnvironment());
    ASSERT_TRUE(child.Started());
    const uint64_t size = child.Environ().size();
    const struct {
        uint64_t Limit;
        TMappedView::TLoadStatus Status;
    } cases[] = {
        {size, TMappedView::TLoadStatus::Loaded},
        {size - 1, TMappedView::TLoadStatus::TooLong},
        {1000, TMappedView::TLoadStatus::TooLong},
    };
    TMappedView view;  // one view for all, so each starts with the buffer the last one left
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        view.LimitUnsized(c.Limit);
        ASSERT_EQ(view.Open(child.EnvironPath()), TMappedView::TOpenStatus::Opened);
        EXPECT_EQ(view.Load(), c.Status);
        if (c.Status == TMappedView::TLoadStatus::Loaded) {
            EXPECT_EQ(std::string(view.Data(), view.DataSize()), child.Environ());
        }
        view.Close();
    }
}

TEST_F(MapFileTest, ViewsFilesPastTheRangeOf32BitOffsets) {
    // Sparse files: only the size is set and the last bytes written, so the test reads
    // two pages, not gigabytes, and never indexes them.
    for (uint64_t size : {uint64_t{1} << 31, (uint64_t{1} << 32) + 1}) {
        std::string path = folder_.File("huge.bin");
        { std::ofstream(path, std::ios::binary); }
        std::filesystem::resize_file(path, size);
        {
            // Opening for both reading and writing keeps the file's size, where writing alone
            // would truncate it. The enclosing block closes the stream, so the four bytes are
            // flushed before the map opens the file.
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(size - 4));
            out << "end\n";
        }
        TMapFile map(false);
        EXPECT_EQ(MessageOfOpen(map, path), "no error") << size;
        ASSERT_EQ(map.Size(), static_cast<int64_t>(size));
        // The length 5 is given because the expected text begins with a zero byte and would
        // otherwise be taken as empty. That byte comes from the unwritten part, just before
        // "end\n".
        EXPECT_EQ(map.View().substr(size - 5), std::string_view("\0end\n", 5)) << size;
        EXPECT_EQ(map.LineCount(), 0) << "an index of gigabytes is built only when asked for";
    }
}

TEST_F(MapFileTest, OpeningTheSameFileAgainKeepsTheView) {
    folder_.Write("a.txt", "one\ntwo");
    TMapFile map;
    map.Open(folder_.File("a.txt"));
    const char* data = map.Data();
    folder_.Write("a.txt", "changed entirely\n");
    map.Open(folder_.File("a.txt"));
    EXPECT_EQ(map.Data(), data);
    EXPECT_EQ(map.View(), "one\ntwo");
    EXPECT_EQ(map.LineCount(), 2);

    folder_.Write("b.txt", "b");
    map.Open(folder_.File("b.txt"));
    EXPECT_EQ(map.View(), "b");
    map.Open(folder_.File("a.txt"));
    EXPECT_EQ(map.View(), "changed entirely\n");
}

// Former bug: a failed open left the name behind, and opening the same name
// again then passed silently as an empty file.
TEST_F(MapFileTest, SameNameIsRetriedAfterAFailedOpen) {
    TMapFile map;
    std::string path = folder_.File("late.txt");
    EXPECT_THROW(map.Open(path), EMapFileError);
    // The second throw matters: the name kept from the first failure must not be taken for a file
    // already in view.
    EXPECT_THROW(map.Open(path), EMapFileError);
    folder_.Write("late.txt", "here now");
    map.Open(path);
    EXPECT_EQ(map.View(), "here now");
}

TEST_F(MapFileTest, WithoutIndexingOpenLeavesNoLines) {
    folder_.Write("a.txt", "x\ny");
    TMapFile map(false);
    map.Open(folder_.File("a.txt"));
    EXPECT_EQ(map.Size(), 3);
    EXPECT_EQ(map.LineCount(), 0);
    map.BuildIndex();
    EXPECT_EQ(map.LineCount(), 2);
}

#ifndef _WIN32
// A FIFO is not reported as an error: Open returns normally and the map keeps the name with no
// bytes, unlike a missing file or a folder, which throw.
TEST_F(MapFileTest, FifoOpensAsEmptyWithoutWaiting) {
    // Opening a FIFO for reading would wait for a writer; it must be refused at once.
    std::string fifo = folder_.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TMapFile map;
    EXPECT_NO_THROW(map.Open(fifo));
    EXPECT_EQ(map.FileName(), fifo);
    EXPECT_EQ(map.Data(), nullptr);
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.LineCount(), 0);
}

TEST_F(MapFileTest, UnreadableFileOpensAsEmpty) {
    std::string locked = folder_.File("locked.txt");
    folder_.Write("locked.txt", "secret");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Some users, such as root, can read a file whatever its permissions. The test then has
    // nothing to observe, so it tries a plain open first and skips if that works.
    if (std::ifstream(locked).is_open()) GTEST_SKIP() << "permissions do not stop this user";
    TMapFile map;
    EXPECT_NO_THROW(map.Open(locked));
    EXPECT_EQ(map.FileName(), locked);
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.LineCount(), 0);
}
#endif

// Add takes over the string and returns its index, counting from 0. Positions outside the list
// give a null pointer instead of an exception, unlike the line look-ups of a map.
TEST(MapStringList, OwnsItsStringsAndAnswersNoneOutside) {
    TMapStringList list;
    auto first = std::make_unique<TMapString>();
    first->SetText("a");
    EXPECT_EQ(list.Add(std::move(first)), 0);
    EXPECT_EQ(list.Add(std::make_unique<TMapString>()), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Text(), "a");
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(2), nullptr);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kw
