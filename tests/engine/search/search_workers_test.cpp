// Several search workers give what one gives: the same messages in the same order, the
// same results with the same match records, the same file reached through a link kept
// under the same path, the same replaced files, and archive members in queue order.
// One listing worker keeps the file queue itself in one order from run to run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/replace/ReplaceWorker.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkerCounts[] = {1, 2, 4, 8};

// Files of very different sizes, so that workers finish out of queue order: every
// seventh file is large, with its matches at the end.
void WriteTree(const TempFolder& tree) {
    for (int folder = 0; folder < 3; ++folder) {
        const std::string sub = "root/sub" + std::to_string(folder) + "/";
        fs::create_directories(tree.Path() / sub);
        for (int i = 0; i < 40; ++i) {
            std::string text = (i % 7 == 0) ? std::string(300000, 'x') + "\n" : std::string();
            for (int k = 0; k < (i + folder) % 5; ++k) {
                text += "line " + std::to_string(k) + " needle nnneedless\n";
            }
            tree.Write(sub + "f" + std::to_string(i) + ".txt", text + "end\n");
        }
    }
    tree.Write("root/top.txt", "needle at the top\n");
    // The same files reached again through links from the other folder.
    fs::create_symlink(tree.Path() / "root/sub2/f4.txt", tree.Path() / "root/sub0/link-a.txt");
    fs::create_symlink(tree.Path() / "root/sub0/f4.txt", tree.Path() / "root/sub2/link-b.txt");
}

// Everything a front end sees of a job, in the order it sees it, with paths relative to
// the harness's tree.
std::string Transcript(TJobHarness& job, const TempFolder& tree) {
    const TThreadManager& manager = job.Manager();
    std::ostringstream out;
    for (const TMessage& message : job.Messages()) {
        const int i = static_cast<int>(message.WParam);
        if (message.Msg == WM_FILE_FOUND) {
            const TMatchList* result = manager.GetResult(i);
            out << "found " << manager.FolderOf(i).substr(tree.Folder().size()) << '|'
                << manager.FileNameOf(i) << " status " << int(result->Status) << " size "
                << result->Size << '\n';
            for (const TFoundMatch& match : result->Matches()) {
                out << "  " << match.Offset << ',' << match.Length << ' ' << match.StartLine << '-'
                    << match.EndLine;
                for (const TSubMatchRec& group : match.SubMatches) {
                    out << " (" << group.Start << ',' << group.Length << ')';
                }
                out << '\n';
            }
        } else if (message.Msg == WM_FILE_SKIPPED) {
            const auto skipped = manager.SkippedFile(i);
            out << "skipped " << skipped.Path.substr(tree.Folder().size()) << ": " << skipped.Reason
                << '\n';
        }
    }
    out << "searched " << manager.FilesSearched() << ", results " << manager.ResultCount()
        << ", matches " << manager.TotalMatches() << '\n';
    return out.str();
}

int Occurrences(const std::string& text, const std::vector<std::string>& names) {
    int count = 0;
    for (const std::string& name : names) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            ++count;
        }
    }
    return count;
}

struct TJobCase {
    const char* Name;
    uint32_t Flags;
    const char* Find;
};

TEST(SearchWorkers, EveryWorkerCountGivesTheSameJob) {
    const TJobCase cases[] = {
        {"plain, ignore case", ofSubFolders, "NEEDLE"},
        {"whole word", ofSubFolders | ofWholeWord | ofCaseSensitive, "needle"},
        {"expression with groups", ofSubFolders | ofRegExpr, "(n+)ee(dle)(s?)"},
    };
    TempFolder tree;
    WriteTree(tree);
    for (const TJobCase& job : cases) {
        std::string single;
        for (const int workers : kWorkerCounts) {
            TJobHarness harness(1);
            harness.Manager().SearchWorkers = workers;
            harness.Run(job.Flags, tree.Folder() + "root", "*.txt", job.Find);
            const std::string transcript = Transcript(harness, tree);
            if (workers == 1) {
                single = transcript;
                // Each file reached twice is listed once, under the path met first.
                EXPECT_EQ(Occurrences(single, {"sub2/|f4.txt", "sub0/|link-a.txt"}), 1) << single;
                EXPECT_EQ(Occurrences(single, {"sub0/|f4.txt", "sub2/|link-b.txt"}), 1) << single;
            } else {
                EXPECT_EQ(transcript, single) << job.Name << " with " << workers << " workers";
            }
        }
    }
}

