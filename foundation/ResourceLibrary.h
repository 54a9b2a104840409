// The program's side of the resource library ZqRes: loading it from its folder (beside
// the program, or the installed library folder), reading its strings, pictures and
// sounds, and calling its two default writers.
// Thread safety: a loaded library may be used from any thread (the library keeps no
// state); load and release it on the thread that owns the window that needs it.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kw {

class TSharedLibrary;

enum class TResourceKind { Bitmap = 1, Jpeg = 2, Wave = 3 };

class TResourceLibrary {
  public:
    ~TResourceLibrary();

    // String `id` (UTF-8, read with a 1024-byte buffer); empty when missing.
    std::string LoadString(int id) const;
    // A copy of picture or sound `id`, so it outlives the library; none when missing.
    // Bitmaps are PNG data.
    std::optional<std::string> LoadData(TResourceKind kind, int id) const;
    // Write the default expression templates or colour palettes into the settings file.
    // Failures are swallowed inside the library.
    void DefRegExp(const std::string& settingsPath) const;
    void DefColorPalette(const std::string& settingsPath) const;

  private:
    friend std::unique_ptr<TResourceLibrary> LoadResourceLibrary(const std::string&);
    using TStringFn = int (*)(int, char*, int);
    using TDataFn = int (*)(int, int, const void**, unsigned*);
    using TDefaultsFn = void (*)(const char*, void*);

    std::unique_ptr<TSharedLibrary> library_;
    TStringFn string_ = nullptr;
    TDataFn data_ = nullptr;
    TDefaultsFn defRegExp_ = nullptr;
    TDefaultsFn defColorPalette_ = nullptr;
};

inline constexpr const char* ResourceLibraryName = "ZqRes";
inline constexpr int ResourceStringBufferSize = 1024;

// Loads the library from ProgramFolder, or else from LibraryFolder (an installed
// program's), or from `programFolder` (with a trailing separator), under the platform's
// file name, and binds all four exports by name. None when the library or any export is
// missing.
std::unique_ptr<TResourceLibrary> LoadResourceLibrary();
std::unique_ptr<TResourceLibrary> LoadResourceLibrary(const std::string& programFolder);

// For callers that hold a library or none: a missing library reads as empty strings and
// missing data, and its default writers do nothing, so empty sections stay empty.
std::string LoadResourceString(const TResourceLibrary* library, int id);

}  // namespace kw
