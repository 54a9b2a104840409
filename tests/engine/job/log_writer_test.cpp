// The result log's writer thread: reports land in the order they were handed over,
// a failed write is reported and does not stop later ones, and nothing handed over is
// lost when the writer ends.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/job/LogWriter.h"
#include "tests/support/TestSettings.h"

namespace kw::test {
namespace {

// Collects what the writer reports. The handler may run on the writer's thread while the test
// reads, hence the lock on both sides. It captures `this`, so the list has to outlive the writer,
// which is why the tests declare it first.
class ErrorList {
  public:
    TLogWriter::TErrorHandler Handler() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
        };
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        // The copy is made before the lock is released, so the caller can go through it freely.
        return messages_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

TEST(LogWriter, ReportsLandInOrderAndASearchStartsAfresh) {
    TempFolder folder;
    const std::string log = folder.File("KWResult.Txt");
    folder.Write("KWResult.Txt", "an older log\r\n");
    ErrorList errors;
    TLogWriter writer(errors.Handler());
    // True drops what the file held, here the older log, and false appends.
    writer.Write(log, "search\r\n", true);
    writer.Write(log, "replace 1\r\n", false);
    writer.Write(log, "replace 2\r\n", false);
    // Write only hands a report over, so the file may be read only after this wait.
    writer.WaitUntilWritten();
    EXPECT_EQ(folder.Read("KWResult.Txt"), "search\r\nreplace 1\r\nreplace 2\r\n");
    writer.Write(log, "next search\r\n", true);
    writer.WaitUntilWritten();
    EXPECT_EQ(folder.Read("KWResult.Txt"), "next search\r\n");
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(LogWriter, AFailedWriteIsReportedAndLaterReportsStillLand) {
    TempFolder folder;
    ErrorList errors;
    TLogWriter writer(errors.Handler());
    // Nothing creates the folder "missing", so both the fresh write and the append fail, and each
    // gives its own message.
    writer.Write(folder.File("missing/KWResult.Txt"), "lost\r\n", true);
    writer.Write(folder.File("missing/KWResult.Txt"), "lost too\r\n", false);
    writer.Write(folder.File("KWResult.Txt"), "kept\r\n", true);
    writer.WaitUntilWritten();
    const auto messages = errors.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("missing/KWResult.Txt"), std::string::npos) << messages[0];
    EXPECT_EQ(folder.Read("KWResult.Txt"), "kept\r\n");
}

TEST(LogWriter, EndingWritesEverythingHandedOver) {
    TempFolder folder;
    const std::string log = folder.File("KWResult.Txt");
    std::string expected;
    {
        // No error handler is given, and no wait follows: leaving the inner block must itself get
        // all 51 reports into the file.
        TLogWriter writer(nullptr);
        writer.Write(log, "first\r\n", true);
        expected = "first\r\n";
        for (int i = 0; i < 50; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            writer.Write(log, line, false);
            expected += line;
        }
    }
    EXPECT_EQ(folder.Read("KWResult.Txt"), expected);
}

TEST(LogWriter, AWriterNeverUsedEndsAtOnce) {
    TLogWriter writer(nullptr);
    // With nothing handed over there is nothing to wait for; a wait for a first report would hang
    // the test.
    writer.WaitUntilWritten();
}

}  // namespace
}  // namespace kw::test
