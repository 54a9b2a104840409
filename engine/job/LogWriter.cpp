// The result log's writer thread.

#include "engine/job/LogWriter.h"

#include <utility>

#include "engine/job/ResultLog.h"
#include "platform/KwException.h"

namespace kw {

TLogWriter::TLogWriter(TErrorHandler onError) : onError_(std::move(onError)) {}

TLogWriter::~TLogWriter() {
    {
        // Set under the mutex so that Run cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.Joinable()) thread_.Join();
}

void TLogWriter::Write(std::string logPath, std::string report, bool startsLog) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(logPath), std::move(report), startsLog});
    }
    changed_.notify_all();
    // Started on first use: a program that never ends a job needs no writer.
    if (!thread_.Joinable()) thread_.Start([this] { Run(); }, size_t{256} << 10);
}

void TLogWriter::WaitUntilWritten() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: Run takes a report out before writing it, and writing_ covers
    // that time.
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void TLogWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // The queue is tested, not stopping_, so reports still waiting at destruction are written
        // before the thread ends.
        if (queue_.empty()) return;  // stopping, with everything written
        TReport report = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // The disk write runs without the mutex, so Write can queue more meanwhile; the report was
        // moved to a local for this.
        lock.unlock();
        WriteOne(report);
        lock.lock();
        writing_ = false;
        // Wakes WaitUntilWritten, which sleeps on the same condition variable as this loop.
        changed_.notify_all();
    }
}

void TLogWriter::WriteOne(const TReport& report) {
    try {
        WriteReportFile(report.Path, report.Text, report.StartsLog);
    } catch (const Exception& error) {
        if (onError_) onError_(error.Message());
    }
}

}  // namespace kw
