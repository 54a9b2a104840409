// File formats the library's data is stored in: PNG with stored (uncompressed) deflate
// blocks, baseline JPEG through libjpeg, and 16-bit PCM WAVE.
// Thread safety: plain functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::gen {

using TBytes = std::vector<uint8_t>;

// `pixels` holds width x height pixels of `channels` bytes (3 RGB or 4 RGBA).
TBytes EncodePng(int width, int height, int channels, const TBytes& pixels);
TBytes EncodeJpeg(int width, int height, const TBytes& rgb, int quality);
// Mono 16-bit samples in -1..1.
TBytes EncodeWave(const std::vector<double>& samples, int sampleRate);

struct TImage {
    int Width = 0, Height = 0;
    TBytes Rgba;
};
// Decoders for checking what was stored: PNG only as EncodePng writes it (8-bit RGB or
// RGBA, stored blocks, no filters); JPEG through libjpeg. None on malformed input.
std::optional<TImage> DecodeStoredPng(const uint8_t* data, size_t size);
std::optional<TImage> DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace kw::gen
