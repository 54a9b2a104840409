// Keys as the key bindings store them: a virtual-key code of the Windows key set and
// a set of modifiers, whatever platform the program runs on, so that stored bindings
// mean the same everywhere. VirtualKeyFromQt translates a Qt key event into that form.
// Plain values and functions without state: callable from any thread.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>

namespace kw {

// The modifier keys held with a key: a set of ssShift, ssAlt and ssCtrl.
enum TZqShiftState : std::uint8_t { ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4 };

constexpr TZqShiftState operator|(TZqShiftState a, TZqShiftState b) {
    return TZqShiftState(unsigned(a) | unsigned(b));
}
constexpr TZqShiftState operator&(TZqShiftState a, TZqShiftState b) {
    return TZqShiftState(unsigned(a) & unsigned(b));
}
constexpr TZqShiftState& operator|=(TZqShiftState& a, TZqShiftState b) {
    return a = a | b;
}

// Virtual-key codes, named after the Windows ones (vkPrior is VK_PRIOR) but not
// spelled like them, since those are macros where the Windows headers are included.
// Letters are their capital's code ('A' = 0x41), digits their
// character's code ('0' = 0x30); both have no constant of their own.
inline constexpr std::uint16_t vkBack = 0x08;
inline constexpr std::uint16_t vkTab = 0x09;
inline constexpr std::uint16_t vkClear = 0x0C;
inline constexpr std::uint16_t vkReturn = 0x0D;
inline constexpr std::uint16_t vkShift = 0x10;
inline constexpr std::uint16_t vkControl = 0x11;
inline constexpr std::uint16_t vkMenu = 0x12;  // Alt
inline constexpr std::uint16_t vkPause = 0x13;
inline constexpr std::uint16_t vkCapital = 0x14;  // Caps Lock
inline constexpr std::uint16_t vkEscape = 0x1B;
inline constexpr std::uint16_t vkSpace = 0x20;
inline constexpr std::uint16_t vkPrior = 0x21;  // Page Up
inline constexpr std::uint16_t vkNext = 0x22;   // Page Down
inline constexpr std::uint16_t vkEnd = 0x23;
inline constexpr std::uint16_t vkHome = 0x24;
inline constexpr std::uint16_t vkLeft = 0x25;
inline constexpr std::uint16_t vkUp = 0x26;
inline constexpr std::uint16_t vkRight = 0x27;
inline constexpr std::uint16_t vkDown = 0x28;
inline constexpr std::uint16_t vkSnapshot = 0x2C;  // Print Screen
inline constexpr std::uint16_t vkInsert = 0x2D;
inline constexpr std::uint16_t vkDelete = 0x2E;
inline constexpr std::uint16_t vkHelp = 0x2F;
inline constexpr std::uint16_t vkLWin = 0x5B;
inline constexpr std::uint16_t vkApps = 0x5D;     // the context-menu key
inline constexpr std::uint16_t vkNumpad0 = 0x60;  // .. vkNumpad9 = 0x69
inline constexpr std::uint16_t vkMultiply = 0x6A;
inline constexpr std::uint16_t vkAdd = 0x6B;
inline constexpr std::uint16_t vkSubtract = 0x6D;
inline constexpr std::uint16_t vkDecimal = 0x6E;
inline constexpr std::uint16_t vkDivide = 0x6F;
inline constexpr std::uint16_t vkF1 = 0x70;  // .. vkF24 = 0x87
inline constexpr std::uint16_t vkNumLock = 0x90;
inline constexpr std::uint16_t vkScroll = 0x91;
// Punctuation keys, named by what they carry on a US keyboard.
inline constexpr std::uint16_t vkOem1 = 0xBA;       // ; :
inline constexpr std::uint16_t vkOemPlus = 0xBB;    // = +
inline constexpr std::uint16_t vkOemComma = 0xBC;   // , <
inline constexpr std::uint16_t vkOemMinus = 0xBD;   // - _
inline constexpr std::uint16_t vkOemPeriod = 0xBE;  // . >
inline constexpr std::uint16_t vkOem2 = 0xBF;       // / ?
inline constexpr std::uint16_t vkOem3 = 0xC0;       // ` ~
inline constexpr std::uint16_t vkOem4 = 0xDB;       // [ {
inline constexpr std::uint16_t vkOem5 = 0xDC;       // \ |
inline constexpr std::uint16_t vkOem6 = 0xDD;       // ] }
inline constexpr std::uint16_t vkOem7 = 0xDE;       // ' "

struct TZqVirtualKey {
    std::uint16_t Key = 0;  // 0: a key the bindings cannot name
    TZqShiftState Shift = ssNone;
    friend bool operator==(const TZqVirtualKey&, const TZqVirtualKey&) = default;
};

// The virtual key and modifiers of a Qt key event (QKeyEvent::key(), ::modifiers()).
// Qt reports the character a shifted key types (Shift+1 is Key_Exclam); such a key is
// turned back into the key that carries it on a US keyboard, so that Ctrl+Shift+1
// reaches its binding. Keys of the numeric pad (KeypadModifier) get the pad's codes
// while they type digits and operators, and the codes of the arrows and Home/End/...
// otherwise, as Windows reports them. Meta (the Windows key) is not a modifier here.
TZqVirtualKey VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace kw
