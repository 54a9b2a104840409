// File services: attributes, file information and listings with links of every
// kind, copying with time and permissions, renaming without replacing, atomic
// writes, temporary names and the program folder.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/ProgramPath.h"
#include "platform/TempFiles.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::ScopedEnv;
using test::TempDir;

// A small tree with one of everything a walker meets.
class FileTreeTest : public ::testing::Test {
  protected:
    // Runs before each test of the fixture. Eight names end up at the top level, and the table in
    // AttributesAndListing lists the same eight, so an entry added here needs a row there.
    void SetUp() override {
        dir_.Write("plain.txt", "hello");
        dir_.Write(".hidden", "x");
        dir_.Write("locked.txt", "ro");
        ::chmod(dir_.File("locked.txt").c_str(), 0444);
        fs::create_directory(dir_.File("sub"));
        dir_.Write("sub/inner.txt", "inner");
        fs::create_symlink("plain.txt", dir_.File("link-to-file"));
        // The target "." is resolved from the folder holding the link, so the link leads back to
        // the tree itself. A walker that followed it would go round in circles.
        fs::create_directory_symlink(".", dir_.File("loop"));
        // Nothing creates "gone", so the link itself exists while any lookup through it fails.
        fs::create_symlink("gone", dir_.File("dangling"));
        ::mkfifo(dir_.File("fifo").c_str(), 0644);
    }
    // The test framework builds a new fixture object for each test, so every test gets its own
    // folder and may change the tree freely.
    TempDir dir_;
};

TEST_F(FileTreeTest, AttributesAndListing) {
    struct Expect {
        int attr;
        TLinkKind link;
        uint64_t size;
    };
    // Keyed by name because a folder is read in no promised order. A link that resolves carries
    // the attributes and size of its target, so link-to-file shows the 5 bytes of "hello";
    // folders, the pipe and the dangling link count as size 0.
    const std::map<std::string, Expect> expected = {
        {"plain.txt", {0, TLinkKind::None, 5}},
        {".hidden", {faHidden, TLinkKind::None, 1}},
        {"locked.txt", {faReadOnly, TLinkKind::None, 2}},
        {"sub", {faDirectory, TLinkKind::None, 0}},
        {"link-to-file", {0, TLinkKind::ToFile, 5}},
        {"loop", {faDirectory, TLinkKind::ToDirectory, 0}},
        {"dangling", {faSysFile, TLinkKind::Dangling, 0}},
        {"fifo", {faSysFile, TLinkKind::None, 0}},
    };
    std::vector<TDirEntry> entries = ListDirectory(dir_.Path());
    // Equal counts, together with at() throwing on an unknown name below, show that no entry is
    // missing and that "." and ".." are not reported.
    ASSERT_EQ(entries.size(), expected.size());
    for (const TDirEntry& entry : entries) {
        const Expect& e = expected.at(entry.Name);
        EXPECT_EQ(entry.Attr, e.attr) << entry.Name;
        EXPECT_EQ(entry.Link, e.link) << entry.Name;
        EXPECT_EQ(entry.Size, e.size) << entry.Name;
        // "loop" has faDirectory as well, yet must answer false: the attribute alone does not
        // decide whether to descend, the link kind counts too.
        EXPECT_EQ(entry.IsFolderToWalk(), entry.Name == "sub") << entry.Name;
        // Links are left out because the two calls differ on them: the listing gives "dangling"
        // faSysFile, while FileGetAttr gives -1 for it, as checked further down.
        if (entry.Link == TLinkKind::None) {
            EXPECT_EQ(FileGetAttr(dir_.File(entry.Name)), e.attr) << entry.Name;
        }
    }
    // Without status calls: the same kinds and links, but no sizes, times or read-only
    // bits, except for links, which are always looked up.
    std::vector<TDirEntry> kinds = ListDirectory(dir_.Path(), TListFacts::KindsOnly);
    ASSERT_EQ(kinds.size(), expected.size());
    for (const TDirEntry& entry : kinds) {
        const Expect& e = expected.at(entry.Name);
        const bool link = e.link != TLinkKind::None;
        // For example locked.txt drops from faReadOnly to 0, while .hidden keeps faHidden, which
        // needs only the name.
        EXPECT_EQ(entry.Attr, link ? e.attr : e.attr & ~faReadOnly) << entry.Name;
        EXPECT_EQ(entry.Link, e.link) << entry.Name;
        // plain.txt now reports 0 instead of 5, but link-to-file still reports 5.
        EXPECT_EQ(entry.Size, link ? e.size : 0u) << entry.Name;
        EXPECT_EQ(entry.IsFolderToWalk(), entry.Name == "sub") << entry.Name;
    }
    EXPECT_EQ(FileGetAttr(dir_.File(".hidden") + "/"), -1) << "not a folder";
    // Made only after both listings and inside "sub", so it does not upset the count of top-level
    // entries.
    fs::create_directory(dir_.File("sub/.git"));
    // The trailing slash must not hide the last name: ".git" is still what decides faHidden.
    EXPECT_EQ(FileGetAttr(dir_.File("sub/.git/")), faDirectory | faHidden);
    EXPECT_EQ(FileGetAttr(dir_.File("sub/.")), faDirectory) << "\".\" is no hidden name";
    EXPECT_EQ(FileGetAttr(dir_.File("sub/..")), faDirectory);
    EXPECT_EQ(FileGetAttr(dir_.File("absent")), -1);
    EXPECT_EQ(FileGetAttr(dir_.File("dangling")), -1);
    EXPECT_EQ(FileGetAttr(dir_.File("loop")), faDirectory);

    EXPECT_TRUE(FileExists(dir_.File("plain.txt")));
    EXPECT_TRUE(FileExists(dir_.File("link-to-file")));
    EXPECT_FALSE(FileExists(dir_.File("sub")));
    EXPECT_FALSE(FileExists(dir_.File("dangling")));
    EXPECT_TRUE(DirectoryExists(dir_.File("sub")));
    EXPECT_TRUE(DirectoryExists(dir_.File("loop")));
    EXPECT_FALSE(DirectoryExists(dir_.File("plain.txt")));

    EXPECT_THROW(ListDirectory(dir_.File("absent")), EFileError);
    int visited = 0;
    // The visitor returns true for the first two entries and false for the third, so the count
    // stays at 3 although the folder holds eight.
    ForEachDirEntry(dir_.Path(), [&visited](const TDirEntry&) { return ++visited < 3; });
    EXPECT_EQ(visited, 3) << "the visitor stops the listing";
}

