// TQueueMessagePort: posted order, synchronised calls run on the main thread while the
// worker waits, exceptions carried back to the worker, and the waiting loop.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/MessagePort.h"
#include "tests/support/RecordingPort.h"

namespace kw {
namespace {

using namespace std::chrono_literals;

TEST(QueueMessagePort, PostKeepsOrderAndOwnsTexts) {
    test::TRecordingPort port;
    port.Post({WM_USER + 103, 1, 2, "/tmp/~KWa.txt"});
    std::thread worker([&port] {
        for (int i = 0; i < 100; ++i) port.Post({WM_USER + 104, i, 0, {}});
    });
    worker.join();
    port.Post({WM_USER + 109, 0, 0, {}});
    EXPECT_TRUE(port.Messages().empty()) << "nothing is handled before ProcessMessages";
    port.ProcessMessages();
    ASSERT_EQ(port.Messages().size(), 102u);
    EXPECT_EQ(port.Messages()[0].Text, "/tmp/~KWa.txt");
    EXPECT_EQ(port.Messages()[0].LParam, 2);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(port.Messages()[1 + i].WParam, i);
    EXPECT_EQ(port.Messages().back().Msg, WM_USER + 109);
}

TEST(QueueMessagePort, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits) {
    test::TRecordingPort port;
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        port.Post({WM_USER + 101, 1, 0, {}});
        port.Synchronize([&] {
            ranOn = std::this_thread::get_id();
            EXPECT_FALSE(returned.load()) << "the worker went on before the call ran";
            port.Send({WM_USER + 150, 0, 0, {}});  // handled at once on the main thread
        });
        returned = true;
        port.Post({WM_USER + 102, 2, 0, {}});
    });
    // The worker cannot get past Synchronize until the main thread processes.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    while (!returned.load()) port.WaitAndProcess(10ms);
    worker.join();
    port.ProcessMessages();

    EXPECT_EQ(ranOn, mainId);
    EXPECT_EQ(port.Numbers(), (std::vector<uint32_t>{WM_USER + 101, WM_USER + 150, WM_USER + 102}))
        << "messages and synchronised calls are handled in arrival order";
}

TEST(QueueMessagePort, ExceptionsGoBackToTheCallingWorker) {
    TQueueMessagePort port;
    std::string caught;  // read only after the join
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            port.Synchronize([] { throw std::runtime_error("box refused"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        done = true;
    });
    while (!done) port.WaitAndProcess(10ms);
    worker.join();
    EXPECT_EQ(caught, "box refused");

    // From the main thread the call runs directly, its exception straight through.
    EXPECT_THROW(port.Synchronize([] { throw std::logic_error("direct"); }), std::logic_error);
}

TEST(QueueMessagePort, SendFromAWorkerWaitsForTheMainThread) {
    test::TRecordingPort port;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        port.Send({WM_USER + 105, 7, 0, {}});
        sent = true;
    });
    while (!sent.load()) port.WaitAndProcess(10ms);
    worker.join();
    ASSERT_EQ(port.Messages().size(), 1u);
    EXPECT_EQ(port.Messages()[0].WParam, 7);
    EXPECT_EQ(port.HandlerThreads(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(QueueMessagePort, ProcessMessagesHandlesOnlyWhatWasQueued) {
    TQueueMessagePort port;
    int handled = 0;
    port.SetHandler([&](const TMessage& message) {
        ++handled;
        port.Post(message);  // a handler that always posts again must not trap the loop
    });
    port.Post({WM_USER + 1, 0, 0, {}});
    port.Post({WM_USER + 2, 0, 0, {}});
    port.ProcessMessages();
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(port.PendingCount(), 2u);

    // A throwing handler leaves the rest queued.
    TQueueMessagePort throwing;
    throwing.SetHandler([](const TMessage& message) {
        if (message.Msg == 1) throw std::runtime_error("handler failed");
    });
    throwing.Post({1, 0, 0, {}});
    throwing.Post({2, 0, 0, {}});
    EXPECT_THROW(throwing.ProcessMessages(), std::runtime_error);
    EXPECT_EQ(throwing.PendingCount(), 1u);
}

TEST(QueueMessagePort, WaitAndProcessTimesOutWhenIdle) {
    TQueueMessagePort port;
    EXPECT_FALSE(port.WaitAndProcess(20ms));
    std::thread late([&port] {
        std::this_thread::sleep_for(20ms);
        port.Post({WM_USER, 0, 0, {}});
    });
    EXPECT_TRUE(port.WaitAndProcess(10s)) << "woken by the post, long before the timeout";
    late.join();
}

// With a batch interval posts wake nobody, yet a long wait still sees them within the
// interval, and a worker's synchronised call is still served.
TEST(QueueMessagePort, BatchedPostsAreSeenWithinTheInterval) {
    TQueueMessagePort port;
    port.SetPostBatchInterval(5ms);
    std::vector<int64_t> handled;
    port.SetHandler([&handled](const TMessage& message) { handled.push_back(message.WParam); });
    std::thread worker([&port] {
        std::this_thread::sleep_for(20ms);
        for (int i = 0; i < 3; ++i) port.Post({WM_USER, i, 0, {}});
    });
    const auto start = std::chrono::steady_clock::now();
    while (handled.size() < 3) port.WaitAndProcess(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "a post waited for the timeout";
    worker.join();
    EXPECT_EQ(handled, (std::vector<int64_t>{0, 1, 2}));

    std::atomic<bool> ran{false};
    std::thread caller([&] { port.Synchronize([&ran] { ran = true; }); });
    while (!ran.load()) port.WaitAndProcess(10s);
    caller.join();
}

}  // namespace
}  // namespace kw
