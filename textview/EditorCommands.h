// The editor commands a key of the text view runs, and the two-way table of their
// names through which key bindings are stored. Codes from ecUserFirst on are free
// for the owner of a control: they reach its user-command handler and nothing else.
// Plain values and functions without state: callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kw {

using TZqEditorCommand = std::uint16_t;

inline constexpr TZqEditorCommand ecNone = 0;

// Caret movements; each has a selecting twin at ecSelOffset above it.
inline constexpr TZqEditorCommand ecLeft = 1;
inline constexpr TZqEditorCommand ecRight = 2;
inline constexpr TZqEditorCommand ecUp = 3;
inline constexpr TZqEditorCommand ecDown = 4;
inline constexpr TZqEditorCommand ecWordLeft = 5;
inline constexpr TZqEditorCommand ecWordRight = 6;
inline constexpr TZqEditorCommand ecLineStart = 7;
inline constexpr TZqEditorCommand ecLineEnd = 8;
inline constexpr TZqEditorCommand ecPageUp = 9;
inline constexpr TZqEditorCommand ecPageDown = 10;
inline constexpr TZqEditorCommand ecPageLeft = 11;
inline constexpr TZqEditorCommand ecPageRight = 12;
inline constexpr TZqEditorCommand ecPageTop = 13;
inline constexpr TZqEditorCommand ecPageBottom = 14;
inline constexpr TZqEditorCommand ecEditorTop = 15;
inline constexpr TZqEditorCommand ecEditorBottom = 16;
inline constexpr TZqEditorCommand ecGotoXY = 17;

inline constexpr TZqEditorCommand ecSelOffset = 100;
inline constexpr TZqEditorCommand ecSelLeft = ecSelOffset + ecLeft;
inline constexpr TZqEditorCommand ecSelRight = ecSelOffset + ecRight;
inline constexpr TZqEditorCommand ecSelUp = ecSelOffset + ecUp;
inline constexpr TZqEditorCommand ecSelDown = ecSelOffset + ecDown;
inline constexpr TZqEditorCommand ecSelWordLeft = ecSelOffset + ecWordLeft;
inline constexpr TZqEditorCommand ecSelWordRight = ecSelOffset + ecWordRight;
inline constexpr TZqEditorCommand ecSelLineStart = ecSelOffset + ecLineStart;
inline constexpr TZqEditorCommand ecSelLineEnd = ecSelOffset + ecLineEnd;
inline constexpr TZqEditorCommand ecSelPageUp = ecSelOffset + ecPageUp;
inline constexpr TZqEditorCommand ecSelPageDown = ecSelOffset + ecPageDown;
inline constexpr TZqEditorCommand ecSelPageLeft = ecSelOffset + ecPageLeft;
inline constexpr TZqEditorCommand ecSelPageRight = ecSelOffset + ecPageRight;
inline constexpr TZqEditorCommand ecSelPageTop = ecSelOffset + ecPageTop;
inline constexpr TZqEditorCommand ecSelPageBottom = ecSelOffset + ecPageBottom;
inline constexpr TZqEditorCommand ecSelEditorTop = ecSelOffset + ecEditorTop;
inline constexpr TZqEditorCommand ecSelEditorBottom = ecSelOffset + ecEditorBottom;
inline constexpr TZqEditorCommand ecSelGotoXY = ecSelOffset + ecGotoXY;

inline constexpr TZqEditorCommand ecSelectAll = 199;

// Editing commands: bound to keys, but every text view of this program is read-only.
inline constexpr TZqEditorCommand ecDeleteLastChar = 401;
inline constexpr TZqEditorCommand ecDeleteChar = 402;
inline constexpr TZqEditorCommand ecDeleteWord = 403;
inline constexpr TZqEditorCommand ecDeleteLastWord = 404;
inline constexpr TZqEditorCommand ecDeleteBOL = 405;
inline constexpr TZqEditorCommand ecDeleteEOL = 406;
inline constexpr TZqEditorCommand ecDeleteLine = 407;
inline constexpr TZqEditorCommand ecClearAll = 408;
inline constexpr TZqEditorCommand ecLineBreak = 409;
inline constexpr TZqEditorCommand ecInsertLine = 410;
inline constexpr TZqEditorCommand ecChar = 411;
inline constexpr TZqEditorCommand ecImeStr = 500;

