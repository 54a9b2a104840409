// The pictures and sounds of the library, made at build time by the generator in
// generator/ and compiled in as constant data.
// Thread safety: constant data, any thread.
#pragma once

namespace kw::res {

struct TResourceBlob {
    int Kind;  // ZQRES_BITMAP, ZQRES_JPEG or ZQRES_WAVE
    int Id;
    const unsigned char* Data;
    unsigned Size;
};

// The blob of `kind` and `id`, or null when the library has none.
const TResourceBlob* FindData(int kind, int id);

}  // namespace kw::res
