// TIniSectionCache: every lookup gives what TIniFile::ReadString gives for the same
// file, and a change to the file shows at the next lookup, however small and quick.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "platform/IniSectionCache.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

using test::TempDir;

// The cache's answer as ReadString words it: missing keys take the default.
std::string Cached(TIniSectionCache& cache, const std::string& path, const std::string& key) {
    return cache.Find(path, key).value_or("<default>");
}

TEST(IniSectionCacheTest, AnswersAsReadStringDoes) {
    const std::string text =
        "\xEF\xBB\xBF[String]\r\n"
        "0001=plain\r\n"
        "0002 = \t blanks and 'quotes' \r\n"
        "0003=\"  quoted  \"\r\n"
        "0004=first\r\n"
        "0004=second, ignored\r\n"
        "Key=Mixed Case\r\n"
        "; 0005=a comment\r\n"
        "0006=a=b=c\r\n"
        "0007=\r\n"
        "[Other]\r\n"
        "0008=another section\r\n"
        "[string]\r\n"
        "0009=a second section of the same name is never read\r\n";
    const std::string keys[] = {"0001", "0002", "0003", "0004", "KEY",  "key", " 0001 ",
                                "0005", "0006", "0007", "0008", "0009", "",    "=0001"};
    TempDir dir;
    const std::string path = dir.Write("lang.ini", text);
    TIniSectionCache cache("String");
    for (const std::string& key : keys) {
        SCOPED_TRACE("key '" + key + "'");
        EXPECT_EQ(Cached(cache, path, key), TIniFile(path).ReadString("String", key, "<default>"));
    }
    TIniSectionCache other(" other ");
    EXPECT_EQ(Cached(other, path, "0008"), "another section");
    EXPECT_EQ(Cached(other, path, "0001"), "<default>");
}

TEST(IniSectionCacheTest, MissingFileSectionOrUnreadableFileGiveNothing) {
    TempDir dir;
    TIniSectionCache cache("String");
    EXPECT_FALSE(cache.Find(dir.File("none.ini"), "0001"));
    EXPECT_FALSE(cache.Find(dir.Write("other.ini", "[Other]\n0001=x\n"), "0001"));
    EXPECT_FALSE(cache.Find(dir.Path(), "0001"));  // a folder is never read
    const std::string path = dir.Write("lang.ini", "[String]\n0001=x\n");
    ASSERT_EQ(cache.Find(path, "0001"), "x");
    ::unlink(path.c_str());
    EXPECT_FALSE(cache.Find(path, "0001"));  // what was parsed before is not kept alive
}

// Root reads whatever the mode says, so only another user sees this (the test command
// runs the tests that skip as root again as a throwaway user).
TEST(IniSectionCacheTest, FileMadeUnreadableGivesNothing) {
    TempDir dir;
    TIniSectionCache cache("String");
    const std::string path = dir.Write("lang.ini", "[String]\n0001=x\n");
    ASSERT_EQ(cache.Find(path, "0001"), "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (std::ifstream(path).is_open()) GTEST_SKIP() << "permissions do not stop this user";
    EXPECT_FALSE(cache.Find(path, "0001"));
}

// The file's bytes decide, not its size or time: an edit of the same length in the
// same clock tick, written in place, shows at once.
TEST(IniSectionCacheTest, AnyChangeShowsAtTheNextLookup) {
    TempDir dir;
    TIniSectionCache cache("String");
    const std::string path = dir.Write("lang.ini", "[String]\n0001=aaaa\n");
    EXPECT_EQ(cache.Find(path, "0001"), "aaaa");
    for (const char* value : {"bbbb", "cccc", "aaaa"}) {
        dir.Write("lang.ini", std::string("[String]\n0001=") + value + "\n");
        EXPECT_EQ(cache.Find(path, "0001"), value);
    }
    const std::string second = dir.Write("second.ini", "[String]\n0001=second\n");
    EXPECT_EQ(cache.Find(second, "0001"), "second");
    EXPECT_EQ(cache.Find(path, "0001"), "aaaa");
}

}  // namespace
}  // namespace kw
