// Writing the default templates and palettes through the program's own INI rules, so
// the program sees them at its next read without reopening its settings object.

#include "resources/Defaults.h"

#include <array>
#include <cstdint>

#include "platform/IniFile.h"
#include "resources/DefaultTemplates.h"

namespace kw::res {
namespace {

// Colours are $00BBGGRR; a system colour is its index with the top bit set.
constexpr int32_t SystemColor(int index) {
    return static_cast<int32_t>(0x80000000u | index);
}
constexpr int32_t clWindow = SystemColor(5), clWindowText = SystemColor(8),
                  clHighlight = SystemColor(13), clHighlightText = SystemColor(14),
                  clBtnFace = SystemColor(15);
constexpr int32_t Black = 0x000000, Navy = 0x800000, Green = 0x008000, Teal = 0x808000,
                  Silver = 0xC0C0C0, Red = 0x0000FF, Lime = 0x00FF00, Yellow = 0x00FFFF,
                  Blue = 0xFF0000, Fuchsia = 0xFF00FF, Aqua = 0xFFFF00, White = 0xFFFFFF;

constexpr std::array<const char*, 4> PaletteNames = {"Defaults", "Classic", "Twilight", "Ocean"};

struct TPaletteKey {
    const char* Key;
    std::array<int32_t, 4> Colors;  // in the order of PaletteNames
};

constexpr TPaletteKey PaletteKeys[] = {
    {"Normal Background", {clWindow, Navy, Black, Aqua}},
    {"Normal Text Color", {clWindowText, White, White, Blue}},
    {"Selected Background", {clHighlight, Green, Green, Navy}},
    {"Selected Text Color", {clHighlightText, White, White, White}},
    {"Focus Background", {Yellow, Aqua, Teal, Silver}},
    {"Focus Text Color", {clWindowText, Black, Lime, Blue}},
    {"Line No. Background", {clBtnFace, clBtnFace, clBtnFace, clBtnFace}},
    {"Line No. Text Color", {Blue, Blue, Blue, Blue}},
    {"Matching Text Color", {Red, Red, Red, Red}},
    {"Replaced Text Color", {Green, Fuchsia, Yellow, Black}},
    {"Selected Matching Text Color", {Aqua, Red, Fuchsia, Red}},
    {"Selected Replaced Text Color", {Lime, Aqua, Yellow, Yellow}},
};

}  // namespace

void WriteDefaultTemplates(const std::string& settingsPath) {
    TIniFile ini(settingsPath);
    for (const TTemplate& t : DefaultTemplates)
        ini.WriteString("Regular Expression Template", t.Name, t.Expression);
    ini.UpdateFile();
}

void WriteDefaultPalettes(const std::string& settingsPath) {
    TIniFile ini(settingsPath);
    for (size_t i = 0; i < PaletteNames.size(); ++i)
        ini.WriteInteger("Viewer Color Palettes", PaletteNames[i], static_cast<int>(i));
    for (size_t i = 0; i < PaletteNames.size(); ++i)
        for (const TPaletteKey& k : PaletteKeys)
            ini.WriteInteger(PaletteNames[i], k.Key, k.Colors[i]);
    ini.UpdateFile();
}

}  // namespace kw::res
