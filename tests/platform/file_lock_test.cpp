// The lock taken on a file about to be replaced: one holder at a time across open files,
// always on what the path names once held, never stuck on something that is not a
// regular file; and a batch that holds it over the rename and keeps what a writer that
// takes no lock put in the old file meanwhile.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/AtomicBatch.h"
#include "platform/FileLock.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/RecordingWriteBack.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(FileLock, OneHolderAtATime) {
    TempDir dir;
    const std::string path = dir.Write("a.txt", "old\n");
    TFileLock first, second;
    ASSERT_EQ(first.Lock(path, false), 0);
    EXPECT_EQ(second.Lock(path, false), EWOULDBLOCK);
    EXPECT_EQ(second.Lock(path, true, [] { return true; }), ECANCELED) << "a wait can be given up";
    EXPECT_FALSE(second.Held());
    first.Unlock();
    ASSERT_EQ(second.Lock(path, false), 0);
    EXPECT_EQ(second.Stamp(), GetFileStamp(path));
}

// A waiter whose file is replaced by the holder ends up holding the new file, so what
// it checks next is what the path names.
TEST(FileLock, AWaiterLocksTheFileThatNowHasTheName) {
    TempDir dir;
    const std::string path = dir.Write("a.txt", "old\n");
    TFileLock holder;
    ASSERT_EQ(holder.Lock(path, false), 0);
    TFileLock waiter;
    int waited = -1;
    std::thread other([&] { waited = waiter.Lock(path, true); });
    fs::rename(dir.Write("new.tmp", "new contents\n"), path);
    holder.Unlock();
    other.join();
    ASSERT_EQ(waited, 0);
    EXPECT_EQ(waiter.Stamp(), GetFileStamp(path));
    EXPECT_EQ(waiter.Stamp().Size, 13u);
}

TEST(FileLock, OnlyARegularFileIsLocked) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder"));
    const struct {
        const char* Name;
        int Error;
    } cases[] = {{"pipe", EINVAL}, {"folder", EISDIR}, {"missing", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileLock lock;
        EXPECT_EQ(lock.Lock(dir.File(c.Name), true), c.Error) << "refused without waiting";
        EXPECT_FALSE(lock.Held());
    }
}

// The batch holds a staged target's lock over the rename; a writer that takes no lock
// and writes to the old file in the last moment has its bytes kept beside the target.
TEST(FileLock, ABatchHoldsTheLockOverTheRenameAndKeepsWhatAnotherWriterAdded) {
    for (const bool otherWriter : {false, true}) {
        SCOPED_TRACE(otherWriter ? "another writer" : "no other writer");
        TempDir dir;
        const std::string path = dir.Write("a.txt", "old\n");
        test::TRecordingWriteBack calls;
        int lockedElsewhere = -1;
        calls.BeforeRename = [&](const std::string& to) {
            lockedElsewhere = TFileLock().Lock(to, false);
            if (otherWriter) std::ofstream(to, std::ios::app) << "added\n";
        };
        TAtomicBatch batch(calls);
        TFileLock lock;
        ASSERT_EQ(lock.Lock(path, false), 0);
        const TFileStamp stamp = lock.Stamp();
        ASSERT_TRUE(batch.Stage(
            path, [](const TContentSink& sink) { return sink("new\n"), true; }, stamp,
            std::move(lock)));
        const TAtomicBatch::TCommitted committed = batch.Commit().front();
        EXPECT_EQ(lockedElsewhere, EWOULDBLOCK);
        EXPECT_EQ(committed.Error, 0);
        EXPECT_EQ(dir.Read("a.txt"), "new\n");
        if (otherWriter) {
            EXPECT_EQ(committed.ConflictCopy, path + ".~kw-conflict");
            EXPECT_EQ(dir.Read("a.txt.~kw-conflict"), "old\nadded\n");
        } else {
            EXPECT_EQ(committed.ConflictCopy, "");
            EXPECT_FALSE(fs::exists(path + ".~kw-conflict"));
        }
        EXPECT_EQ(committed.ConflictError, 0);
    }
}

}  // namespace
}  // namespace kw
