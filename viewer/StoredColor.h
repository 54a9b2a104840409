// Colours as the settings file stores them: $00BBGGRR for a plain colour (red in the
// low byte), or the top bit plus a desktop colour index for a colour that follows the
// desktop's theme (clWindow, clBtnFace ...). Theme colours map to the nearest role of
// the current QPalette, so a palette written on another desktop still reads well.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace kw {

using TStoredColor = int32_t;

inline constexpr TStoredColor SystemColorBit = INT32_MIN;
inline constexpr TStoredColor clBtnFace = SystemColorBit | 15;
inline constexpr TStoredColor clWindow = SystemColorBit | 5;
inline constexpr TStoredColor clWindowText = SystemColorBit | 8;
inline constexpr TStoredColor clHighlight = SystemColorBit | 13;
inline constexpr TStoredColor clHighlightText = SystemColorBit | 14;

inline constexpr bool IsSystemColor(TStoredColor value) {
    return (value & SystemColorBit) != 0;
}

// The colour `value` shows in `palette`: a theme colour by its role, a plain one exactly.
QColor ColorOfStored(TStoredColor value, const QPalette& palette);

// The plain stored form of `color` ($00BBGGRR).
TStoredColor StoredOfColor(const QColor& color);

}  // namespace kw
