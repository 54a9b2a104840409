// The enumeration worker's filters, run through whole jobs on fixture trees:
// sub folders, attributes, size and date bounds, exclusion masks and folders,
// include masks, archives, and links and FIFOs that must never be opened.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileSystem.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Runs a search for "x" in the fixture folder and returns the names of the found
// files relative to it.
std::set<std::string> FoundRelative(TJobHarness& job, uint32_t flags, const std::string& filter,
                                    const std::string& folders = "") {
    job.Run(flags, folders.empty() ? job.Tree.Folder() : folders, filter, "x");
    std::set<std::string> names;
    const std::string root = job.Tree.Folder();
    for (const std::string& path : job.Found()) {
        names.insert(path.starts_with(root) ? path.substr(root.size()) : path);
    }
    return names;
}

TEST(Filters, SubFoldersOnlyWhenAsked) {
    TJobHarness job;
    job.Tree.Write("a.txt", "x");
    job.Tree.Write("one/b.txt", "x");
    job.Tree.Write("one/two/c.txt", "x");
    EXPECT_EQ(FoundRelative(job, 0, "*"), std::set<std::string>{"a.txt"});
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"),
              (std::set<std::string>{"a.txt", "one/b.txt", "one/two/c.txt"}));
}

TEST(Filters, ExclusionFolderByNameAtAnyDepthOrByPath) {
    TJobHarness job;
    job.Tree.Write("bin/a.txt", "x");
    job.Tree.Write("src/bin/b.txt", "x");
    job.Tree.Write("src/c.txt", "x");
    job.Tree.Write("binary/d.txt", "x");
    const std::string root = job.Tree.Folder();
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*", root + ";~bin"),
              (std::set<std::string>{"src/c.txt", "binary/d.txt"}));
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*", root + ";~" + root + "src/bin"),
              (std::set<std::string>{"bin/a.txt", "src/c.txt", "binary/d.txt"}));
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*", root + ";~bin*"),
              (std::set<std::string>{"src/c.txt"}));
}

