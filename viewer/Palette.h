// The context viewer's colour palettes: twelve colours under a palette's name in the
// settings file, applied to a text view together with the line-number settings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "viewer/StoredColor.h"

namespace kw {

class TIniFile;
class TZqCustomEdit;

inline constexpr const char* SectionInternalViewer = "Internal Viewer";
inline constexpr const char* SectionPaletteList = "Viewer Color Palettes";
inline constexpr const char* KeyColorPalette = "Color Palette";
inline constexpr const char* KeyLineNoWidth = "LineNo Width";
inline constexpr const char* KeyZeroLeading = "Zero Leading";
inline constexpr const char* KeyLineNoVisible = "Line No Visible";

// The eight elements of a palette; the first four have a background and a text colour,
// the fragment elements only a text colour.
enum TPaletteElement {
    peNormal,
    peSelected,
    peFocus,
    peLineNo,
    peMatching,
    peReplaced,
    peSelectedMatching,
    peSelectedReplaced,
    PaletteElementCount
};

inline constexpr bool HasBackground(int element) {
    return element <= peLineNo;
}

// "Normal ", "Selected " ...: the element's name as the keys and the dialog show it.
const char* PaletteElementName(int element);

struct TPaletteColors {
    // Background and text colour of every element; a fragment element's background is
    // not stored and stays 0.
    std::array<TStoredColor, PaletteElementCount> Background{};
    std::array<TStoredColor, PaletteElementCount> Text{};
};

// The colours of the palette `name`, each missing key taking its default.
TPaletteColors ReadPalette(const TIniFile& settings, const std::string& name);
// Writes all twelve keys of the palette `name`.
void WritePalette(TIniFile& settings, const std::string& name, const TPaletteColors& colors);
// The palettes the user can choose, in the settings' order.
std::vector<std::string> PaletteNames(const TIniFile& settings);

// Sets the twelve colours on `view`.
void ApplyPalette(TZqCustomEdit& view, const TPaletteColors& colors);

// Applies the palette `name` of the settings file and the line-number settings to
// `view`. A settings file that names no palette yet first gets the default palettes
// from the resource library (without one nothing is written).
void LoadPalette(TZqCustomEdit& view, const std::string& name, int digits, bool visible,
                 bool leadingZeros);

}  // namespace kw
