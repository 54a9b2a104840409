// Test set-up for the context viewer: a program folder with the shipped language file
// and resource library, a real job controller on a queue port over a fixture tree, and
// the messages the port delivered to the main window's place.
#pragma once

#include <QtTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/replace/ReplaceWorker.h"
#include "tests/ui/MainWindowFixture.h"
#include "viewer/ViewerRows.h"

namespace kw::test {

class ViewerJob {
  public:
    ViewerJob() : Manager(std::make_unique<TThreadManager>(Port)), Rows(*Manager) {
        UseReplaceWorker(*Manager, nullptr);
        Port.SetHandler([this](const TMessage& message) {
            if (OnMessage) OnMessage(message);
            if (message.Msg == WM_FILE_STATUS)
                Statuses.push_back({int(message.WParam), int(message.LParam)});
            if (message.Msg == WM_JOB_END) ended_ = true;
        });
    }
    ~ViewerJob() {
        Manager->AbortAndWait();
        Port.SetHandler(nullptr);
    }

    void Start(JobKind kind, const std::string& search, const std::string& replace = {},
               uint32_t flags = ofSubFolders, const std::string& filter = "*") {
        ended_ = false;
        Manager->JobKind = kind;
        Manager->JobFlags = flags;
        Manager->RunJob(Tree.Folder(), filter, search, replace);
    }
    bool WaitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended_ && std::chrono::steady_clock::now() < deadline) {
            Port.WaitAndProcess(std::chrono::milliseconds(20));
        }
        return ended_;
    }
    bool Run(JobKind kind, const std::string& search, const std::string& replace = {},
             uint32_t flags = ofSubFolders, const std::string& filter = "*") {
        Start(kind, search, replace, flags, filter);
        return WaitForEnd();
    }
    bool Ended() const { return ended_; }
    // The result of the file `name` (a file name or a member's name), or -1.
    int ResultOf(const std::string& name) const {
        for (int i = 0; i < Manager->ResultCount(); ++i) {
            if (Manager->FileNameOf(i) == name || Manager->FullPathOf(i) == name) return i;
        }
        return -1;
    }

    GuiProgramFolder Program;
    ScriptedBoxes Boxes;
    TempFolder Tree;
    TQueueMessagePort Port;
    std::unique_ptr<TThreadManager> Manager;
    TViewerRows Rows;
    std::function<void(const TMessage&)> OnMessage;
    struct TStatus {
        int Result;
        int Word;
    };
    std::vector<TStatus> Statuses;

  private:
    bool ended_ = false;
};

}  // namespace kw::test
