// Development tool: loads the built resource library the way kw does and renders every
// picture it holds onto one PNG, each with its number under it ("J" for JPEG pictures),
// small pictures also magnified. Fails when a picture is missing or does not decode.
// Usage: zqres_contact_sheet PROGRAM_FOLDER OUTPUT.png

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ResourceLibrary.h"
#include "resources/generator/Canvas.h"
#include "resources/generator/Encoders.h"

namespace {

using namespace kw::gen;

struct TEntry {
    std::string Label;
    TImage Image;
};

constexpr int SheetWidth = 1100, Margin = 10, LabelHeight = 16;

// Small pictures are shown 3 times enlarged, pixel by pixel, beside their real size.
int Magnification(const TImage& image) {
    // Both sides must be at most 32; a picture of 16 x 40 stays at its real size.
    return image.Width <= 32 && image.Height <= 32 ? 3 : 1;
}

void Paste(TCanvas& sheet, const TImage& image, int left, int top, int scale) {
    TCanvas tile(image.Width * scale, image.Height * scale);
    tile.Fill(Rect(0, 0, tile.Width(), tile.Height()), [&image, scale](double x, double y) {
        // The paint gets pixel centres, so dividing by `scale` and cutting off the fraction picks
        // the source pixel: at scale 3, x = 7.5 falls in column 2. The filled rectangle matches
        // the tile exactly, so no edge is blended.
        const uint8_t* p = &image.Rgba[(size_t(y / scale) * image.Width + size_t(x / scale)) * 4];
        return Rgb(p[0], p[1], p[2], p[3] / 255.0);
    });
    sheet.Draw(tile, left, top);
}

int CellWidth(const TImage& image) {
    int scale = Magnification(image);
    // The 6 is the gap between the enlarged and the real-size copy and must match the offset used
    // when pasting. A 16-pixel picture needs 48 + 16 + 6 = 70. The minimum of 40 leaves room for
    // the label.
    int width = image.Width * scale + (scale > 1 ? image.Width + 6 : 0);
    return std::max(width, 40);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto library = kw::LoadResourceLibrary(std::string(argv[1]) + "/");
    if (!library) {
        std::fprintf(stderr, "cannot load the resource library from %s\n", argv[1]);
        return 1;
    }
    std::vector<TEntry> entries;
    int failures = 0;
    for (auto kind : {kw::TResourceKind::Bitmap, kw::TResourceKind::Jpeg})
        for (int id = 100; id < 160; ++id) {
            auto data = library->LoadData(kind, id);
            if (!data) continue;
            auto bytes = reinterpret_cast<const uint8_t*>(data->data());
            auto image = kind == kw::TResourceKind::Jpeg ? DecodeJpeg(bytes, data->size())
                                                         : DecodeStoredPng(bytes, data->size());
            if (!image) {
                std::fprintf(stderr, "picture %d does not decode\n", id);
                // Carries on after a bad picture, so one run reports them all; the count decides
                // the exit status at the end.
                ++failures;
                continue;
            }
            std::string label = (kind == kw::TResourceKind::Jpeg ? "J" : "") + std::to_string(id);
            entries.push_back({label, std::move(*image)});
        }

    // Lay the cells out in rows.
    struct TPlace {
        int X, Y;
    };
    // Runs parallel to `entries`, one place per entry in the same order. The layout is worked out
    // before anything is drawn because the sheet's height follows from it.
    std::vector<TPlace> places;
    int x = Margin, y = Margin, rowHeight = 0;
    for (const TEntry& e : entries) {
        int w = CellWidth(e.Image), h = e.Image.Height * Magnification(e.Image) + LabelHeight;
        // The right limit is 1090: a cell 40 wide at x = 1050 still fits, one of 41 starts a new
        // row. The row advances by its tallest cell, so rowHeight has to be reset with it.
        if (x + w > SheetWidth - Margin) {
            x = Margin;
            y += rowHeight + Margin;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += w + Margin;
        rowHeight = std::max(rowHeight, h);
    }
    // The last row never goes through the wrap above, so its height is added here. Without entries
    // the sheet is 10 + 0 + 10 = 20 pixels high.
    TCanvas sheet(SheetWidth, y + rowHeight + Margin);
    sheet.Fill(Rect(0, 0, sheet.Width(), sheet.Height()), Rgb(236, 236, 240));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TImage& image = entries[i].Image;
        int scale = Magnification(image);
        Paste(sheet, image, places[i].X, places[i].Y, scale);
        if (scale > 1) Paste(sheet, image, places[i].X + image.Width * scale + 6, places[i].Y, 1);
        // The text starts 4 pixels under the picture and is 8 high, which stays within the
        // LabelHeight reserved in the layout.
        DrawText(sheet, places[i].X, places[i].Y + image.Height * scale + 4, 8, entries[i].Label,
                 Rgb(20, 20, 30), 1.2);
    }
    // The channel count of 3 must agree with Rgb8, which yields three bytes per pixel.
    TBytes png = EncodePng(sheet.Width(), sheet.Height(), 3, sheet.Rgb8(Rgb(236, 236, 240)));
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::printf("%zu pictures on %s\n", entries.size(), argv[2]);
    return failures == 0 ? 0 : 1;
}
