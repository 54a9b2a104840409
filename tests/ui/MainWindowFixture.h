// Test set-up for the main window: a throw-away program folder holding the shipped
// language file and the resource library, message boxes that answer from a script and
// record what they were asked, and small fixture trees.
#pragma once

#include <QApplication>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LangText.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"
#include "tests/support/TestSettings.h"

namespace kw::test {

// Boxes that answer from a script (IDYES for a question, IDOK otherwise when the
// script is empty) and record every box shown.
class ScriptedBoxes : public IMessageBoxes {
  public:
    struct TShown {
        std::string Text;
        std::string Title;
        unsigned Flags = 0;
    };

    ScriptedBoxes() { SetMessageBoxes(this); }
    ~ScriptedBoxes() override { SetMessageBoxes(nullptr); }

    void Answer(int answer) { answers_.push_back(answer); }
    int Show(const std::string& text, const std::string& title, unsigned flags) override {
        Shown.push_back({text, title, flags});
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
    // Whether a box with language text `number` was shown (texts without formats).
    bool Showed(const std::string& text) const {
        for (const TShown& shown : Shown) {
            if (shown.Text == text) return true;
        }
        return false;
    }

    std::vector<TShown> Shown;

  private:
    std::deque<int> answers_;
};

// A program folder with the shipped language file and ZqRes, its settings opened and
// the options loaded, for the life of the object.
class GuiProgramFolder : public TempFolder {
  public:
    explicit GuiProgramFolder(const std::string& settings = {}) {
        std::filesystem::create_directories(Path() / "lang");
        std::filesystem::copy_file(std::filesystem::path(KW_SOURCE_DIR) / "lang/langeng.ini",
                                   Path() / "lang/langeng.ini");
        std::filesystem::create_symlink(std::filesystem::path(KW_BIN_DIR) / "libZqRes.so",
                                        Path() / "libZqRes.so");
        if (!settings.empty()) Write("kw.ini", settings);
        InitSettings(Folder());
        Options = TOptionsRecord{};
        LoadOptions();
    }
    ~GuiProgramFolder() { DoneSettings(); }
};

}  // namespace kw::test
