// Test set-up for the results list: a throw-away program folder with the shipped
// language file and the resource library, a real job controller on a queue port whose
// messages go to a results pane, a host and message boxes that record what they saw.
#pragma once

#include <QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "engine/replace/ReplaceWorker.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "tests/support/TestSettings.h"
#include "ui/ResultsModel.h"
#include "ui/ResultsPane.h"

namespace kw::test {

class RecordingBoxes : public IMessageBoxes {
  public:
    struct TShown {
        std::string Text;
        std::string Title;
    };
    int Show(const std::string& text, const std::string& title, unsigned) override {
        Shown.push_back({text, title});
        return IDOK;
    }
    std::vector<TShown> Shown;
};

class RecordingHost : public TResultsHost {
  public:
    void UpdateResultActions(int selectedRows, int rowCount) override {
        Selected = selectedRows;
        Rows = rowCount;
    }
    // Writes the options file as the window's StoreFilterIndex does.
    void StoreFilterIndex() override {
        ++Stores;
        SaveOptions();
    }
    void RowCountChanged(int rowCount) override { RowCounts.push_back(rowCount); }
    void ViewCurrentRow() override { ++Views; }

    int Selected = -1;
    int Rows = -1;
    int Stores = 0;
    int Views = 0;
    std::vector<int> RowCounts;
};

// A program folder with the shipped language file and ZqRes; settings open and fresh
// options for the life of the object.
class ResultsProgramFolder : public TempFolder {
  public:
    ResultsProgramFolder() {
        namespace fs = std::filesystem;
        fs::create_directories(Path() / "lang");
        fs::copy_file(fs::path(KW_SOURCE_DIR) / "lang/langeng.ini", Path() / "lang/langeng.ini");
        fs::create_symlink(fs::path(KW_BIN_DIR) / "libZqRes.so", Path() / "libZqRes.so");
        InitSettings(Folder());
        Options = TOptionsRecord{};
        LoadOptions();
    }
    ~ResultsProgramFolder() { DoneSettings(); }
};

// A controller and a results pane over a fixture tree. Tests may look at each message
// before the pane handles it (Before), or hand the pane another one (Transform).
class ResultsJob {
  public:
    ResultsJob() {
        SetMessageBoxes(&Boxes);
        Manager = std::make_unique<TThreadManager>(Port);
        UseReplaceWorker(*Manager, nullptr);
        Pane = std::make_unique<TResultsPane>(*Manager, Host);
        Manager->SetSelectedResults([this] { return Pane->SelectedResultsLastFirst(); });
        Port.SetHandler([this](const TMessage& message) { Deliver(message); });
    }
    ~ResultsJob() {
        Manager->AbortAndWait();
        Port.SetHandler(nullptr);
        SetMessageBoxes(nullptr);
    }

    // Runs a job to its end; false when it did not end (a hang guard, not a timing).
    bool Run(JobKind kind, const std::string& search, const std::string& replace = {},
             uint32_t flags = ofSubFolders, std::string folders = {}) {
        ended_ = false;
        Manager->JobKind = kind;
        Manager->JobFlags = flags;
        Manager->RunJob(folders.empty() ? Tree.Folder() : folders, "*", search, replace);
        return WaitForEnd();
    }
    bool WaitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended_ && std::chrono::steady_clock::now() < deadline) {
            Port.WaitAndProcess(std::chrono::milliseconds(20));
        }
        return ended_;
    }

    // The row showing the file `name`, or -1.
    int RowOf(const std::string& name) const {
        for (int row = 0; row < Pane->RowCount(); ++row) {
            if (Pane->Model().Row(row).Name == QString::fromStdString(name)) return row;
        }
        return -1;
    }
    QString Cell(int row, int column) const {
        return Pane->Model().index(row, column).data().toString();
    }
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < Pane->RowCount(); ++row) texts << Cell(row, column);
        return texts;
    }

    ResultsProgramFolder Program;
    TempFolder Tree;
    RecordingBoxes Boxes;
    RecordingHost Host;
    TQueueMessagePort Port;
    std::unique_ptr<TThreadManager> Manager;
    std::unique_ptr<TResultsPane> Pane;
    std::function<void(const TMessage&)> Before;
    std::function<TMessage(const TMessage&)> Transform;

  private:
    void Deliver(const TMessage& message) {
        if (Before) Before(message);
        if (Transform) {
            Pane->HandleMessage(Transform(message));
        } else {
            Pane->HandleMessage(message);
        }
        if (message.Msg == WM_JOB_END) ended_ = true;
    }

    bool ended_ = false;
};

// `count` repetitions of `word`, padded with dots to `size` bytes.
inline std::string Content(const std::string& word, int count, size_t size = 0) {
    std::string text;
    for (int i = 0; i < count; ++i) text += word + " ";
    if (text.size() < size) text.append(size - text.size(), '.');
    return text;
}

}  // namespace kw::test
