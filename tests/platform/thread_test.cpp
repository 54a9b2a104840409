// Threads with a stack of the program's choosing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <system_error>

#include "platform/Thread.h"

namespace kw {
namespace {

// Recurses through about `depth` KB of stack; 0 when every frame kept its byte.
int Deep(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) return 0;
    return Deep(depth - 1) + (frame[0] == static_cast<char>(depth) ? 0 : 1);
}

TEST(TThread, RunsItsBodyWithTheStackAsked) {
    std::atomic<int> result{-1};
    TThread thread;
    EXPECT_FALSE(thread.Joinable());
    thread.Start([&] { result = Deep(24 * 1024); }, size_t{64} << 20);  // 24 MB deep
    EXPECT_TRUE(thread.Joinable());
    EXPECT_THROW(thread.Start([] {}), std::logic_error);
    thread.Join();
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(result, 0);
    // Joined, the object starts another thread; the destructor joins a running one.
    thread.Start([&] { result = 7; });
}

TEST(TThread, ARefusedThreadIsAnErrorAndNothingRuns) {
    std::atomic<bool> ran{false};
    TThread thread;
    EXPECT_THROW(thread.Start([&] { ran = true; }, SIZE_MAX / 2), std::system_error);
    EXPECT_FALSE(thread.Joinable());
    thread.Join();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kw
