// A file past 2 GiB through whole jobs: found by a plain search with its 64-bit
// offset and its line, then replaced in place. The file is sparse, so its gigabytes of
// zeros cost no disk space until the replace writes them out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/replace/ReplaceWorker.h"
#include "tests/engine/JobHarness.h"

namespace kw::test {
namespace {

using namespace std::chrono_literals;

// Past INT32_MAX, and a few KB more so the match lies beyond 2 GiB itself.
constexpr int64_t Head = int64_t{1} << 31;
constexpr int64_t Size = Head + 4096;
const std::string Tail = "\r\nfirst\nthe xyzzy2g word\n";
constexpr int64_t MatchOffset = Head + 12;  // "xyzzy2g" in Tail

void MakeSparseFile(const std::string& path) {
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, static_cast<uintmax_t>(Size));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(Head);
    out << Tail;
}

std::string ReadAt(const std::string& path, int64_t offset, size_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string bytes(length, '?');
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Harness::Run gives a job 10 s; reading gigabytes the first time can take longer.
void RunLong(TJobHarness& job, const std::string& folders, const std::string& find,
             JobKind kind = JobKind::Search, const std::string& replace = "") {
    job.Start(0, folders, folders.empty() ? "" : "*", find, kind, replace);
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (job.EndsOfJob() == 0 && std::chrono::steady_clock::now() < deadline) {
        job.Port().WaitAndProcess(20ms);
    }
    job.Drain();
}

TEST(LargeFile, PlainSearchFindsAndReplacesPast2GiB) {
    TJobHarness job;
    // The replace writes the zeros out in full, beside the file, before it is renamed.
    if (std::filesystem::space(job.Tree.Path()).available < uint64_t{3} << 30) {
        GTEST_SKIP() << "less than 3 GiB free in " << job.Tree.Folder();
    }
    UseReplaceWorker(job.Manager(), nullptr);
    const std::string path = job.Tree.File("big.bin");
    MakeSparseFile(path);

    RunLong(job, job.Tree.Folder(), "xyzzy2g");
    EXPECT_EQ(job.Manager().FilesSearched(), 1);
    ASSERT_EQ(job.Manager().ResultCount(), 1) << "the file counted as searched, no matches";
    const TMatchList& result = *job.Manager().GetResult(0);
    EXPECT_EQ(result.Size, static_cast<uint64_t>(Size));
    ASSERT_EQ(result.MatchCount(), 1);
    const TFoundMatch match = result.Match(0);
    EXPECT_EQ(match.Offset, MatchOffset);
    EXPECT_EQ(match.Length, 7);
    EXPECT_EQ(match.StartLine, 2);
    EXPECT_EQ(match.EndLine, 2);

    const std::string replacement = "found past 2 GiB";
    RunLong(job, "", "", JobKind::ReplaceAll, replacement);
    EXPECT_EQ(result.Status, rsReplaced) << result.ErrorText;
    EXPECT_EQ(result.GetMatch(0)->NewLength, static_cast<int64_t>(replacement.size()));
    const int64_t grown = static_cast<int64_t>(replacement.size()) - 7;
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), Size + grown);
    // The zeros before the match, the replaced tail, and the zeros after it.
    const std::string newTail = "\r\nfirst\nthe found past 2 GiB word\n";
    EXPECT_EQ(ReadAt(path, Head - 16, 16 + newTail.size() + 16),
              std::string(16, '\0') + newTail + std::string(16, '\0'));
    EXPECT_EQ(ReadAt(path, Size + grown - 16, 32), std::string(16, '\0'));
    EXPECT_EQ(ReadAt(path, 0, 16), std::string(16, '\0'));
}

}  // namespace
}  // namespace kw::test
