// TFileVersion: the program's version strings, compiled in from the project version and
// the build number ("0.1.0.355"), with the two halves the caption and the splash show.
// Plain data; any thread.
#pragma once

#include <string>

namespace kw {

class TFileVersion {
  public:
    // `fileVersion` as "major.minor.patch.build".
    explicit TFileVersion(std::string fileVersion) : fileVersion_(std::move(fileVersion)) {}

    // By index 0..8: CompanyName, FileDescription, FileVersion, InternalName,
    // LegalCopyright, OriginalFilename, ProductName, ProductVersion, Comments; empty
    // outside that range.
    std::string GetVersionString(int index) const;

  private:
    std::string fileVersion_;
};

// The text before its last "." ("3.4.6" of "3.4.6.355"), the whole text without one.
std::string VersionPart(const std::string& text);
// The text after its last "." ("355"), empty without one.
std::string BuildPart(const std::string& text);

}  // namespace kw
