// Writes result-log reports on a thread of its own, so that the end of a job with
// many results never waits for the disk (a new log is made durable before it
// replaces the old one, and that flush can take a tenth of a second). Reports are
// written in the order they are handed over, so a replace's report always follows
// the search it belongs to.
// Threads: Write and WaitUntilWritten from one thread (the window's); the error
// handler runs on the writer's thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Thread.h"

namespace kw {

class TLogWriter {
  public:
    using TErrorHandler = std::function<void(const std::string& message)>;

    explicit TLogWriter(TErrorHandler onError);
    ~TLogWriter();  // writes every report handed over, then ends
    TLogWriter(const TLogWriter&) = delete;
    TLogWriter& operator=(const TLogWriter&) = delete;

    // Queues `report` for `logPath`: it replaces the file when `startsLog`, else it is
    // appended. A failed write is passed to the error handler; later reports are
    // still written.
    void Write(std::string logPath, std::string report, bool startsLog);

    // Returns once every report handed over so far is written (or has failed), for
    // anything that reads the log.
    void WaitUntilWritten();

  private:
    struct TReport {
        std::string Path;
        std::string Text;
        bool StartsLog = false;
    };

    void Run();
    void WriteOne(const TReport& report);

    TErrorHandler onError_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TReport> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    TThread thread_;
};

}  // namespace kw
