// The four exports of the resource library. Nothing may leave them as an exception:
// the caller is another module, possibly built by another compiler.

#include "resources/ZqRes.h"

#include <cstring>

#include "resources/Defaults.h"
#include "resources/ResourceData.h"
#include "resources/ResourceStrings.h"

namespace {

// Length of the longest prefix of `text` that fits `room` bytes without splitting a
// UTF-8 character.
size_t FittingLength(const char* text, size_t room) {
    size_t length = std::strlen(text);
    if (length <= room) return length;
    while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
    return room;
}

template <typename Write>
void Swallowing(const char* settingsPath, Write write) {
    if (settingsPath == nullptr || *settingsPath == '\0') return;
    try {
        write(settingsPath);
    } catch (...) {
        // The caller learns nothing: it reads the section again and copes with what it finds.
    }
}

}  // namespace

extern "C" {

ZQRES_API int ZQRES_CALL ZqResString(int id, char* buffer, int size) {
    const char* text = kw::res::FindString(id);
    if (text == nullptr || buffer == nullptr || size < 1) return 0;
    size_t length = FittingLength(text, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

ZQRES_API int ZQRES_CALL ZqResData(int kind, int id, const void** data, unsigned* size) {
    const kw::res::TResourceBlob* blob = kw::res::FindData(kind, id);
    if (blob == nullptr || data == nullptr || size == nullptr) return 0;
    *data = blob->Data;
    *size = blob->Size;
    return 1;
}

ZQRES_API void ZQRES_CALL DefRegExp(const char* settingsPath, void* /*reserved*/) {
    Swallowing(settingsPath, kw::res::WriteDefaultTemplates);
}

ZQRES_API void ZQRES_CALL DefColorPalette(const char* settingsPath, void* /*reserved*/) {
    Swallowing(settingsPath, kw::res::WriteDefaultPalettes);
}

}  // extern "C"
