// Descriptors handed to TDeferredClose are all closed by the time it is gone, from
// several threads at once and past its limit of waiting ones.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/DeferredClose.h"

namespace kw::test {
namespace {

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(DeferredClose, EveryDescriptorIsClosedByTheEnd) {
    for (const size_t maxPending : {size_t{0}, size_t{3}, size_t{256}}) {
        std::vector<int> fds;
        {
            TDeferredClose closer(2, maxPending);
            std::vector<std::thread> callers;
            std::mutex fdsLock;
            for (int t = 0; t < 4; ++t) {
                callers.emplace_back([&] {
                    for (int i = 0; i < 50; ++i) {
                        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                        ASSERT_GE(fd, 0);
                        {
                            std::lock_guard lock(fdsLock);
                            fds.push_back(fd);
                        }
                        closer.Close(fd);
                    }
                });
            }
            for (std::thread& caller : callers) caller.join();
            closer.Close(-1);  // nothing to close: ignored
        }
        // A number may have been reused by a later open, so look only after the end.
        for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd << " with limit " << maxPending;
    }
}

}  // namespace
}  // namespace kw::test