TEST(Filters, IncludeAndExclusionMasks) {
    TJobHarness job;
    for (const char* name : {"a.txt", "b.TXT", "c.htm", "d.bak", "noext", "e.txt.bak", "f.tx"}) {
        job.Tree.Write(name, "x");
    }
    const struct {
        const char* filter;
        std::set<std::string> found;
    } cases[] = {
        {"*", {"a.txt", "b.TXT", "c.htm", "d.bak", "noext", "e.txt.bak", "f.tx"}},
        {"*.*", {"a.txt", "b.TXT", "c.htm", "d.bak", "noext", "e.txt.bak", "f.tx"}},
        {"*.txt", {"a.txt", "b.TXT"}},
        {"Text (*.txt; *.htm;~*.bak)", {"a.txt", "b.TXT", "c.htm"}},
        {"*;~*.bak;~noext", {"a.txt", "b.TXT", "c.htm", "f.tx"}},
        {"*.t?t", {"a.txt", "b.TXT"}},
        {"noext", {"noext"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoundRelative(job, 0, c.filter), c.found) << c.filter;
    }
}

TEST(Filters, AFileTakenByTwoIncludeMasksIsQueuedOnce) {
    TJobHarness job;
    job.Tree.Write("a.txt", "x");
    job.Run(0, job.Tree.Folder(), "*.txt;*.t*;a*", "x");
    EXPECT_EQ(job.Manager().ResultCount(), 1);
    EXPECT_EQ(job.Manager().FilesSearched(), 1);
}

// Moves the process into `folder` while it lives, so relative folders can be typed.
class TWorkingFolder {
  public:
    explicit TWorkingFolder(const fs::path& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~TWorkingFolder() { fs::current_path(old_); }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  private:
    fs::path old_;
};

// An exclusion holds for the folder, however either side was typed or reached: relative,
// with doubled separators, "." or "..", or through a link to the folder or to its parent.
TEST(Filters, ExclusionFoldersAreComparedInOneForm) {
    const struct {
        const char* name;
        std::string folders;  // "@" stands for the fixture folder without its separator
    } cases[] = {
        {"an include folder typed relative", "A;~@/A/sub"},
        {"an include folder with a dot and a doubled separator", "./A//;~@/A/sub"},
        {"a doubled separator in the exclusion", "@/A;~@//A//sub"},
        {"a dot and a trailing separator in the exclusion", "@/A;~@/A/./sub/"},
        {"a step back in the exclusion", "@/A;~@/A/other/../sub"},
        {"an exclusion typed relative", "@/A;~A/sub"},
        {"an include folder reached through a link", "@/linkA;~@/A/sub"},
        {"an exclusion typed through a link", "@/A;~@/linkA/sub"},
        {"an exclusion of a link to the folder", "@/A;~@/linkSub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobHarness job;
        job.Tree.Write("A/keep.txt", "x");
        job.Tree.Write("A/sub/gone.txt", "x");
        job.Tree.Write("A/sub/deeper/gone too.txt", "x");
        fs::create_directory(job.Tree.Path() / "A/other");
        fs::create_directory_symlink(job.Tree.Path() / "A", job.Tree.Path() / "linkA");
        fs::create_directory_symlink(job.Tree.Path() / "A/sub", job.Tree.Path() / "linkSub");
        std::string folders = c.folders;
        const std::string root = job.Tree.Path().string();
        for (size_t at = folders.find('@'); at != std::string::npos; at = folders.find('@', at))
            folders.replace(at, 1, root);
        TWorkingFolder here(job.Tree.Path());
        job.Run(ofSubFolders, folders, "*", "x");
        EXPECT_EQ(job.FoundNames(), std::set<std::string>{"keep.txt"});
    }
}

// An include folder that lies in an excluded one, in either form, is no folder to search.
TEST(Filters, IncludeFolderInsideAnExclusionIsLeftOut) {
    TJobHarness job;
    job.Tree.Write("A/sub/gone.txt", "x");
    job.Tree.Write("B/found.txt", "x");
    fs::create_directory_symlink(job.Tree.Path() / "A", job.Tree.Path() / "linkA");
    const std::string root = job.Tree.Folder();
    TWorkingFolder here(job.Tree.Path());
    job.Run(ofSubFolders, "A/sub;linkA;B;~" + root + "A", "*", "x");
    EXPECT_EQ(job.FoundNames(), std::set<std::string>{"found.txt"});
    EXPECT_THROW(job.Run(ofSubFolders, "A/sub;~" + root + "/A", "*", "x"), Exception);
}

TEST(Filters, AttributesOfFilesAndFolders) {
    TJobHarness job;
    job.Tree.Write("plain.txt", "x");
    job.Tree.Write(".hidden.txt", "x");
    job.Tree.Write("locked.txt", "x");
    FileSetReadOnly(job.Tree.File("locked.txt"), true);
    job.Tree.Write(".cache/in-hidden.txt", "x");
    const std::set<std::string> all = {"plain.txt", ".hidden.txt", "locked.txt",
                                       ".cache/in-hidden.txt"};

    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"), all);
    Options.FileAttrExclude = faHidden;
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"),
              (std::set<std::string>{"plain.txt", "locked.txt", ".cache/in-hidden.txt"}));
    Options.FileAttrExclude = faReadOnly;
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"),
              (std::set<std::string>{"plain.txt", ".hidden.txt", ".cache/in-hidden.txt"}));
    Options.FileAttrExclude = 0;
    Options.FolderAttrExclude = faHidden;
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"),
              (std::set<std::string>{"plain.txt", ".hidden.txt", "locked.txt"}));

    // Only the folder's read-only bit excludes it: the listing must look it up.
    job.Tree.Write("frozen/in.txt", "x");
    FileSetReadOnly(job.Tree.File("frozen"), true);
    Options.FolderAttrExclude = faReadOnly;
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"), all);
    FileSetReadOnly(job.Tree.File("frozen"), false);
}

