// The resolved form of the paths a replacing search meets, as std::filesystem::canonical
// gives it, at one status call per file: the files of one folder come in a row, so the
// folder's resolved form is kept and only the name is looked at.
// One object per search worker; not shared between threads.
#pragma once

#include <string>

namespace kw {

class TResolvedPaths {
  public:
    // Every link, "." and ".." of path resolved; empty when path cannot be resolved.
    std::string Of(const std::string& path);

  private:
    std::string folder_;    // the folder of the last path, as given
    std::string resolved_;  // its resolved form
};

}  // namespace kw
