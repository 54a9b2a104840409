// The desktop's side of "open": documents and folders with their default program,
// other programs started directly with their arguments (never through a shell).
#pragma once

#include "engine/job/ResultLog.h"

namespace kw {

// Main thread. Both raise kw::Exception when the desktop refuses.
class TQtDesktop : public ILogOpener {
  public:
    void StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    void OpenDocument(const std::string& path) override;
};

}  // namespace kw
