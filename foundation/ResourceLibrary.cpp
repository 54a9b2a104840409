// Loading ZqRes beside the program and reading it through its four C exports.

#include "foundation/ResourceLibrary.h"

#include <cstring>
#include <type_traits>

#include "foundation/Settings.h"
#include "platform/SharedLibrary.h"
#include "resources/ZqRes.h"

namespace kw {

// The bound pointer types must stay those the library declares.
static_assert(std::is_same_v<int (*)(int, char*, int), decltype(&ZqResString)>);
static_assert(std::is_same_v<int (*)(int, int, const void**, unsigned*), decltype(&ZqResData)>);
static_assert(std::is_same_v<void (*)(const char*, void*), decltype(&DefRegExp)>);
static_assert(std::is_same_v<void (*)(const char*, void*), decltype(&DefColorPalette)>);

// Defaulted here rather than in the header, where TSharedLibrary is only forward-declared:
// deleting library_ needs the complete type.
TResourceLibrary::~TResourceLibrary() = default;

std::string TResourceLibrary::LoadString(int id) const {
    char buffer[ResourceStringBufferSize];
    int length = string_(id, buffer, sizeof buffer);
    // A length that fills the buffer or more counts as missing, so a cut-off text is never
    // returned. With 1024 bytes the longest accepted string has 1023.
    if (length <= 0 || length >= static_cast<int>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::optional<std::string> TResourceLibrary::LoadData(TResourceKind kind, int id) const {
    const void* data = nullptr;
    unsigned size = 0;
    if (data_(static_cast<int>(kind), id, &data, &size) != 1 || data == nullptr)
        return std::nullopt;
    // Built from pointer and size, because picture and sound bytes may contain zeros that would
    // end a C string early.
    return std::string(static_cast<const char*>(data), size);
}

void TResourceLibrary::DefRegExp(const std::string& settingsPath) const {
    defRegExp_(settingsPath.c_str(), nullptr);
}

void TResourceLibrary::DefColorPalette(const std::string& settingsPath) const {
    defColorPalette_(settingsPath.c_str(), nullptr);
}

template <typename T>
static bool Bind(const TSharedLibrary& library, const char* name, T& function) {
    // The cast cannot check the export's real signature; the static_asserts above tie the pointer
    // types to the declarations in ZqRes.h.
    function = reinterpret_cast<T>(library.Symbol(name));
    return function != nullptr;
}

std::unique_ptr<TResourceLibrary> LoadResourceLibrary(const std::string& programFolder) {
    auto shared = TSharedLibrary::Open(programFolder + SharedLibraryFileName(ResourceLibraryName));
    if (!shared) return nullptr;
    std::unique_ptr<TResourceLibrary> library(new TResourceLibrary);
    // Stops at the first export not found. Returning here destroys both the half-bound object and
    // `shared`, so callers never receive a library with a null function pointer.
    if (!Bind(*shared, "ZqResString", library->string_) ||
        !Bind(*shared, "ZqResData", library->data_) ||
        !Bind(*shared, "DefRegExp", library->defRegExp_) ||
        !Bind(*shared, "DefColorPalette", library->defColorPalette_))
        return nullptr;
    // The bound pointers lead into the loaded library, so the object has to own it for as long as
    // they may be called.
    library->library_ = std::move(shared);
    return library;
}

std::unique_ptr<TResourceLibrary> LoadResourceLibrary() {
    std::unique_ptr<TResourceLibrary> library = LoadResourceLibrary(ProgramFolder);
    // The second attempt is skipped when both folders are the same, since it would only repeat the
    // failed load.
    if (!library && !LibraryFolder.empty() && LibraryFolder != ProgramFolder)
        library = LoadResourceLibrary(LibraryFolder);
    return library;
}

std::string LoadResourceString(const TResourceLibrary* library, int id) {
    return library != nullptr ? library->LoadString(id) : std::string();
}

}  // namespace kw
