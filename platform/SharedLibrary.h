// Loading a shared library at run time and finding its exports by name. The only
// place that calls the system's dynamic loader.
// Thread safety: a loaded library may be used from any thread; it is unloaded when
// its object is destroyed, after which no pointer taken from it may be used.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kw {

class TSharedLibrary {
  public:
    // Loads the library at `path`; none when it is missing or not a loadable library.
    static std::unique_ptr<TSharedLibrary> Open(const std::string& path);

    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The address of the export `name`, or null when the library has none.
    void* Symbol(const char* name) const;

  private:
    explicit TSharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The platform's file name of a library called `baseName`: "libZqRes.so" on Linux,
// "ZqRes.dll" on Windows, "libZqRes.dylib" on macOS.
std::string SharedLibraryFileName(std::string_view baseName);

}  // namespace kw
