/* The exports of the resource library ZqRes, looked up by name by the program.
   Plain C so that any compiler on either side agrees on them; the library keeps no
   state, so every export may be called from any thread. */
#pragma once

#if defined(_WIN32)
#define ZQRES_API __declspec(dllexport)
#define ZQRES_CALL __stdcall
#else
#define ZQRES_API __attribute__((visibility("default")))
#define ZQRES_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of numbered data. */
enum { ZQRES_BITMAP = 1, ZQRES_JPEG = 2, ZQRES_WAVE = 3 };

/* Copies string `id` as UTF-8 with a terminating zero into `buffer` of `size` bytes,
   cut at a character boundary when it does not fit. Returns the bytes copied, 0 when
   the string is missing (or `buffer` is null or `size` below 1). */
ZQRES_API int ZQRES_CALL ZqResString(int id, char* buffer, int size);

/* Points `data` and `size` at picture or sound `id` of `kind` (bitmaps are PNG data).
   The bytes stay valid while the library is loaded. Returns 1 when found, else 0. */
ZQRES_API int ZQRES_CALL ZqResData(int kind, int id, const void** data, unsigned* size);

/* Write the default expression templates or viewer palettes into the settings file at
   `settingsPath`. Every failure is swallowed; `reserved` must be null. */
ZQRES_API void ZQRES_CALL DefRegExp(const char* settingsPath, void* reserved);
ZQRES_API void ZQRES_CALL DefColorPalette(const char* settingsPath, void* reserved);

#ifdef __cplusplus
}
#endif
