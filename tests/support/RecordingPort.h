// A message port for tests that records every message the main thread handles, so a
// test can assert the exact sequence a job produced.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/MessagePort.h"

namespace kw::test {

// Construct on the test's main thread; read the records there after ProcessMessages.
class TRecordingPort : public TQueueMessagePort {
  public:
    TRecordingPort() {
        SetHandler([this](const TMessage& message) {
            messages_.push_back(message);
            const std::thread::id self = std::this_thread::get_id();
            if (std::find(threads_.begin(), threads_.end(), self) == threads_.end()) {
                threads_.push_back(self);
            }
        });
    }

    const std::vector<TMessage>& Messages() const { return messages_; }
    std::vector<uint32_t> Numbers() const {
        std::vector<uint32_t> numbers;
        for (const TMessage& message : messages_) numbers.push_back(message.Msg);
        return numbers;
    }
    // The threads the handler ran on: only the main thread, if the port is right.
    const std::vector<std::thread::id>& HandlerThreads() const { return threads_; }
    void Clear() { messages_.clear(); }

  private:
    std::vector<TMessage> messages_;
    std::vector<std::thread::id> threads_;
};

}  // namespace kw::test
