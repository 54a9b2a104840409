// kwcli on a sparse file past 2 GiB: the match near its end is printed with its
// 64-bit offset and its line, not left out as a file without matches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/KwcliRunner.h"

namespace kw::test {
namespace {

TEST(KwcliLargeFile, MatchPast2GiBIsPrintedWithItsOffset) {
    TempFolder tree;
    const std::string path = tree.File("big.bin");
    { std::ofstream(path, std::ios::binary); }
    constexpr uintmax_t head = uintmax_t{1} << 31;
    std::filesystem::resize_file(path, head + 4096);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(head));
        out << "\nthe xyzzy2g word\n";
    }
    // Reading gigabytes for the first time can take a while on a busy machine.
    TKwcliProcess process({"--matches", "xyzzy2g", tree.Path().string()});
    const TKwcliRun run = process.Wait(std::chrono::minutes(5));
    EXPECT_EQ(run.Out, path + "\t1\n\t" + std::to_string(head + 5) + "\t7\t1\t1\n");
    EXPECT_EQ(run.Status, 0) << run.Err;
}

}  // namespace
}  // namespace kw::test