TEST(Filters, SizeBoundsIncludeTheirLimits) {
    TJobHarness job;
    job.Tree.Write("1023", std::string(1023, 'x'));
    job.Tree.Write("1024", std::string(1024, 'x'));
    job.Tree.Write("1025", std::string(1025, 'x'));
    Options.SizeLow = 1024;
    Options.SizeHigh = 1024;
    EXPECT_EQ(FoundRelative(job, 0, "*"), std::set<std::string>{"1024"});
    Options.SizeHigh = -1024;  // off
    EXPECT_EQ(FoundRelative(job, 0, "*"), (std::set<std::string>{"1024", "1025"}));
    Options.SizeLow = 0;
    Options.SizeHigh = 1023;
    EXPECT_EQ(FoundRelative(job, 0, "*"), std::set<std::string>{"1023"});
}

TEST(Filters, DateBounds) {
    TJobHarness job;
    job.Tree.Write("feb28", "x");
    job.Tree.Write("mar15", "x");
    job.Tree.Write("apr01", "x");
    SetFileLastWrite(job.Tree.File("feb28"),
                     DateTimeToFileTime(EncodeDateTime(2024, 2, 28, 12, 0, 0, 0)));
    SetFileLastWrite(job.Tree.File("mar15"),
                     DateTimeToFileTime(EncodeDateTime(2024, 3, 15, 12, 0, 0, 0)));
    SetFileLastWrite(job.Tree.File("apr01"),
                     DateTimeToFileTime(EncodeDateTime(2024, 4, 1, 0, 0, 1, 0)));
    Options.DateBeforeOn = 1;
    Options.DateBefore = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);
    Options.DateAfterOn = 1;
    Options.DateAfter = EncodeDateTime(2024, 3, 31, 0, 0, 0, 0);
    EXPECT_EQ(FoundRelative(job, 0, "*"), std::set<std::string>{"mar15"});
    Options.DateAfterOn = 0;
    EXPECT_EQ(FoundRelative(job, 0, "*"), (std::set<std::string>{"mar15", "apr01"}));
}

TEST(Filters, OptionsChangedDuringAJobDoNotRaceTheWorkers) {
    // The workers take a copy made on the main thread; flipping Options while a job
    // runs must be harmless (the sanitizer build checks for the race).
    TJobHarness job;
    for (int i = 0; i < 30; ++i) job.Tree.Write("d" + std::to_string(i) + "/f.txt", "x");
    job.Start(ofSubFolders, job.Tree.Folder(), "*", "x");
    for (int i = 0; i < 20 && job.Manager().IsBusy(); ++i) {
        Options.SizeLow = i % 2 ? 0 : 1000;
        job.Manager().RefreshFilterOptions();
        job.Port().WaitAndProcess(std::chrono::milliseconds(1));
    }
    Options.SizeLow = 0;
    job.Drain();
}

TEST(Filters, ManySmallFoldersAreAllSearched) {
    TJobHarness job;
    std::set<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "d" + std::to_string(i) + "/e/f.txt";
        job.Tree.Write(name, "x");
        expected.insert(name);
    }
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"), expected);
}

TEST(Filters, LinksAndSpecialFiles) {
    TJobHarness job;
    job.Tree.Write("real/a.txt", "x");
    fs::create_directory_symlink(job.Tree.Path() / "real", job.Tree.Path() / "real/loop");
    fs::create_directory_symlink(job.Tree.Path() / "real", job.Tree.Path() / "dirlink");
    fs::create_symlink(job.Tree.Path() / "real/a.txt", job.Tree.Path() / "filelink.txt");
    fs::create_symlink(job.Tree.Path() / "gone.txt", job.Tree.Path() / "dangling.txt");
    ASSERT_EQ(::mkfifo(job.Tree.File("pipe.txt").c_str(), 0600), 0);
    // A FIFO opened for reading would wait for a writer forever: the job must end. The
    // link and its target are one file, searched once, under the path met first.
    EXPECT_EQ(FoundRelative(job, ofSubFolders, "*"), std::set<std::string>{"filelink.txt"});
    EXPECT_EQ(job.Manager().FilesSearched(), 1);
}

