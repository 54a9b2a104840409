// A desktop double for the window tests: records what a window asks the desktop to
// start or open, and can refuse as a desktop without a program for the path would.
#pragma once

#include <string>
#include <vector>

#include "engine/job/ResultLog.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/KwException.h"

namespace kw::test {

class RecordingDesktop : public ILogOpener {
  public:
    void StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override {
        Started.push_back(program);
        for (const std::string& argument : arguments) Started.push_back(argument);
    }
    void OpenDocument(const std::string& path) override {
        if (Refuse) throw Exception(LangTextFmt(TextDesktopCannotOpen, {path}));
        Opened.push_back(path);
    }
    std::vector<std::string> Started;
    std::vector<std::string> Opened;
    bool Refuse = false;
};

}  // namespace kw::test
