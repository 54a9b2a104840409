// PNG, JPEG and WAVE writers for the generated pictures and sounds, and the readers
// the contact sheet uses to check them.

#include "resources/generator/Encoders.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kw::gen {
namespace {

// Inverting on entry and exit lets a caller pass an earlier result as `crc` to continue over
// further data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Each table entry is the effect of eight single-bit steps, low bit first, so the loop
            // below can take a whole byte at a time.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const TBytes& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        // Reducing after every byte keeps both sums below 65521, so neither overflows. A single
        // byte 97 gives a = 98 and b = 98, hence 0x00620062.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Most significant byte first, as PNG fields and the zlib checksum require; the deflate block
// lengths and WAVE fields use PutLittle instead.
void PutBig32(TBytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutLittle(TBytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetBig32(const uint8_t* p) {
    // The casts come before the shifts because a byte is promoted to int, where a top byte of 0x80
    // or more would not fit after shifting by 24.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutChunk(TBytes& out, const char* type, const TBytes& body) {
    PutBig32(out, static_cast<uint32_t>(body.size()));
    // Marks the position after the length field, as the checksum covers the type and the body but
    // not the length. `type` must have at least four characters.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks: no compression, so no zlib is needed to write it.
TBytes StoredZlib(const TBytes& raw) {
    TBytes out = {0x78, 0x01};
    size_t pos = 0;
    // The body runs once even for empty input, because the stream needs a final block. A block's
    // length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465, and only the
    // second carries the final flag.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        out.push_back(pos + n == raw.size() ? 1 : 0);
        PutLittle(out, static_cast<uint32_t>(n), 2);
        // The length is followed by its one's complement, which deflate requires for stored
        // blocks.
        PutLittle(out, static_cast<uint32_t>(~n & 0xFFFF), 2);
        out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    PutBig32(out, Adler32(raw));
    return out;
}

}  // namespace

TBytes EncodePng(int width, int height, int channels, const TBytes& pixels) {
    TBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    PutBig32(header, width);
    PutBig32(header, height);
    // Bit depth 8, then colour type 6 for RGBA or 2 for RGB; the zeros select the standard
    // compression and filter methods and no interlacing.
    header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    PutChunk(out, "IHDR", header);
    TBytes raw;
    // Every row is copied in full, so `pixels` must hold at least row * height bytes.
    size_t row = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

TBytes EncodeJpeg(int width, int height, const TBytes& rgb, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting from null makes libjpeg allocate the output itself; the memory then belongs to this
    // function, which copies and frees it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and must come before the quality and sampling
    // settings, which it would otherwise overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution chroma keeps the thin coloured strokes of small pictures clean.
    for (int i = 0; i < 3; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline with each row written. The const_cast only meets its
    // interface; the rows are read, not changed.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and sets the final `buffer` and `size`, so both may be read
    // only after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    TBytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

TBytes EncodeWave(const std::vector<double>& samples, int rate) {
    TBytes out;
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples. Three samples give 36 + 6 = 42.
    PutLittle(out, 36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, 1, 2);  // mono
    PutLittle(out, rate, 4);
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // 16-bit mono and must change together.
    PutLittle(out, rate * 2, 4);
    PutLittle(out, 2, 2);
    PutLittle(out, 16, 2);
    tag("data");
    PutLittle(out, dataSize, 4);
    // Values beyond -1..1 are clipped so they cannot wrap. Scaling by 32767 keeps both ends
    // symmetric: -1 becomes -32767, stored as the bytes 01 80.
    for (double s : samples)
        PutLittle(out,
                  static_cast<uint16_t>(
                      static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767))),
                  2);
    return out;
}

std::optional<TImage> DecodeStoredPng(const uint8_t* data, size_t size) {
    // The signature takes 8 bytes and the complete IHDR chunk 25, so the fixed offsets read below
    // lie within the data.
    if (size < 8 + 25 || data[12] != 'I' || data[13] != 'H') return std::nullopt;
    TImage image;
    image.Width = static_cast<int>(GetBig32(data + 16));
    image.Height = static_cast<int>(GetBig32(data + 20));
    int channels = data[25] == 6 ? 4 : data[25] == 2 ? 3 : 0;
    if (channels == 0 || data[24] != 8 || image.Width <= 0 || image.Height <= 0)
        return std::nullopt;
    TBytes zlib;
    for (size_t pos = 8; pos + 12 <= size;) {
        uint32_t length = GetBig32(data + pos);
        // The loop condition guarantees that the subtraction does not go below zero; comparing
        // this way also avoids an overflow from adding a huge length to `pos`.
        if (length > size - pos - 12) return std::nullopt;
        if (std::equal(data + pos + 4, data + pos + 8, "IDAT"))
            zlib.insert(zlib.end(), data + pos + 8, data + pos + 8 + length);
        pos += 12 + length;
    }
    TBytes raw;
    // Starts behind the two-byte zlib header. Each block needs its five header bytes, and the
    // final flag ends the loop before the checksum.
    for (size_t pos = 2; pos + 5 <= zlib.size();) {
        bool last = zlib[pos] & 1;
        if ((zlib[pos] & 6) != 0) return std::nullopt;  // only stored blocks
        size_t n = zlib[pos + 1] | (zlib[pos + 2] << 8);
        if (pos + 5 + n > zlib.size()) return std::nullopt;
        raw.insert(raw.end(), zlib.begin() + pos + 5, zlib.begin() + pos + 5 + n);
        pos += 5 + n;
        if (last) break;
    }
    size_t row = size_t(image.Width) * channels;
    // With the exact size known here, the row and pixel indexing below cannot run past `raw`. The
    // extra byte per row is the filter type.
    if (raw.size() != (row + 1) * image.Height) return std::nullopt;
    for (int y = 0; y < image.Height; ++y) {
        if (raw[y * (row + 1)] != 0) return std::nullopt;
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t* p = &raw[y * (row + 1) + 1 + x * channels];
            // RGB pictures get alpha 255, so callers can count on four bytes per pixel in either
            // case.
            image.Rgba.insert(image.Rgba.end(),
                              {p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)});
        }
    }
    return image;
}

std::optional<TImage> DecodeJpeg(const uint8_t* data, size_t size) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    // A decoding error ends the program through libjpeg's default handler; this reader
    // only checks pictures this project made, so that is an acceptable failed check.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    // Has to stand between reading the header, which picks a default, and starting to decompress,
    // which fixes the choice. It ensures three bytes per pixel in the row buffer.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output dimensions are settled by jpeg_start_decompress, so they are read only after it.
    TImage image{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
    TBytes row(size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
        for (size_t x = 0; x < info.output_width; ++x)
            image.Rgba.insert(image.Rgba.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255});
    }
    // Every row must have been read before this call, which the loop above ensures; destroying
    // then releases libjpeg's memory.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

}  // namespace kw::gen
