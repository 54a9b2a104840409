// The resolved paths of a replacing search agree with std::filesystem::canonical for
// plain files, links at the end and in the middle, dots, relative paths and missing
// files, whichever folder was resolved before.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/search/ResolvedPaths.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

std::string Canonical(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

class ResolvedPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/kw-resolved-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        fs::create_directories(root_ / "real" / "sub");
        std::ofstream(root_ / "real" / "a.txt") << "a";
        std::ofstream(root_ / "real" / "sub" / "b.txt") << "b";
        fs::create_directory_symlink(root_ / "real", root_ / "linked");
        fs::create_symlink(root_ / "real" / "sub" / "b.txt", root_ / "real" / "to-b.txt");
        fs::create_symlink("sub/b.txt", root_ / "real" / "relative-to-b.txt");
        fs::create_symlink(root_ / "nowhere", root_ / "real" / "dangling.txt");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(ResolvedPathsTest, AgreesWithCanonicalForEveryKindOfPath) {
    const std::string r = root_.string();
    const std::string paths[] = {
        r + "/real/a.txt",          r + "/linked/a.txt",     r + "/linked/sub/b.txt",
        r + "/real/to-b.txt",       r + "/linked/to-b.txt",  r + "/real/relative-to-b.txt",
        r + "/real/sub/../a.txt",   r + "/real/./a.txt",     r + "/real/sub/..",
        r + "/real/dangling.txt",   r + "/real/missing.txt", r + "/missing/a.txt",
        r + "/real/a.txt/",         r + "//real//a.txt",     "/",
        r + "/linked/sub/../a.txt", r + "/real/a.txt",
    };
    TResolvedPaths resolved;
    for (const std::string& path : paths) {
        EXPECT_EQ(resolved.Of(path), Canonical(path)) << path;
    }
}

TEST_F(ResolvedPathsTest, RelativePathsResolveFromTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "linked");
    TResolvedPaths resolved;
    for (const char* path : {"a.txt", "sub/b.txt", "to-b.txt", "../real/a.txt", "./a.txt"}) {
        EXPECT_EQ(resolved.Of(path), Canonical(path)) << path;
    }
    fs::current_path(before);
}

// The folder's resolved form is kept from one file to the next and made again for each
// new folder, back and forth between a link and its target.
TEST_F(ResolvedPathsTest, TheKeptFolderFollowsEachPathsFolder) {
    TResolvedPaths resolved;
    EXPECT_EQ(resolved.Of((root_ / "linked" / "a.txt").string()),
              (root_ / "real" / "a.txt").string());
    EXPECT_EQ(resolved.Of((root_ / "real" / "sub" / "b.txt").string()),
              (root_ / "real" / "sub" / "b.txt").string());
    EXPECT_EQ(resolved.Of((root_ / "linked" / "sub" / "b.txt").string()),
              (root_ / "real" / "sub" / "b.txt").string());
}

}  // namespace
}  // namespace kw::test
