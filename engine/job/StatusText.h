// The one shared progress line of a job. The search worker updates it cheaply (a
// file name per file, a byte count per match) and posts WM_STATUS_TEXT only when
// the previous message has been taken, so a file with a million matches queues one
// message at a time, never a million; the line is formatted when it is taken, so
// the window always shows the newest state.
// Thread safety: SetFormats, SetFile, SetRemaining from the search workers; Take from
// the main thread. Everything shared is atomic or under the object's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/MessagePort.h"

namespace kw {

class TStatusText {
  public:
    explicit TStatusText(IMessagePort& port) : port_(port) {}

    // fileFormat: "%s ... %d%s" (name, figure, unit); memberFormat adds the
    // archive's path after the name.
    void SetFormats(std::string fileFormat, std::string memberFormat);
    // A new file; archivePath empty for a plain file. Posts when nothing is pending.
    void SetFile(const std::string& name, const std::string& archivePath, int64_t remaining);
    // Bytes left in the current file. Posts when nothing is pending.
    void SetRemaining(int64_t remaining);

    // The newest line, at most MaxStatusTextLength bytes; the next change posts again.
    std::string Take();
    // Forgets any pending state; for the start of a job.
    void Reset();

  private:
    void PostIfIdle();

    IMessagePort& port_;
    std::mutex mutex_;  // guards the strings
    std::string fileFormat_;
    std::string memberFormat_;
    std::string name_;
    std::string archivePath_;
    std::atomic<int64_t> remaining_{0};
    std::atomic<bool> pending_{false};
};

// The progress line for `remaining` bytes left: the figure in K when there is
// anything left, "0" with no unit otherwise. Cut to MaxStatusTextLength bytes
// without splitting a UTF-8 character.
std::string FormatStatusLine(const std::string& fileFormat, const std::string& memberFormat,
                             const std::string& name, const std::string& archivePath,
                             int64_t remaining);

}  // namespace kw
