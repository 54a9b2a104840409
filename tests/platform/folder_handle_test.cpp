// Opening files through a held folder gives the file, or the error number, that a plain
// open of the same path gives, whatever folder was held before.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/FolderHandle.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw::test {
namespace {

constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// The first bytes of the file opened by `fd` ("" when it holds none), or "errno N".
std::string Outcome(int fd, int error) {
    if (fd < 0) return "errno " + std::to_string(error);
    char bytes[64];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return got < 0 ? "read failed" : std::string(bytes, static_cast<size_t>(got));
}

std::string PlainOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), ReadFlags);
    return Outcome(fd, errno);
}

std::string HeldOpen(TFolderHandle& folders, const std::string& path) {
    const int fd = folders.OpenFile(path, ReadFlags);
    return Outcome(fd, errno);
}

TEST(FolderHandle, OpensWhatAPlainOpenOpens) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("a/b"));
    dir.Write("top", "top");
    dir.Write("a/one", "one");
    dir.Write("a/two", "two");
    dir.Write("a/b/three", "three");
    std::filesystem::create_symlink("b", dir.File("a/link-to-b"));
    std::filesystem::create_symlink("one", dir.File("a/link-to-one"));
    std::filesystem::create_symlink("gone", dir.File("a/dangling"));
    const std::string root = dir.Path();
    const std::string paths[] = {
        root + "/a/one",
        root + "/a/two",
        root + "/a/b/three",
        root + "/a/one",
        root + "/a/link-to-b/three",
        root + "/a/link-to-one",
        root + "/a/dangling",
        root + "/a/missing",
        root + "/missing/x",
        root + "/top/x",
        root + "/a/",
        root + "/a/./b/../one",
        root + "/top",
        "/",
        "/etc/hostname",
    };
    TFolderHandle folders;
    for (const std::string& path : paths) {
        EXPECT_EQ(HeldOpen(folders, path), PlainOpen(path)) << path;
    }
    // A bare name is looked up in the working folder.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.File("a"));
    EXPECT_EQ(HeldOpen(folders, "two"), "two");
    EXPECT_EQ(HeldOpen(folders, "b/three"), "three");
    std::filesystem::current_path(before);
}

TEST(FolderHandle, AFolderRenamedWhileHeldStillGivesItsOwnFiles) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("a"));
    dir.Write("a/one", "old one");
    dir.Write("a/two", "old two");
    TFolderHandle folders;
    EXPECT_EQ(HeldOpen(folders, dir.File("a/one")), "old one");
    std::filesystem::rename(dir.File("a"), dir.File("moved"));
    std::filesystem::create_directories(dir.File("a"));
    dir.Write("a/two", "new two");
    EXPECT_EQ(HeldOpen(folders, dir.File("a/two")), "old two");
    folders.Close();
    EXPECT_EQ(HeldOpen(folders, dir.File("a/two")), "new two");
}

}  // namespace
}  // namespace kw::test
