// The message port between the workers and the main thread.
// Workers post numbered messages and run a few calls on the main thread with
// Synchronize, waiting until the call has run. The GUI implements the port on
// its event loop; TQueueMessagePort implements it with a plain queue for the
// command-line front end and the tests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kw {

constexpr uint32_t WM_USER = 0x0400;

struct TMessage {
    uint32_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    std::string Text;  // an owned text handed over with the message (a temporary path)
};

class IMessagePort {
public:
    virtual ~IMessagePort() = default;
    // Any thread: queue for the main thread and return at once.
    virtual void Post(TMessage message) = 0;
    // Main thread: handle the message now.
    virtual void Send(TMessage message) = 0;
    // Any thread: run `call` on the main thread; a worker waits until it has run.
    // An exception thrown by `call` is rethrown in the calling thread.
    virtual void Synchronize(const std::function<void()>& call) = 0;
    // Main thread: handle everything queued so far.
    virtual void ProcessMessages() = 0;
};

}  // namespace kw
