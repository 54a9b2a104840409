/*
 * Moves viewer colours between the settings file and a text view. ReadPalette and WritePalette
 * walk one table, ElementKeys, that ties each element to its keys and defaults, in a section named
 * after the palette. ApplyPalette turns the stored values into real colours, and LoadPalette joins
 * the steps: default palettes if needed, reading, applying, then the gutter.
 */
#include "viewer/Palette.h"

#include "foundation/ResourceLibrary.h"
#include "foundation/Settings.h"
#include "platform/IniFile.h"
#include "textview/ZqCustomEdit.h"

namespace kw {

namespace {

struct TElementKeys {
    const char* Name;
    const char* BackgroundKey;  // nullptr: the element has no background
    TStoredColor BackgroundDefault;
    const char* TextKey;
    TStoredColor TextDefault;
};

// Indexed by TPaletteElement, so the rows must keep its order, and the nullptr rows must agree
// with HasBackground. Defaults have red in the low byte: 0x000000FF is red, 0x00800000 dark blue.
// A changed key string would no longer find the values users have saved.
constexpr TElementKeys ElementKeys[PaletteElementCount] = {
    {"Normal ", "Normal Background", 0x00FFFFFF, "Normal Text Color", 0},
    {"Selected ", "Selected Background", 0x00800000, "Selected Text Color", 0x00FFFFFF},
    {"Focus ", "Focus Background", 0x0000FFFF, "Focus Text Color", 0},
    {"Line No. ", "Line No. Background", clBtnFace, "Line No. Text Color", 0x00FF0000},
    {"Matching ", nullptr, 0, "Matching Text Color", 0x000000FF},
    {"Replaced ", nullptr, 0, "Replaced Text Color", 0x00008000},
    {"Selected Matching ", nullptr, 0, "Selected Matching Text Color", 0x00FFFF00},
    {"Selected Replaced ", nullptr, 0, "Selected Replaced Text Color", 0x0000FF00},
};

}  // namespace

// An index outside the table, PaletteElementCount included, gives an empty name.
const char* PaletteElementName(int element) {
    return element >= 0 && element < PaletteElementCount ? ElementKeys[element].Name : "";
}

TPaletteColors ReadPalette(const TIniFile& settings, const std::string& name) {
    TPaletteColors colors;
    for (int e = 0; e < PaletteElementCount; ++e) {
        const TElementKeys& keys = ElementKeys[e];
        // Elements without a background keep the 0 from TPaletteColors.
        if (keys.BackgroundKey != nullptr) {
            colors.Background[e] =
                settings.ReadInteger(name, keys.BackgroundKey, keys.BackgroundDefault);
        }
        colors.Text[e] = settings.ReadInteger(name, keys.TextKey, keys.TextDefault);
    }
    return colors;
}

// Values are written unresolved, so a theme colour remains one: clBtnFace goes out as -2147483633,
// the top bit plus 15.
void WritePalette(TIniFile& settings, const std::string& name, const TPaletteColors& colors) {
    for (int e = 0; e < PaletteElementCount; ++e) {
        const TElementKeys& keys = ElementKeys[e];
        if (keys.BackgroundKey != nullptr) {
            settings.WriteInteger(name, keys.BackgroundKey, colors.Background[e]);
        }
        settings.WriteInteger(name, keys.TextKey, colors.Text[e]);
    }
}

std::vector<std::string> PaletteNames(const TIniFile& settings) {
    // The list is a section apart from the palettes' own, so WritePalette alone does not make a
    // new palette selectable.
    return settings.ReadSection(SectionPaletteList);
}

void ApplyPalette(TZqCustomEdit& view, const TPaletteColors& colors) {
    // Theme colours are resolved against the view's palette at this moment; after a theme change
    // the palette must be applied again.
    const QPalette& theme = view.palette();
    const auto color = [&theme](TStoredColor value) { return ColorOfStored(value, theme); };
    view.SetColor(color(colors.Background[peNormal]));
    view.SetFontColor(color(colors.Text[peNormal]));
    view.SetSelectColor(color(colors.Background[peSelected]));
    view.SetSelectText(color(colors.Text[peSelected]));
    view.SetFocusColor(color(colors.Background[peFocus]));
    view.SetFocusText(color(colors.Text[peFocus]));
    view.Gutter().SetColor(color(colors.Background[peLineNo]));
    view.Gutter().SetTextColor(color(colors.Text[peLineNo]));
    view.SetFragmentText(color(colors.Text[peMatching]));
    view.SetReplacedFragmentText(color(colors.Text[peReplaced]));
    view.SetSelectedFragmentText(color(colors.Text[peSelectedMatching]));
    view.SetSelectedReplacedFragmentText(color(colors.Text[peSelectedReplaced]));
}

void LoadPalette(TZqCustomEdit& view, const std::string& name, int digits, bool visible,
                 bool leadingZeros) {
    // Comes before ReadPalette, which falls back on the defaults in ElementKeys for keys still
    // absent, for instance when there is no library.
    if (!SettingsFile->ValueExists(SectionInternalViewer, KeyColorPalette)) {
        if (const auto library = LoadResourceLibrary()) library->DefColorPalette(SettingsPath);
    }
    ApplyPalette(view, ReadPalette(*SettingsFile, name));
    // The line-number settings are the caller's arguments; only the colours are read here.
    view.Gutter().SetDigitCount(digits);
    view.Gutter().SetLeadingZeros(leadingZeros);
    view.Gutter().SetVisible(visible);
}

}  // namespace kw
