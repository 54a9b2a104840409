// The queue-order step under several search workers: outcomes delivered in any order
// from any thread are handed on once each, in sequence order, by one thread at a time;
// member turns are taken in ticket order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "engine/search/FileOutcomes.h"
#include "engine/search/MemberTurns.h"

namespace kw::test {
namespace {

TFileOutcome OutcomeOf(uint64_t sequence) {
    TFileOutcome outcome;
    outcome.Sequence = sequence;
    outcome.ShownName = std::to_string(sequence);
    return outcome;
}

TEST(OutcomeOrder, HandsOnOnlyWhatIsNextInLine) {
    TOutcomeOrder order;
    std::vector<uint64_t> handed;
    const auto record = [&handed](std::vector<TFileOutcome>& ready) {
        for (const TFileOutcome& outcome : ready) handed.push_back(outcome.Sequence);
    };
    order.Deliver(OutcomeOf(2), record);
    order.Deliver(OutcomeOf(1), record);
    EXPECT_TRUE(handed.empty()) << "nothing may pass before the first file";
    order.Deliver(OutcomeOf(0), record);
    EXPECT_EQ(handed, (std::vector<uint64_t>{0, 1, 2}));
    order.Deliver(OutcomeOf(4), record);
    EXPECT_EQ(handed.size(), 3u);
    // What waits behind a file that never comes is left over for the owner to clean up.
    const std::vector<TFileOutcome> left = order.TakeLeftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Sequence, 4u);
    order.Reset();
    order.Deliver(OutcomeOf(0), record);
    EXPECT_EQ(handed.back(), 0u) << "a new job starts at sequence 0";
}

// Eight threads deliver a shuffled share each; the hand-over sees every number once, in
// order, and is never run by two threads at once.
TEST(OutcomeOrder, ManyThreadsDeliveringKeepQueueOrder) {
    constexpr uint64_t kFiles = 20000;
    constexpr int kThreads = 8;
    TOutcomeOrder order;
    std::vector<uint64_t> handed;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    const auto record = [&](std::vector<TFileOutcome>& ready) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        for (const TFileOutcome& outcome : ready) {
            EXPECT_EQ(outcome.ShownName, std::to_string(outcome.Sequence));
            handed.push_back(outcome.Sequence);
        }
        inside.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint64_t> mine;
            for (uint64_t s = static_cast<uint64_t>(t); s < kFiles; s += kThreads)
                mine.push_back(s);
            std::shuffle(mine.begin(), mine.end(), std::mt19937(static_cast<unsigned>(t)));
            for (const uint64_t s : mine) order.Deliver(OutcomeOf(s), record);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<uint64_t> expected(kFiles);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(handed, expected);
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(order.TakeLeftovers().empty());
}

// A hand-over that fails releases the step: the next delivery hands on again.
TEST(OutcomeOrder, AFailedHandOverDoesNotBlockTheNext) {
    TOutcomeOrder order;
    EXPECT_THROW(order.Deliver(OutcomeOf(0),
                               [](std::vector<TFileOutcome>&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    std::vector<uint64_t> handed;
    order.Deliver(OutcomeOf(1), [&handed](std::vector<TFileOutcome>& ready) {
        for (const TFileOutcome& outcome : ready) handed.push_back(outcome.Sequence);
    });
    EXPECT_EQ(handed, (std::vector<uint64_t>{1}));
}

TEST(MemberTurns, TurnsComeInTicketOrderAndAStopEndsTheWait) {
    TMemberTurns turns;
    std::atomic<bool> stop{false};
    std::vector<int> taken;
    std::vector<std::thread> threads;
    // Tickets 0..5, two per thread, started in reverse order.
    for (int t = 2; t >= 0; --t) {
        threads.emplace_back([&, t] {
            const auto first = static_cast<uint64_t>(2 * t);
            ASSERT_TRUE(turns.Wait(first, stop));
            taken.push_back(2 * t);
            taken.push_back(2 * t + 1);
            turns.Pass(2);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    std::thread waiting([&] { EXPECT_FALSE(turns.Wait(99, stop)); });
    stop = true;
    waiting.join();
    turns.Reset();
    EXPECT_TRUE(turns.Wait(0, stop)) << "after a reset the first ticket is 0";
}

}  // namespace
}  // namespace kw::test
