// Batches of one-step file replacements: nothing changes before the commit, every
// target changes in one step at the commit with its permissions and links kept, and
// whatever fails or is left uncommitted keeps its old contents without leftovers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "platform/AtomicBatch.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/RecordingWriteBack.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::TempDir;
using test::TRecordingWriteBack;
using TKind = TRecordingWriteBack::TKind;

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

std::vector<int> Errors(const std::vector<TAtomicBatch::TCommitted>& committed) {
    std::vector<int> errors;
    for (const TAtomicBatch::TCommitted& c : committed) errors.push_back(c.Error);
    return errors;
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

    EXPECT_EQ(Errors(batch.Commit()), (std::vector<int>{0, 0}));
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
    EXPECT_EQ(Errors(batch.Commit()),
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
        const std::vector<int> errors = Errors(batch.Commit());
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

// A batch over several folders, flushed as a whole file system or file by file and
// folder by folder: whichever way, no work file is renamed before a flush made after
// its last write covers it, and every rename is followed by a flush of its folder.
TEST(AtomicBatch, RenamesFollowTheFlushOfTheirWorkFilesAndFoldersAreFlushedAfter) {
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole file system" : "file by file");
        TempDir dir;
        fs::create_directories(dir.File("x/y"));
        const std::vector<std::string> names = {"a.txt", "x/b.txt", "x/y/c.txt", "x/d.txt"};
        for (const std::string& name : names) dir.Write(name, "old " + name);
        TRecordingWriteBack calls;
        calls.WholeFileSystem = whole;
        TAtomicBatch batch(calls);
        for (int round = 0; round < 2; ++round) {  // the second batch reuses the object
            for (const std::string& name : names)
                ASSERT_TRUE(batch.Stage(dir.File(name), Text(name + " " + std::to_string(round))));
            for (const TAtomicBatch::TCommitted& c : batch.Commit()) {
                EXPECT_EQ(c.Error, 0);
                EXPECT_EQ(c.FolderError, 0);
            }
        }
        for (const std::string& name : names) EXPECT_EQ(dir.Read(name), name + " 1");
        EXPECT_EQ(TRecordingWriteBack::CheckDurableOrder(calls.Calls()), "");
        EXPECT_EQ(calls.Count(TKind::Rename), 8);
        if (whole) {
            EXPECT_EQ(calls.Count(TKind::FlushFileSystem), 4) << "two per batch";
            EXPECT_EQ(calls.Count(TKind::FlushFile), 0);
        } else {
            EXPECT_EQ(calls.Count(TKind::FlushFile), 8);
            EXPECT_EQ(calls.Count(TKind::FlushFolder), 6) << "three folders per batch";
        }
        EXPECT_EQ(calls.Count(TKind::Close), calls.Count(TKind::Create));
    }
}

// The checker itself: a rename before the flush, a flush that failed, and a missing
// folder flush are each caught.
TEST(AtomicBatch, TheOrderCheckCatchesEachBreach) {
    using TCall = TRecordingWriteBack::TCall;
    const TCall create{TKind::Create, "/d/.w", {}, 1, 3};
    const TCall write{TKind::Write, "/d/.w", {}, 1, 0};
    const TCall flush{TKind::FlushFile, "/d/.w", {}, 1, 0};
    const TCall failed{TKind::FlushFileSystem, "/d/.w", {}, 1, EIO};
    const TCall otherDevice{TKind::FlushFileSystem, "/e/.v", {}, 2, 0};
    const TCall rename{TKind::Rename, "/d/.w", "/d/t", 1, 0};
    const TCall folder{TKind::FlushFolder, "/d", {}, 0, 0};
    struct Case {
        std::vector<TCall> Calls;
        bool Good;
    };
    const Case cases[] = {
        {{create, write, flush, rename, folder}, true},
        {{create, write, rename, flush, folder}, false},
        {{create, flush, write, rename, folder}, false},
        {{create, write, failed, rename, folder}, false},
        {{create, write, otherDevice, rename, folder}, false},
        {{create, write, flush, rename}, false},
        {{create, write, flush, folder, rename}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TRecordingWriteBack::CheckDurableOrder(cases[i].Calls).empty(), cases[i].Good)
            << "case " << i;
    }
}

// A flush that fails leaves its targets alone: a failed flush of the whole file system
// falls back to one flush per file, and only the file whose own flush fails keeps its
// old contents. A folder that cannot be flushed is reported with the files in it.
TEST(AtomicBatch, FailedFlushesLeaveTheirTargetsAlone) {
    TempDir dir;
    fs::create_directories(dir.File("x"));
    for (const char* name : {"a.txt", "b.txt", "x/c.txt"}) dir.Write(name, "old");
    TRecordingWriteBack calls;
    calls.FileSystemFlushError = EIO;
    calls.FailFlushOfCreated = {1};
    calls.FailFolderFlushOf = {dir.File("x")};
    TAtomicBatch batch(calls);
    for (const char* name : {"a.txt", "b.txt", "x/c.txt"})
        ASSERT_TRUE(batch.Stage(dir.File(name), Text("new")));
    const std::vector<TAtomicBatch::TCommitted> committed = batch.Commit();
    EXPECT_EQ(Errors(committed), (std::vector<int>{0, EIO, 0}));
    EXPECT_EQ(committed[0].FolderError, 0);
    EXPECT_EQ(committed[2].FolderError, EIO);
    EXPECT_EQ(committed[0].Size, 3u);
    EXPECT_EQ(dir.Read("a.txt"), "new");
    EXPECT_EQ(dir.Read("b.txt"), "old");
    EXPECT_EQ(dir.Read("x/c.txt"), "new");
    // The only breach is the one reported: the folder of x/c.txt.
    EXPECT_EQ(TRecordingWriteBack::CheckDurableOrder(calls.Calls()),
              "folder not flushed after renaming " + dir.File("x/c.txt"));
    EXPECT_EQ(EntriesIn(dir.Path()), 3u) << "no work file is left";
}

}  // namespace
}  // namespace kw
