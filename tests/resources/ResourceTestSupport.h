// Shared helpers of the resource library tests: the built library in the program
// folder, and header readers for the picture formats it stores (no image library).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ResourceLibrary.h"

namespace kw::test {

inline std::string BinFolder() {
    return std::string(KW_BIN_DIR) + "/";
}

struct TPictureSize {
    int Width = 0, Height = 0;
    bool operator==(const TPictureSize&) const = default;
};

inline uint32_t Big32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

inline uint16_t Big16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) |
                                 static_cast<uint8_t>(s[at + 1]));
}

// Size from the PNG signature and IHDR chunk.
inline std::optional<TPictureSize> PngSize(const std::string& png) {
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    return TPictureSize{static_cast<int>(Big32(png, 16)), static_cast<int>(Big32(png, 20))};
}

// Size from the first start-of-frame marker of a JPEG stream.
inline std::optional<TPictureSize> JpegSize(const std::string& jpeg) {
    if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF ||
        static_cast<uint8_t>(jpeg[1]) != 0xD8)
        return std::nullopt;
    for (size_t at = 2; at + 9 < jpeg.size();) {
        if (static_cast<uint8_t>(jpeg[at]) != 0xFF) return std::nullopt;
        uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC3)
            return TPictureSize{Big16(jpeg, at + 7), Big16(jpeg, at + 5)};
        at += 2 + Big16(jpeg, at + 2);
    }
    return std::nullopt;
}

// The RGBA pixels of a PNG as the library stores it: 8-bit RGBA, stored deflate blocks,
// no row filters. None for anything else.
inline std::optional<std::vector<uint8_t>> StoredPngPixels(const std::string& png) {
    auto size = PngSize(png);
    if (!size || png[25] != 6) return std::nullopt;
    std::string zlib;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = Big32(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0) zlib += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::vector<uint8_t> raw;
    for (size_t at = 2; at + 5 <= zlib.size();) {
        uint8_t head = static_cast<uint8_t>(zlib[at]);
        if ((head & 6) != 0) return std::nullopt;
        size_t n = static_cast<uint8_t>(zlib[at + 1]) | (static_cast<uint8_t>(zlib[at + 2]) << 8);
        raw.insert(raw.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + n);
        at += 5 + n;
        if (head & 1) break;
    }
    size_t row = size_t(size->Width) * 4;
    if (raw.size() != (row + 1) * size->Height) return std::nullopt;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size->Height; ++y)
        pixels.insert(pixels.end(), raw.begin() + y * (row + 1) + 1,
                      raw.begin() + (y + 1) * (row + 1));
    return pixels;
}

}  // namespace kw::test
