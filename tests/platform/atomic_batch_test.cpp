// Batches of one-step file replacements: nothing changes before the commit, every
// target changes in one step at the commit with its permissions and links kept, and
// whatever fails or is left uncommitted keeps its old contents without leftovers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::TempDir;

size_t EntriesIn(const std::string& folder) {
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    return entries;
}

// A producer that writes `text` in two pieces.
std::function<bool(const TContentSink&)> Text(std::string text) {
    return [text](const TContentSink& sink) {
        sink(std::string_view(text).substr(0, text.size() / 2));
        sink(std::string_view(text).substr(text.size() / 2));
        return true;
    };
}

TEST(AtomicBatch, TargetsChangeOnlyAtTheCommitKeepingModesAndLinks) {
    TempDir dir;
    ::chmod(dir.Write("a.txt", "old a").c_str(), 0640);
    dir.Write("b.txt", "old b");
    fs::create_symlink("b.txt", dir.File("link"));
    TAtomicBatch batch;
    ASSERT_TRUE(batch.Stage(dir.File("a.txt"), Text("new a")));
    ASSERT_TRUE(batch.Stage(dir.File("link"), Text("new b")));
    EXPECT_EQ(batch.Count(), 2u);
    EXPECT_EQ(batch.Bytes(), 10u);
    EXPECT_EQ(dir.Read("a.txt"), "old a") << "nothing changes before the commit";
    EXPECT_EQ(dir.Read("b.txt"), "old b");

    EXPECT_EQ(batch.Commit(), (std::vector<int>{0, 0}));
    EXPECT_EQ(dir.Read("a.txt"), "new a");
    EXPECT_EQ(ModeOf(dir.File("a.txt")), 0640u);
    EXPECT_EQ(dir.Read("b.txt"), "new b");
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    EXPECT_EQ(batch.Count(), 0u);
    EXPECT_EQ(EntriesIn(dir.Path()), 3u) << "no temporary file is left";
}

// A target written by someone else after it was read keeps what they wrote: growing,
// or rewritten to the same size (a new modification time), through a link too.
TEST(AtomicBatch, TargetsChangedSinceTheyWereReadAreLeftAlone) {
    TempDir dir;
    dir.Write("grows.txt", "old");
    dir.Write("same.txt", "old");
    dir.Write("kept.txt", "old");
    fs::create_symlink("same.txt", dir.File("link"));
    TAtomicBatch batch;
    for (const char* name : {"grows.txt", "link", "kept.txt"})
        ASSERT_TRUE(batch.Stage(dir.File(name), Text("new"), GetFileStamp(dir.File(name))));
    dir.Write("grows.txt", "old and more");
    SetFileLastWrite(dir.File("same.txt"), GetFileStamp(dir.File("same.txt"))->LastWrite + 1);
    EXPECT_EQ(batch.Commit(),
              (std::vector<int>{ErrorChangedWhileWriting, ErrorChangedWhileWriting, 0}));
    EXPECT_EQ(dir.Read("grows.txt"), "old and more");
    EXPECT_EQ(dir.Read("same.txt"), "old");
    EXPECT_EQ(dir.Read("kept.txt"), "new");
    EXPECT_EQ(EntriesIn(dir.Path()), 4u) << "no temporary file is left";

    std::string message;
    try {
        WriteFileAtomicallyFrom(dir.File("grows.txt"), Text("new"), TFileStamp{});
    } catch (const EFileError& error) {
        message = error.what();
        EXPECT_EQ(error.Error, ErrorChangedWhileWriting);
    }
    EXPECT_NE(message.find("grows.txt: the file changed while being replaced"), std::string::npos)
        << message;
    EXPECT_EQ(dir.Read("grows.txt"), "old and more");
}

TEST(AtomicBatch, FailuresAndUncommittedFilesKeepTheOldContents) {
    TempDir dir;
    dir.Write("a.txt", "old a");
    dir.Write("b.txt", "old b");
    dir.Write("c.txt", "old c");
    {
        TAtomicBatch batch;
        // Refused at once: the target is a folder, or the producer gives up or throws.
        fs::create_directory(dir.File("folder"));
        EXPECT_THROW(batch.Stage(dir.File("folder"), Text("x")), EFileError);
        EXPECT_FALSE(batch.Stage(dir.File("a.txt"), [](const TContentSink&) { return false; }));
        EXPECT_THROW(
            batch.Stage(dir.File("a.txt"),
                        [](const TContentSink&) -> bool { throw std::runtime_error("x"); }),
            std::runtime_error);
        EXPECT_EQ(batch.Count(), 0u);

        // Fails at the commit: the target became a folder after it was staged. The
        // other file of the batch is still replaced.
        ASSERT_TRUE(batch.Stage(dir.File("b.txt"), Text("new b")));
        ASSERT_TRUE(batch.Stage(dir.File("c.txt"), Text("new c")));
        fs::remove(dir.File("b.txt"));
        fs::create_directory(dir.File("b.txt"));
        const std::vector<int> errors = batch.Commit();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0], 0);
        EXPECT_EQ(errors[1], 0);
        EXPECT_TRUE(fs::is_directory(dir.File("b.txt")));
        EXPECT_EQ(dir.Read("c.txt"), "new c");

        // Never committed: dropped with the batch.
        ASSERT_TRUE(batch.Stage(dir.File("c.txt"), Text("newer c")));
    }
    EXPECT_EQ(dir.Read("a.txt"), "old a");
    EXPECT_EQ(dir.Read("c.txt"), "new c");
    EXPECT_EQ(EntriesIn(dir.Path()), 4u) << "no temporary file is left";
}

}  // namespace
}  // namespace kw
