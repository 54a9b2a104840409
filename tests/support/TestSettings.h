// A throw-away program folder for tests: settings, options and a language file of
// the test's own, opened with InitSettings and removed again at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "foundation/Settings.h"

namespace kw::test {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kwtest-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder with a trailing separator, as the program's path globals hold it.
    std::string Folder() const { return path_.string() + "/"; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path path_;
};

// A program folder whose lang/langeng.ini holds the given texts, with the
// settings opened on it for the life of the object.
class TestProgramFolder : public TempFolder {
  public:
    explicit TestProgramFolder(const std::map<int, std::string>& texts = {}) {
        WriteLanguage(texts);
        InitSettings(Folder());
    }
    ~TestProgramFolder() { DoneSettings(); }

    void WriteLanguage(const std::map<int, std::string>& texts) const {
        std::string ini = "[Language]\r\nName=Test\r\n\r\n[String]\r\n";
        for (const auto& [number, text] : texts) {
            char key[16];
            std::snprintf(key, sizeof key, "%.4d", number);
            ini += std::string(key) + "=" + text + "\r\n";
        }
        Write("lang/langeng.ini", ini);
    }
};

}  // namespace kw::test