TEST_F(FileTreeTest, FileInfoAndExactTimes) {
    struct stat st {};
    ::stat(dir_.File("plain.txt").c_str(), &st);
    const std::optional<TFileInfo> plain = GetFileInfo(dir_.File("plain.txt"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Size, 5u);
    // Both sides go through the same conversion to 100 ns ticks, so the comparison can be exact
    // even when the file system keeps single nanoseconds.
    EXPECT_EQ(plain->LastWrite, FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    EXPECT_FALSE(plain->IsSymLink());

    const std::optional<TFileInfo> link = GetFileInfo(dir_.File("link-to-file"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Link, TLinkKind::ToFile);
    EXPECT_EQ(link->LinkTarget, "plain.txt");
    // The time is that of the file the link leads to, not of the link, which was created
    // separately.
    EXPECT_EQ(link->LastWrite, plain->LastWrite);

    // A dangling link still yields information, whereas an absent name yields an empty optional.
    const std::optional<TFileInfo> dangling = GetFileInfo(dir_.File("dangling"));
    ASSERT_TRUE(dangling);
    EXPECT_EQ(dangling->Link, TLinkKind::Dangling);
    EXPECT_EQ(dangling->LinkTarget, "gone");
    EXPECT_FALSE(GetFileInfo(dir_.File("absent")));

    // A time set to the 100 ns reads back exactly, equal and unequal by one tick.
    const TFileTime time = FileTimeFromUnix(1'600'000'000, 123'456'700);
    // 123,456,700 ns is a whole number of 100 ns ticks, so nothing is lost to rounding before the
    // value is stored.
    SetFileLastWrite(dir_.File("plain.txt"), time);
    EXPECT_EQ(GetFileInfo(dir_.File("plain.txt"))->LastWrite, time);
    SetFileLastWrite(dir_.File("plain.txt"), time + 1);
    EXPECT_EQ(GetFileInfo(dir_.File("plain.txt"))->LastWrite, time + 1);
    // One day before the epoch plus a single tick: the seconds are negative while the nanoseconds
    // are positive, a case where rounding towards zero would give the wrong time.
    const TFileTime before1970 = FileTimeFromUnix(-86'400, 100);
    SetFileLastWrite(dir_.File("plain.txt"), before1970);
    EXPECT_EQ(GetFileInfo(dir_.File("plain.txt"))->LastWrite, before1970);
}

TEST(FileAttributes, SocketIsSystemFile) {
    TempDir dir;
    const std::string path = dir.File("sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because the path needs one more byte for its terminating null, which
    // the zeroed structure supplies after the copy.
    if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "temporary path too long";
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding is what creates the socket file; the socket need not listen for its attributes to be
    // read.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(FileGetAttr(path), faSysFile);
    ::close(fd);
}

TEST(FileAttributes, SettingAndClearingReadOnly) {
    TempDir dir;
    const std::string path = dir.Write("f.txt", "x");
    ::chmod(path.c_str(), 0664);
    FileSetReadOnly(path, true);
    // 0664 without the owner's 0200 is 0464. The group may still write, yet the next check expects
    // faReadOnly, so the attribute follows the owner's bit.
    EXPECT_EQ(ModeOf(path), 0464u) << "only the owner write bit goes";
    EXPECT_EQ(FileGetAttr(path), faReadOnly);
    FileSetReadOnly(path, false);
    EXPECT_EQ(ModeOf(path), 0664u);
    EXPECT_EQ(FileGetAttr(path), 0);
    EXPECT_THROW(FileSetReadOnly(dir.File("absent"), true), EFileError);
}

TEST(CopyFile, KeepsBytesTimeAndPermissions) {
    TempDir dir;
    std::string bytes(3 << 20, '\0');  // larger than one copy buffer
    // The pattern repeats every 251 bytes, which divides no power of two, so a block of such a
    // size that was dropped, repeated or misplaced would change the contents.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    const std::string source = dir.Write("source.bin", bytes);
    ::chmod(source.c_str(), 0750);
    // Set after the bytes are written, since writing would move the modification time again.
    const TFileTime time = FileTimeFromUnix(1'500'000'000, 987'654'300);
    SetFileLastWrite(source, time);

    // The last argument, when true, makes an existing target an error; the calls on existing.bin
    // below show both settings.
    CopyFile(source, dir.File("copy.bin"), true);
    EXPECT_EQ(dir.Read("copy.bin"), bytes);
    EXPECT_EQ(ModeOf(dir.File("copy.bin")), 0750u);
    EXPECT_EQ(GetFileInfo(dir.File("copy.bin"))->LastWrite, time);

    dir.Write("existing.bin", "old");
    EXPECT_THROW(CopyFile(source, dir.File("existing.bin"), true), EFileError);
    EXPECT_EQ(dir.Read("existing.bin"), "old");
    CopyFile(source, dir.File("existing.bin"), false);
    EXPECT_EQ(dir.Read("existing.bin"), bytes);

    dir.Write("locked.bin", "keep");
    ::chmod(dir.File("locked.bin").c_str(), 0444);
    // Permission to replace does not extend to a read-only target: the call must fail before any
    // byte of it is touched.
    EXPECT_THROW(CopyFile(source, dir.File("locked.bin"), false), EFileError);
    EXPECT_EQ(dir.Read("locked.bin"), "keep");

    // A missing source must not leave an empty target behind.
    EXPECT_THROW(CopyFile(dir.File("absent"), dir.File("x"), false), EFileError);
    EXPECT_FALSE(fs::exists(dir.File("x")));
}

TEST(RenameAndDelete, NeverReplaceAndReportFailures) {
    TempDir dir;
    const std::string a = dir.Write("a", "A");
    const std::string b = dir.Write("b", "B");
    // Caught by hand rather than with EXPECT_THROW, because the error must name the target that
    // stood in the way, not the source.
    try {
        RenameFile(a, b);
        FAIL() << "an existing file was replaced";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Path, b);
        EXPECT_EQ(error.Error, EEXIST);
    }
    EXPECT_EQ(dir.Read("b"), "B");
    RenameFile(a, dir.File("c"));
    EXPECT_EQ(dir.Read("c"), "A");
    EXPECT_FALSE(fs::exists(a));

    DeleteFile(dir.File("c"));
    EXPECT_FALSE(fs::exists(dir.File("c")));
    EXPECT_THROW(DeleteFile(dir.File("c")), EFileError);
    // The name is already gone here. DeleteFile treats that as an error, TryDeleteFile as success,
    // since nothing is left to delete; a folder fails with both.
    EXPECT_TRUE(TryDeleteFile(dir.File("c")));
    fs::create_directory(dir.File("folder"));
    EXPECT_THROW(DeleteFile(dir.File("folder")), EFileError);
    EXPECT_FALSE(TryDeleteFile(dir.File("folder")));
}

TEST(WriteFileAtomically, ReplacesKeepingPermissionsAndLinks) {
    TempDir dir;
    const std::string path = dir.Write("target.txt", "old contents");
    ::chmod(path.c_str(), 0604);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(dir.Read("target.txt"), "new");
    EXPECT_EQ(ModeOf(path), 0604u);

    // Through a chain of two links: the file is written, the links stay links.
    fs::create_directory(dir.File("real"));
    dir.Write("real/data.txt", "data");
    // A relative target and, on the next line, an absolute one, so both ways of resolving a link
    // are followed in one chain. Renaming the new file over the link's own name would turn the
    // link into a plain file.
    fs::create_symlink("real/data.txt", dir.File("link1"));
    fs::create_symlink(dir.File("link1"), dir.File("link2"));
    WriteFileAtomically(dir.File("link2"), "through links");
    EXPECT_TRUE(fs::is_symlink(dir.File("link1")));
    EXPECT_TRUE(fs::is_symlink(dir.File("link2")));
    EXPECT_EQ(dir.Read("real/data.txt"), "through links");

    // The explicit length keeps the null byte and what follows it. The target does not exist yet,
    // so this also covers creating a file.
    WriteFileAtomically(dir.File("fresh.txt"), std::string("a\0b", 3));
    EXPECT_EQ(dir.Read("fresh.txt"), std::string("a\0b", 3));
    WriteFileAtomically(dir.File("fresh.txt"), "");
    EXPECT_EQ(dir.Read("fresh.txt"), "");
}

// The new file takes the old one's extended attributes (an access control list is one),
// where the file system keeps them.
TEST(WriteFileAtomically, KeepsExtendedAttributes) {
    TempDir dir;
    const std::string path = dir.Write("tagged.txt", "old");
    const std::string value = "kept across the write";
    // Setting the attribute doubles as the probe for support: where it fails, the test is skipped
    // with the system's reason.
    if (::setxattr(path.c_str(), "user.kw.test", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    WriteFileAtomically(path, "new");
    char read[64] = {};
    const ssize_t got = ::getxattr(path.c_str(), "user.kw.test", read, sizeof read);
    ASSERT_GE(got, 0) << std::strerror(errno);
    // The value comes back without a terminating null, so its length is taken from the call's
    // result.
    EXPECT_EQ(std::string(read, static_cast<size_t>(got)), value);
    EXPECT_EQ(dir.Read("tagged.txt"), "new");
}

TEST(WriteFileAtomically, FailuresLeaveTheOldFileAndNameIt) {
    TempDir dir;
    const std::string locked = dir.Write("locked.txt", "keep");
    ::chmod(locked.c_str(), 0444);
    struct Case {
        const char* name;
        std::string path;
        int error;
        std::string blamed;  // what the message puts the fault on
    };
    fs::create_directory(dir.File("folder"));
    // In the last case the fault lies with the missing folder, so the message must name that
    // folder as well as the path asked for.
    const Case cases[] = {
        {"read-only file, even for root", locked, EACCES, locked},
        {"a folder", dir.File("folder"), EISDIR, dir.File("folder")},
        {"no such folder", dir.File("none/file.txt"), ENOENT,
         "nothing can be created in the folder " + dir.File("none") + ": "},
    };
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(c.path, "new");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.Error, c.error) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.blamed), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(dir.Read("locked.txt"), "keep");
    EXPECT_EQ(ModeOf(locked), 0444u);
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    // The two are locked.txt and "folder"; the count also shows that the missing folder "none" was
    // not created.
    EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

TEST(MakeTempFileName, PrefixExtensionAndUniqueness) {
    TempDir dir;
    // Declared after the folder, so it is destroyed first and TMPDIR is restored before the folder
    // it points to is removed.
    ScopedEnv tmp("TMPDIR", dir.Path());
    const std::string plain = MakeTempFileName();
    EXPECT_EQ(fs::path(plain).parent_path(), fs::path(dir.Path()));
    EXPECT_TRUE(fs::path(plain).filename().string().starts_with("~KW"));
    // The file exists already, empty, which keeps the name taken until the caller uses it.
    EXPECT_TRUE(fs::is_regular_file(plain));
    EXPECT_EQ(fs::file_size(plain), 0u);

    const std::string text = MakeTempFileName(".txt");
    EXPECT_TRUE(text.ends_with(".txt"));
    EXPECT_TRUE(fs::path(text).filename().string().starts_with("~KW"));
    EXPECT_TRUE(fs::is_regular_file(text));
    // Cutting the 4 characters of ".txt" gives the name without its extension, which must not
    // remain as a second file.
    EXPECT_FALSE(fs::exists(text.substr(0, text.size() - 4))) << "moved, not copied";

    const std::string bare = MakeTempFileName("");
    EXPECT_EQ(fs::path(bare).extension(), "");
    EXPECT_TRUE(fs::is_regular_file(bare));

    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back(MakeTempFileName(".x"));
    std::sort(names.begin(), names.end());
    // After sorting, equal names would be neighbours, so finding no adjacent pair proves all 50
    // differ.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    // An extension with a slash could lead out of the temporary folder, and one with a null byte
    // would be cut short by the system calls, so that the file made would not bear the name
    // returned.
    EXPECT_THROW(MakeTempFileName("/../escape"), EFileError);
    EXPECT_THROW(MakeTempFileName(std::string(".a\0b", 4)), EFileError);
    {
        // An unusable TMPDIR is an error, not a reason to fall back to another folder. The inner
        // scope puts back the outer value on leaving.
        ScopedEnv missing("TMPDIR", dir.File("no-such-folder"));
        EXPECT_THROW(MakeTempFileName(), EFileError);
    }
}

TEST(ExecutableFolder, IsTheFolderOfThisTestProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // Ties the test to the program's file name: renaming the test program means changing it here
    // too.
    EXPECT_TRUE(fs::exists(folder + "test_platform"));
}

TEST(ReadFileBytes, WholeFileOrError) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    // Opening a pipe with no writer can block and /dev/zero never ends, so both must be refused by
    // kind rather than read; a mistake here may show as a hang.
    const std::pair<std::string, int> refused[] = {
        {dir.File("fifo"), EINVAL}, {"/dev/zero", EINVAL}, {dir.Path(), EISDIR}};
    for (const auto& [path, error] : refused) {
        try {
            ReadFileBytes(path);
            ADD_FAILURE() << path << " was read";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Error, error) << path;
        }
    }
    EXPECT_THROW(CopyFile(dir.File("fifo"), dir.File("copy"), false), EFileError);
    EXPECT_THROW(CopyFile("/dev/zero", dir.File("copy"), false), EFileError);
    EXPECT_FALSE(fs::exists(dir.File("copy")));

    // Long enough to need more than a small buffer, and ending in a null and a line break that
    // must come back unchanged.
    const std::string bytes = std::string(200000, 'q') + std::string("\0\r\n", 3);
    EXPECT_EQ(ReadFileBytes(dir.Write("f", bytes)), bytes);
    try {
        ReadFileBytes(dir.File("absent"));
        FAIL();
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Error, ENOENT);
    }
}

}  // namespace
}  // namespace kw
