// The numbered messages the job controller and its workers post to the main thread,
// with what their wParam and lParam carry. The receiver is the front end's handler
// on the message port (the main window, kwcli, or a test that records them).
// The viewer's tree thread reuses numbers from WM_USER + 101 on for Qt events of its
// own, which never travel through the port; docs/architecture.md has both in one table.
#pragma once

#include <cstdint>

#include "platform/MessagePort.h"

namespace kw {

// wParam: result index. lParam: status word, low 16 bits the result's status code,
// high 16 bits the low 16 bits of the template index the file was replaced with.
constexpr uint32_t WM_FILE_STATUS = WM_USER + 101;
// wParam: result index, already in the controller's results when this arrives.
// lParam: 0 for a plain file, 1 for an archive member whose extracted copy's path
// travels in the message's Text (the receiver then owns and deletes that file).
constexpr uint32_t WM_FILE_FOUND = WM_USER + 103;
// A newer progress line is waiting: the receiver reads it with
// TThreadManager::TakeStatusText, which also lets the next line be posted, so at
// most one of these is ever queued. wParam: 0. lParam: status bar panel 0.
constexpr uint32_t WM_STATUS_TEXT = WM_USER + 104;
// wParam: job kind. lParam: 1 when the job was aborted, else 0.
constexpr uint32_t WM_JOB_END = WM_USER + 105;
// wParam: job kind. lParam: 0. Posted before any worker starts.
constexpr uint32_t WM_JOB_START = WM_USER + 106;
// A file or folder could not be searched. wParam: its index in
// TThreadManager::SkippedFiles, already there when this arrives. lParam: 0.
constexpr uint32_t WM_FILE_SKIPPED = WM_USER + 107;

// Longest progress line, in bytes.
constexpr int MaxStatusTextLength = 260;

}  // namespace kw
