// The shared progress line of the search worker and its throttled message.

#include "engine/job/StatusText.h"

#include "engine/job/JobMessages.h"
#include "platform/TextFormat.h"

namespace kw {

void TStatusText::SetFormats(std::string fileFormat, std::string memberFormat) {
    std::lock_guard lock(mutex_);
    fileFormat_ = std::move(fileFormat);
    memberFormat_ = std::move(memberFormat);
}

void TStatusText::SetFile(const std::string& name, const std::string& archivePath,
                          int64_t remaining) {
    {
        // Several search workers report their files: one that finds another writing or
        // the line being taken leaves the name as it is rather than wait for a progress line.
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            name_ = name;
            archivePath_ = archivePath;
        }
    }
    SetRemaining(remaining);
}

void TStatusText::SetRemaining(int64_t remaining) {
    remaining_.store(remaining, std::memory_order_relaxed);
    PostIfIdle();
}

void TStatusText::PostIfIdle() {
    // Looked at before it is set: while a message waits, as for every match after the
    // first, this is a plain read instead of a locked exchange.
    if (pending_.load(std::memory_order_relaxed)) return;
    if (!pending_.exchange(true)) port_.Post(TMessage{WM_STATUS_TEXT, 0, 0, {}});
}

std::string TStatusText::Take() {
    // Clear first: a change made while we format posts a fresh message.
    pending_.store(false);
    std::lock_guard lock(mutex_);
    return FormatStatusLine(fileFormat_, memberFormat_, name_, archivePath_,
                            remaining_.load(std::memory_order_relaxed));
}

void TStatusText::Reset() {
    std::lock_guard lock(mutex_);
    name_.clear();
    archivePath_.clear();
    remaining_ = 0;
    pending_ = false;
}

std::string FormatStatusLine(const std::string& fileFormat, const std::string& memberFormat,
                             const std::string& name, const std::string& archivePath,
                             int64_t remaining) {
    const int64_t kilobytes = remaining > 0 ? (remaining + 1023) / 1024 : 0;
    const int64_t figure = kilobytes > 0 ? kilobytes : remaining;
    const std::string unit = kilobytes > 0 ? "K" : "";
    std::string line = archivePath.empty()
                           ? FormatText(fileFormat, {name, figure, unit})
                           : FormatText(memberFormat, {name, archivePath, figure, unit});
    if (line.size() > static_cast<size_t>(MaxStatusTextLength)) {
        size_t cut = MaxStatusTextLength;
        // Back up over continuation bytes so no character is split.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line;
}

}  // namespace kw