// A replacing search: the same files found, replaced once each (the link met after its
// target too), with the same contents afterwards.
TEST(SearchWorkers, ReplacingGivesTheSameFilesForEveryWorkerCount) {
    std::string singleTranscript;
    std::vector<std::string> singleContents;
    for (const int workers : kWorkerCounts) {
        TJobHarness harness(1);
        WriteTree(harness.Tree);
        UseReplaceWorker(harness.Manager(), nullptr);
        harness.Manager().SearchWorkers = workers;
        harness.Run(ofSubFolders | ofCaseSensitive, harness.Tree.Folder() + "root", "*.txt",
                    "needle", JobKind::NewReplace, "pin");
        std::vector<std::string> contents;
        for (int folder = 0; folder < 3; ++folder) {
            for (int i = 0; i < 40; ++i) {
                contents.push_back(harness.Tree.Read("root/sub" + std::to_string(folder) + "/f" +
                                                     std::to_string(i) + ".txt"));
            }
        }
        // Statuses change after the found message; the list as it ends is compared.
        std::string transcript;
        for (int i = 0; i < harness.Manager().ResultCount(); ++i) {
            transcript += harness.Manager().FullPathOf(i).substr(harness.Tree.Folder().size()) +
                          " " + std::to_string(harness.Manager().ResultFacts(i).Status) + "\n";
        }
        if (workers == 1) {
            singleTranscript = transcript;
            singleContents = contents;
            EXPECT_EQ(harness.Tree.Read("root/sub0/f4.txt").find("needle"), std::string::npos);
        } else {
            EXPECT_EQ(transcript, singleTranscript) << workers << " workers";
            EXPECT_TRUE(contents == singleContents) << workers << " workers";
        }
    }
    EXPECT_EQ(Occurrences(singleTranscript, {"sub2/f4.txt", "sub0/link-a.txt"}), 1);
    EXPECT_EQ(Occurrences(singleTranscript, {"sub0/f4.txt", "sub2/link-b.txt"}), 1);
}

bool HaveZip() {
    return std::system("command -v zip >/dev/null 2>&1") == 0;
}

// Members come in queue order from extracted copies, whichever worker searched them.
TEST(SearchWorkers, ArchiveMembersComeInQueueOrder) {
    if (!HaveZip()) GTEST_SKIP() << "the program zip is not installed";
    std::string single;
    for (const int workers : kWorkerCounts) {
        TJobHarness harness(1);
        Options.ArchiveKinds = 1;
        fs::create_directories(harness.Tree.Path() / "src");
        fs::create_directories(harness.Tree.Path() / "root");
        for (int i = 0; i < 30; ++i) {
            const std::string text = (i % 4 == 0) ? std::string(200000, 'y') : std::string();
            harness.Tree.Write("src/m" + std::to_string(i) + ".txt",
                               text + std::string(static_cast<size_t>(i % 3), 'q') + " needle\n");
            harness.Tree.Write("root/plain" + std::to_string(i) + ".txt", "needle\n");
        }
        const std::string zip =
            "cd '" + harness.Tree.Folder() +
            "src' && zip -q ../root/a.zip m*.txt && zip -q ../root/b.zip m1*.txt";
        ASSERT_EQ(std::system(zip.c_str()), 0);
        harness.Manager().SearchWorkers = workers;
        harness.Run(ofSearchArchives, harness.Tree.Folder() + "root", "*.txt", "needle");
        std::string transcript = Transcript(harness, harness.Tree);
        for (const TMessage& message : harness.Messages()) {
            if (message.Msg == WM_FILE_FOUND && !message.Text.empty()) {
                EXPECT_TRUE(fs::exists(message.Text));
                TryDeleteFile(message.Text);
            }
        }
        if (workers == 1) {
            single = transcript;
            EXPECT_NE(single.find("a.zip|m29.txt"), std::string::npos) << single;
        } else {
            EXPECT_EQ(transcript, single) << workers << " workers";
        }
    }
}

}  // namespace
}  // namespace kw::test
