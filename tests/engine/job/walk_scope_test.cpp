// Which files a replace may write through a link: a table of trees and links, judged
// on the file system without a job or a thread.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/job/WalkScope.h"
#include "tests/support/TestSettings.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// in/a.txt, in/sub/b.txt, in/skip/c.txt (its folder excluded by name), out/d.txt, and
// links to each of them in "in"; inLink is a link to the folder "in".
class WalkScopeTree {
  public:
    WalkScopeTree() {
        for (const char* file : {"in/a.txt", "in/sub/b.txt", "in/skip/c.txt", "out/d.txt"})
            tree_.Write(file, "x");
        Link("in/toA.txt", "a.txt");
        Link("in/toSub.txt", "sub/b.txt");
        Link("in/toSkip.txt", "skip/c.txt");
        Link("in/toOut.txt", "../out/d.txt");
        Link("in/hop.txt", "toOut.txt");
        Link("in/gone.txt", "nothing.txt");
        fs::create_directory_symlink(tree_.Path() / "out", tree_.Path() / "in/outDir");
        fs::create_directory_symlink(tree_.Path() / "in", tree_.Path() / "inLink");
        filter_.Compile({"*"}, {}, {"*/skip"});
    }
    std::string Path(const std::string& relative) const { return tree_.File(relative); }
    TLinkVerdict Judge(const std::string& file, const std::string& folder, bool subfolders,
                       const TFileId& searched = {}) const {
        const TWalkScope scope = TWalkScope::Of({Path(folder)}, subfolders);
        return JudgeLinkTarget(Path(file), scope, filter_, searched);
    }

  private:
    void Link(const std::string& at, const std::string& target) {
        fs::create_symlink(target, tree_.Path() / at);
    }
    TempFolder tree_;
    TJobFilter filter_;
};

TEST(WalkScope, ALinkIsWrittenThroughOnlyToAFileTheWalkWouldList) {
    const struct {
        const char* file;    // in the tree
        const char* folder;  // the one include folder
        bool subfolders;
        TLinkVerdict::TKind verdict;
        const char* target;  // for Outside
    } cases[] = {
        {"in/a.txt", "in", false, TLinkVerdict::Write, nullptr},
        {"in/toA.txt", "in", false, TLinkVerdict::Write, nullptr},
        {"in/toSub.txt", "in", true, TLinkVerdict::Write, nullptr},
        {"in/toSub.txt", "in", false, TLinkVerdict::Outside, "in/sub/b.txt"},
        {"in/toSkip.txt", "in", true, TLinkVerdict::Outside, "in/skip/c.txt"},
        {"in/toOut.txt", "in", true, TLinkVerdict::Outside, "out/d.txt"},
        {"in/hop.txt", "in", true, TLinkVerdict::Outside, "out/d.txt"},
        {"in/outDir/d.txt", "in", true, TLinkVerdict::Outside, "out/d.txt"},
        {"inLink/toA.txt", "inLink", false, TLinkVerdict::Write, nullptr},
        {"inLink/toOut.txt", "inLink", true, TLinkVerdict::Outside, "out/d.txt"},
        {"in/toOut.txt", ".", true, TLinkVerdict::Write, nullptr},
        // Left to the replace, which says why it cannot open it.
        {"in/gone.txt", "in", true, TLinkVerdict::Write, nullptr},
    };
    const WalkScopeTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.folder + (c.subfolders ? " -r" : ""));
        const TLinkVerdict verdict = tree.Judge(c.file, c.folder, c.subfolders);
        EXPECT_EQ(verdict.Kind, c.verdict);
        EXPECT_EQ(verdict.Target, c.target ? tree.Path(c.target) : std::string());
    }
}

// The verdict holds for the file the search read: a link that leads elsewhere now, even
// inside the folders, is a file changed since the search.
TEST(WalkScope, ALinkThatLeadsToAnotherFileThanTheSearchReadIsChanged) {
    const WalkScopeTree tree;
    const TFileId a = GetFileId(tree.Path("in/a.txt")).value();
    const TFileId d = GetFileId(tree.Path("out/d.txt")).value();
    EXPECT_EQ(tree.Judge("in/toA.txt", "in", true, a).Kind, TLinkVerdict::Write);
    EXPECT_EQ(tree.Judge("in/toA.txt", "in", true, d).Kind, TLinkVerdict::Changed);
    EXPECT_EQ(tree.Judge("in/toOut.txt", "in", true, a).Kind, TLinkVerdict::Changed);
    EXPECT_EQ(tree.Judge("in/toOut.txt", "in", true, d).Kind, TLinkVerdict::Outside);
}

}  // namespace
}  // namespace kw::test
