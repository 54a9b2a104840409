// kwcli -j: every number of search workers prints the same lines in the same order, for
// a plain search, an expression with groups, archive members and a replace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkerCounts[] = {"1", "2", "4", "8"};

bool HaveZip() {
    return std::system("command -v zip >/dev/null 2>&1") == 0;
}

// One folder (kwcli lists folders in parallel, so only one folder's files come in one
// order from run to run): files of very different sizes so workers finish out of order,
// a link to one of them, and a ZIP archive when zip is installed.
void WriteFolder(const TempFolder& tree, const std::string& folder) {
    fs::create_directories(tree.Path() / folder);
    for (int i = 0; i < 90; ++i) {
        std::string text = (i % 6 == 0) ? std::string(250000, 'x') + "\n" : std::string();
        for (int k = 0; k < i % 4; ++k) text += "needle " + std::to_string(k) + " nneedle\n";
        tree.Write(folder + "/f" + std::to_string(i) + ".txt", text);
    }
    fs::create_symlink(tree.Path() / folder / "f5.txt", tree.Path() / folder / "a-link.txt");
    if (!HaveZip()) return;
    const std::string zip = "cd '" + tree.Folder() + folder + "' && zip -q docs.zip f1*.txt";
    ASSERT_EQ(std::system(zip.c_str()), 0);
}

class KwcliWorkers : public KwcliTest {
  protected:
    TempFolder tree_;
};

TEST_F(KwcliWorkers, EveryWorkerCountPrintsTheSame) {
    WriteFolder(tree_, "root");
    const std::string root = tree_.Folder() + "root";
    const std::vector<std::vector<std::string>> jobs = {
        {"--matches", "-z", "zip", "needle", root, "*.txt"},
        {"--matches", "-z", "zip", "-e", "(n+)ee(dle) ([0-9])", root, "*.txt"},
        {"-c", "-w", "needle", root, "*.txt"},
    };
    for (const auto& args : jobs) {
        std::string single;
        for (const char* workers : kWorkerCounts) {
            std::vector<std::string> withWorkers{"-j", workers};
            withWorkers.insert(withWorkers.end(), args.begin(), args.end());
            const TKwcliRun run = RunKwcli(withWorkers);
            ASSERT_EQ(run.Status, 0) << run.Err;
            if (std::string(workers) == "1") {
                single = run.Out;
                const bool members = std::find(args.begin(), args.end(), "-z") != args.end();
                if (members && HaveZip()) {
                    EXPECT_NE(single.find("docs.zip!/f1"), std::string::npos) << single;
                }
            } else {
                EXPECT_EQ(run.Out, single) << args[args.size() - 3] << " with -j " << workers;
            }
        }
    }
}

TEST_F(KwcliWorkers, EveryWorkerCountReplacesTheSame) {
    std::string singleOut;
    std::vector<std::string> singleFiles;
    for (const char* workers : kWorkerCounts) {
        const std::string folder = std::string("root") + workers;
        WriteFolder(tree_, folder);
        const std::string root = tree_.Folder() + folder;
        const TKwcliRun run = RunKwcli(
            {"-j", workers, "-c", "-z", "zip", "--replace", "pin", "needle", root, "*.txt"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::string out = run.Out;
        for (size_t at = out.find(root); at != std::string::npos; at = out.find(root, at)) {
            out.replace(at, root.size(), "ROOT");
        }
        std::vector<std::string> files;
        for (int i = 0; i < 90; ++i)
            files.push_back(tree_.Read(folder + "/f" + std::to_string(i) + ".txt"));
        if (std::string(workers) == "1") {
            singleOut = out;
            singleFiles = files;
            EXPECT_EQ(files[5].find("needle"), std::string::npos)
                << "the link's target is replaced";
        } else {
            EXPECT_EQ(out, singleOut) << "-j " << workers;
            EXPECT_TRUE(files == singleFiles) << "-j " << workers;
        }
    }
}

}  // namespace
}  // namespace kw::test