inline constexpr TZqEditorCommand ecUndo = 601;
inline constexpr TZqEditorCommand ecRedo = 602;
inline constexpr TZqEditorCommand ecCut = 603;
inline constexpr TZqEditorCommand ecCopy = 604;
inline constexpr TZqEditorCommand ecPaste = 605;
inline constexpr TZqEditorCommand ecScrollUp = 606;
inline constexpr TZqEditorCommand ecScrollDown = 607;
inline constexpr TZqEditorCommand ecScrollLeft = 608;
inline constexpr TZqEditorCommand ecScrollRight = 609;
inline constexpr TZqEditorCommand ecInsertMode = 610;
inline constexpr TZqEditorCommand ecOverwriteMode = 611;
inline constexpr TZqEditorCommand ecToggleMode = 612;
inline constexpr TZqEditorCommand ecBlockIndent = 613;
inline constexpr TZqEditorCommand ecBlockUnindent = 614;
inline constexpr TZqEditorCommand ecNormalSelect = 615;
inline constexpr TZqEditorCommand ecColumnSelect = 616;
inline constexpr TZqEditorCommand ecLineSelect = 617;

// Ten markers each: ecGotoMarker0 + n and ecSetMarker0 + n for marker n.
inline constexpr TZqEditorCommand ecGotoMarker0 = 701;
inline constexpr TZqEditorCommand ecGotoMarker1 = 702;
inline constexpr TZqEditorCommand ecGotoMarker2 = 703;
inline constexpr TZqEditorCommand ecGotoMarker3 = 704;
inline constexpr TZqEditorCommand ecGotoMarker4 = 705;
inline constexpr TZqEditorCommand ecGotoMarker5 = 706;
inline constexpr TZqEditorCommand ecGotoMarker6 = 707;
inline constexpr TZqEditorCommand ecGotoMarker7 = 708;
inline constexpr TZqEditorCommand ecGotoMarker8 = 709;
inline constexpr TZqEditorCommand ecGotoMarker9 = 710;
inline constexpr TZqEditorCommand ecSetMarker0 = 751;
inline constexpr TZqEditorCommand ecSetMarker1 = 752;
inline constexpr TZqEditorCommand ecSetMarker2 = 753;
inline constexpr TZqEditorCommand ecSetMarker3 = 754;
inline constexpr TZqEditorCommand ecSetMarker4 = 755;
inline constexpr TZqEditorCommand ecSetMarker5 = 756;
inline constexpr TZqEditorCommand ecSetMarker6 = 757;
inline constexpr TZqEditorCommand ecSetMarker7 = 758;
inline constexpr TZqEditorCommand ecSetMarker8 = 759;
inline constexpr TZqEditorCommand ecSetMarker9 = 760;

inline constexpr TZqEditorCommand ecUserFirst = 1001;

struct TZqEditorCommandName {
    TZqEditorCommand Command;
    std::string_view Name;
};

// Every named command once, in code order (markers included one by one).
std::span<const TZqEditorCommandName> EditorCommandNames();

// The name of a command ("ecUp"); a code without a name is written as its decimal
// number ("1234"), which NameToEditorCommand reads back.
std::string EditorCommandToName(TZqEditorCommand command);

// The command of a name, compared without regard to letter case as the settings
// file compares its names, or of a decimal number 0..65535. Anything else: nullopt.
std::optional<TZqEditorCommand> NameToEditorCommand(std::string_view name);

}  // namespace kw