// Every way two paths can lead to one file or folder: the job visits it once, so a
// replace never applies its offsets to a file it already changed.
TEST(Filters, EachFileIsVisitedOnceWhateverPathLeadsToIt) {
    // The tree holds three files: c.txt, d/a.txt (also as the hard link d/hard.txt) and
    // d/sub/b.txt (also through the link d/link.txt); dirlink is a link to d.
    const struct {
        const char* name;
        std::vector<std::string> folders;  // relative to the fixture folder
        uint32_t flags;
        int found;
    } cases[] = {
        {"links and hard links in the tree", {""}, ofSubFolders, 3},
        {"a folder given twice", {"d", "d"}, 0, 2},
        {"a folder and its subfolder", {"d", "d/sub"}, ofSubFolders, 2},
        {"a subfolder and its parent", {"d/sub", "d"}, ofSubFolders, 2},
        {"a folder and a link to it", {"d", "dirlink"}, 0, 2},
        {"a folder and itself with a dot", {"d", "d/."}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobHarness job;
        job.Tree.Write("c.txt", "x");
        job.Tree.Write("d/a.txt", "x");
        job.Tree.Write("d/sub/b.txt", "x");
        fs::create_hard_link(job.Tree.Path() / "d/a.txt", job.Tree.Path() / "d/hard.txt");
        fs::create_symlink(job.Tree.Path() / "d/sub/b.txt", job.Tree.Path() / "d/link.txt");
        fs::create_directory_symlink(job.Tree.Path() / "d", job.Tree.Path() / "dirlink");
        std::string folders;
        for (const std::string& entry : c.folders)
            folders += (folders.empty() ? "" : ";") + job.Tree.Folder() + entry;
        job.Run(c.flags, folders, "*", "x");
        std::set<std::pair<uint64_t, uint64_t>> files;
        for (int i = 0; i < job.Manager().ResultCount(); ++i) {
            const TFileId id = GetFileId(job.Manager().FullPathOf(i)).value();
            files.insert({id.Device, id.Inode});
        }
        EXPECT_EQ(job.Manager().ResultCount(), c.found);
        EXPECT_EQ(static_cast<int>(files.size()), c.found) << "a file found twice";
        EXPECT_EQ(job.Manager().FilesSearched(), c.found);
    }
}

// An inode number is given again once its file is gone: met again with another birth
// time, it is a new file. One birth time met under a second name is the same file, and
// an unknown birth time leaves the identity alone to decide, as before.
TEST(Visits, AnIdentityMetAgainIsANewFileOnlyWithAnotherBirthTime) {
    const TFileId id{7, 4242};
    const struct {
        const char* name;
        uint64_t firstBorn, secondBorn;
        bool secondIsNew;
    } cases[] = {
        {"the same file under another name", 1000, 1000, false},
        {"a new file with a freed number", 1000, 2000, true},
        {"no birth time the first time", 0, 2000, false},
        {"no birth time the second time", 1000, 0, false},
        {"no birth times at all", 0, 0, false},
    };
    using TVisit = TThreadManager::TVisit;
    for (const auto& c : cases) {
        for (const TVisit role : {TVisit::Folder, TVisit::File, TVisit::Archive}) {
            SCOPED_TRACE(testing::Message() << c.name << ", role " << static_cast<int>(role));
            TJobHarness job;
            TThreadManager& manager = job.Manager();
            EXPECT_TRUE(manager.FirstVisit(role, TFileVisitId{id, c.firstBorn}));
            EXPECT_EQ(manager.FirstVisit(role, TFileVisitId{id, c.secondBorn}), c.secondIsNew);
            // Whatever the second one was, met again it is not new.
            EXPECT_FALSE(manager.FirstVisit(role, TFileVisitId{id, c.secondBorn}));
        }
    }
}

// Another program rewrites the tree while it is searched: the first file searched is
// deleted and a new one, which gets its inode number, is renamed over the other file
// (as an editor saves). That file is still to be searched and must not be taken for
// the deleted one. Skipped where the file system keeps no birth times or gives the
// freed number to none of the next files made.
TEST(Visits, AFileThatGetsAFreedInodeNumberDuringTheJobIsSearched) {
    TJobHarness job;
    job.Manager().SearchWorkers = 1;  // the second file is opened after the first is gone
    job.Tree.Write("a.txt", "x");
    job.Tree.Write("b.txt", "x");
    if (GetFileVisitId(job.Tree.File("a.txt")).value().Born == 0) {
        GTEST_SKIP() << "this file system keeps no birth times";
    }
    std::string first, second;
    bool reused = false;
    job.Manager().OnFileInView = [&](const std::string& path) {
        if (!first.empty()) return;
        first = path;
        second = job.Tree.File(path == job.Tree.File("a.txt") ? "b.txt" : "a.txt");
        const TFileId gone = GetFileId(path).value();
        fs::remove(path);
        std::vector<std::string> spares;
        for (int i = 0; i < 64 && !reused; ++i) {
            const std::string name = "new" + std::to_string(i) + ".tmp";
            job.Tree.Write(name, "x");
            if (GetFileId(job.Tree.File(name)) == gone) {
                fs::rename(job.Tree.File(name), second);
                reused = true;
            } else {
                spares.push_back(job.Tree.File(name));
            }
        }
        for (const std::string& spare : spares) fs::remove(spare);
    };
    job.Run(0, job.Tree.Folder(), "*.txt", "x");
    if (!reused) GTEST_SKIP() << "the file system gave the freed inode number to no new file";
    EXPECT_EQ(job.Found(), (std::set<std::string>{first, second}));
    EXPECT_EQ(job.Manager().FilesSearched(), 2);
    EXPECT_EQ(job.Count(WM_FILE_SKIPPED), 0);
}

TEST(Filters, ArchivesGoToTheArchiveListWhenAsked) {
    TJobHarness job;
    job.Manager().SetArchiveWorkerFactory({});  // the list as found, nothing examined
    job.Tree.Write("docs.zip", "x");
    job.Tree.Write("pack.RAR", "x");
    job.Tree.Write("a.txt", "x");
    Options.ArchiveKinds = 1;  // ZIP only
    EXPECT_EQ(FoundRelative(job, ofSearchArchives, "*.txt"), std::set<std::string>{"a.txt"});
    ASSERT_EQ(job.Manager().Archives().Count(), 1);
    EXPECT_EQ(job.Manager().Archives().Items(0)->FileName, job.Tree.File("docs.zip"));
    // An archive that an include mask takes is searched as a file too.
    EXPECT_EQ(FoundRelative(job, ofSearchArchives, "*"),
              (std::set<std::string>{"a.txt", "docs.zip", "pack.RAR"}));
    // Without archive search a zip is a file like any other.
    EXPECT_EQ(FoundRelative(job, 0, "*.zip"), std::set<std::string>{"docs.zip"});
    EXPECT_EQ(job.Manager().Archives().Count(), 0);
}

TEST(JobFilterMasks, CompiledOnceAndMatchedWithoutCase) {
    TJobFilter filter;
    filter.Compile({"*.CPP", "[ab", "*.*"}, {"moc_*", "*.[ch]"}, {"*/build", "/abs/dir"});
    EXPECT_TRUE(filter.IncludeMatches(0, "main.cpp"));
    EXPECT_FALSE(filter.IncludeMatches(0, "main.cpp.orig"));
    EXPECT_TRUE(filter.IncludeMatches(1, "[AB")) << "no wildcard syntax: the name itself";
    EXPECT_FALSE(filter.IncludeMatches(1, "a"));
    EXPECT_TRUE(filter.IncludeMatches(2, "Makefile"));
    EXPECT_FALSE(filter.IncludeMatches(3, "x"));
    EXPECT_TRUE(filter.IsNameExcluded("MOC_window.cpp"));
    EXPECT_TRUE(filter.IsNameExcluded("a.h"));
    EXPECT_FALSE(filter.IsNameExcluded("a.hpp"));
    EXPECT_TRUE(filter.IsFolderPathExcluded("/x/y/build/"));
    EXPECT_TRUE(filter.IsFolderPathExcluded("/build/"));
    EXPECT_FALSE(filter.IsFolderPathExcluded("/x/builder/"));
    EXPECT_TRUE(filter.IsFolderPathExcluded("/abs/dir/"));
    EXPECT_FALSE(filter.IsFolderPathExcluded("/x/abs/dir/"));
}

}  // namespace
}  // namespace kw::test
