// Runs jobs of the controller in the tests: a program folder with the shipped
// language texts, a queue port drained on the test's thread that records every
// message, a fixture tree in a temporary folder, and message boxes that record.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/job/JobController.h"
#include "engine/job/JobMessages.h"
#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/TextIds.h"
#include "tests/support/TestSettings.h"

namespace kw::test {

// The [String] texts of the shipped English language file.
inline std::map<int, std::string> ShippedTexts() {
    std::map<int, std::string> texts;
    std::ifstream in(std::string(KW_SOURCE_DIR) + "/lang/langeng.ini");
    std::string line;
    bool strings = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) strings = line == "[String]";
        const size_t eq = line.find('=');
        if (!strings || eq == 0 || eq == std::string::npos) continue;
        try {
            texts[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
        } catch (const std::exception&) {
        }
    }
    return texts;
}

class TRecordingBoxes : public IMessageBoxes {
  public:
    int Show(const std::string& text, const std::string& title, unsigned) override {
        Shown.push_back({title, text});
        return IDOK;
    }
    std::vector<std::pair<std::string, std::string>> Shown;  // (title, text)
};

// A replace worker that only asks for targets, the way the real one walks them, and
// changes nothing.
class TTargetCollector : public TKWThread {
  public:
    TTargetCollector(TThreadManager& manager, std::vector<int>& seen)
        : TKWThread(manager), seen_(seen) {}

  protected:
    void Execute() override {
        for (int i = Manager->NextReplaceTarget(); i >= 0; i = Manager->NextReplaceTarget()) {
            seen_.push_back(i);
        }
    }

  private:
    std::vector<int>& seen_;
};

// One controller on a recording queue port; fixture files in Tree.
class TJobHarness {
  public:
    explicit TJobHarness(int maxFilterWorkers = TThreadManager::DefaultMaxFilterWorkers)
        : manager_(port_, maxFilterWorkers) {
        Options = TOptionsRecord{};
        Options.Flags = DefaultFlags;
        SetMessageBoxes(&Boxes);
        port_.SetHandler([this](const TMessage& message) { Record(message); });
    }
    ~TJobHarness() {
        SetMessageBoxes(nullptr);
        Options = TOptionsRecord{};
    }

    TThreadManager& Manager() { return manager_; }
    TQueueMessagePort& Port() { return port_; }
    const std::vector<TMessage>& Messages() const { return messages_; }
    std::vector<uint32_t> Numbers(bool withStatus = false) const {
        std::vector<uint32_t> numbers;
        for (const TMessage& m : messages_) {
            if (withStatus || m.Msg != WM_STATUS_TEXT) numbers.push_back(m.Msg);
        }
        return numbers;
    }
    int Count(uint32_t number) const {
        int n = 0;
        for (const TMessage& m : messages_) n += m.Msg == number;
        return n;
    }
    const std::vector<std::string>& StatusLines() const { return statusLines_; }
    // WM_JOB_END messages since the last Start.
    int EndsOfJob() const {
        int n = 0;
        for (size_t i = jobStart_; i < messages_.size(); ++i) n += messages_[i].Msg == WM_JOB_END;
        return n;
    }

    // Starts a job and drains the port until WM_JOB_END (10 s at most).
    void Run(uint32_t flags, const std::string& folders, const std::string& filter,
             const std::string& find, kw::JobKind kind = kw::JobKind::Search,
             const std::string& replace = "") {
        Start(flags, folders, filter, find, kind, replace);
        Drain();
    }
    void Start(uint32_t flags, const std::string& folders, const std::string& filter,
               const std::string& find, kw::JobKind kind = kw::JobKind::Search,
               const std::string& replace = "") {
        manager_.JobFlags = flags;
        manager_.JobKind = kind;
        jobStart_ = messages_.size();
        manager_.RunJob(folders, filter, find, replace);
    }
    void Drain() {
        // A hang guard, not a timing: a job ends in well under a second in a normal
        // build, but a runaway expression under ThreadSanitizer on a busy machine takes
        // its whole work budget at a tenth of the speed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (EndsOfJob() == 0 && std::chrono::steady_clock::now() < deadline) {
            port_.WaitAndProcess(std::chrono::milliseconds(20));
            ASSERT_LE(manager_.FilterWorkers(), manager_.MaxFilterWorkers());
        }
        ASSERT_EQ(EndsOfJob(), 1) << "the job did not end";
        port_.ProcessMessages();
        EXPECT_FALSE(manager_.IsBusy());
    }

    // Paths of the results, sorted.
    std::set<std::string> Found() const {
        std::set<std::string> paths;
        for (int i = 0; i < manager_.ResultCount(); ++i) paths.insert(manager_.FullPathOf(i));
        return paths;
    }
    std::set<std::string> FoundNames() const {
        std::set<std::string> names;
        for (int i = 0; i < manager_.ResultCount(); ++i) names.insert(manager_.FileNameOf(i));
        return names;
    }

    TestProgramFolder Program{ShippedTexts()};
    TempFolder Tree;
    TRecordingBoxes Boxes;

  private:
    void Record(const TMessage& message) {
        messages_.push_back(message);
        if (message.Msg == WM_STATUS_TEXT) statusLines_.push_back(manager_.TakeStatusText());
        if (message.Msg == WM_FILE_FOUND) {
            // The result must be in the list when the message arrives.
            EXPECT_NE(manager_.GetResult(static_cast<int>(message.WParam)), nullptr);
        }
    }

    TQueueMessagePort port_;
    TThreadManager manager_;
    std::vector<TMessage> messages_;
    std::vector<std::string> statusLines_;
    size_t jobStart_ = 0;
};

}  // namespace kw::test
