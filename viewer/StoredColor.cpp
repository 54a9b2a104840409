#include "viewer/StoredColor.h"

namespace kw {

namespace {

// The desktop colour indexes and the palette roles closest to them.
QPalette::ColorRole RoleOfSystemColor(int index) {
    switch (index) {
        case 1:   // background of the desktop
        case 4:   // menu
        case 15:  // button face
        case 22:  // 3-D light
        case 25:  // button alternate face
            return QPalette::Button;
        case 5:  // window
            return QPalette::Base;
        case 23:  // info background
            return QPalette::ToolTipBase;
        case 6:   // window frame
        case 16:  // button shadow
            return QPalette::Mid;
        case 7:  // menu text
        case 8:  // window text
            return QPalette::Text;
        case 9:   // caption text
        case 18:  // button text
            return QPalette::ButtonText;
        case 13:  // highlight
        case 2:   // active caption
            return QPalette::Highlight;
        case 14:  // highlight text
            return QPalette::HighlightedText;
        case 17:  // grey text
            return QPalette::PlaceholderText;
        case 20:  // button highlight
            return QPalette::Light;
        case 21:  // 3-D dark shadow
            return QPalette::Shadow;
        case 24:  // info text
            return QPalette::ToolTipText;
        case 26:  // hot light (links)
            return QPalette::Link;
        default:
            return QPalette::Window;
    }
}

}  // namespace

QColor ColorOfStored(TStoredColor value, const QPalette& palette) {
    if (IsSystemColor(value)) {
        return palette.color(QPalette::Active, RoleOfSystemColor(value & 0xFF));
    }
    const auto bgr = static_cast<uint32_t>(value);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TStoredColor StoredOfColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return static_cast<TStoredColor>(static_cast<uint32_t>(rgb.red()) |
                                     static_cast<uint32_t>(rgb.green()) << 8 |
                                     static_cast<uint32_t>(rgb.blue()) << 16);
}

}  // namespace kw
