// Build step of the menu entry: writes the application icon as PNG files at the sizes
// of the hicolor icon theme.
// Usage: zqres_app_icons OUTPUT_FOLDER NAME   (writes OUTPUT_FOLDER/SIZExSIZE/NAME.png)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/generator/AppIcon.h"
#include "resources/generator/Encoders.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER NAME\n", argv[0]);
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        kw::gen::TCanvas canvas(size, size);
        kw::gen::DrawAppIcon(canvas);
        const kw::gen::TBytes png =
            kw::gen::EncodePng(size, size, 4, canvas.Rgba(kw::gen::Rgb(255, 255, 255, 0)));
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / dimension;
        std::filesystem::create_directories(folder);
        std::ofstream file(folder / (std::string(argv[2]) + ".png"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write the %s icon into %s\n", dimension.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
