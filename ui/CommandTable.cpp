// The static command table and the action list of the main window.

#include "ui/CommandTable.h"

#include <array>

namespace kw {

namespace {

// Indexed by Tag - 200. Tags 214 and 231 have no command.
constexpr std::array<TCommandRow, LastCommandTag - FirstCommandTag + 1> kCommandTable{{
    {12, 71, 0, 109},       // 200 Search
    {13, 72, 0, 106},       // 201 Replace
    {14, 73, 0, 112},       // 202 Abort
    {15, 0, 2211, 0},       // 203 Case Sensitive
    {16, 0, 2212, 0},       // 204 Whole Word
    {17, 0, 2213, 0},       // 205 Expression
    {20, 0, 2214, 0},       // 206 Sub Folders
    {18, 0, 2215, 0},       // 207 Backup File
    {19, 0, 2216, 0},       // 208 Replace Read-only file
    {65, 33, 6401, 135},    // 209 Edit Text to Search
    {66, 34, 6402, 136},    // 210 Edit Replace with
    {67, 68, 6403, 107},    // 211 Edit Search Folders
    {75, 69, 6404, 132},    // 212 Edit Filters
    {23, 80, 0, 126},       // 213 About
    {0, 0, 0, 0},           // 214
    {25, 74, 0, 111},       // 215 Log File
    {29, 81, 0, 102},       // 216 Exit
    {62, 63, 0, 0},         // 217 Statistic
    {60, 61, 0, 114},       // 218 Advanced Option
    {30, 79, 0, 115},       // 219 What's This
    {31, 78, 0, 103},       // 220 Help Contents
    {130, 131, 0, 0},       // 221 Goto Folder
    {35, 83, 0, 0},         // 222 File menu
    {36, 84, 0, 0},         // 223 Help menu
    {38, 86, 0, 110},       // 224 View Context
    {39, 87, 0, 105},       // 225 Properties
    {37, 88, 0, 0},         // 226 Associator
    {40, 89, 0, 108},       // 227 Restore
    {41, 95, 0, 0},         // 228 Action menu
    {42, 96, 0, 101},       // 229 Web
    {44, 98, 0, 104},       // 230 Mail
    {0, 0, 0, 0},           // 231
    {45, 99, 0, 0},         // 232 Restore All
    {46, 100, 0, 124},      // 233 Delete Backup
    {47, 101, 0, 0},        // 234 Restore Selected
    {200, 201, 0, 149},     // 235 Show Relative Folder
    {49, 103, 0, 0},        // 236 Get Error
    {50, 51, 0, 0},         // 237 Replace List
    {52, 55, 0, 0},         // 238 New Replace
    {53, 56, 0, 0},         // 239 Replace All
    {54, 57, 0, 0},         // 240 Replace Select
    {59, 58, 0, 0},         // 241 Select All
    {362, 363, 0, 0},       // 242 Reset
    {204, 205, 2217, 150},  // 243 Prompt Replace
}};

constexpr TActionInfo kActions[] = {
    {200, "Action_MA_Search", "F5", false},
    {201, "Action_MA_Replace", "", false},
    {202, "Action_MA_Abort", "Ctrl+F5", false},
    {203, "Action_CheckBox_CaseSenstive", "", true},
    {204, "Action_CheckBox_WholeWordOnly", "", true},
    {205, "Action_CheckBox_Expression", "", true},
    {206, "Action_CheckBox_SubPath", "", true},
    {207, "Action_CheckBox_BackupFile", "", true},
    {208, "Action_CheckBox_ReplaceReadOnlyFile", "", true},
    {209, "Action_SpeedButton_EdirS", "", false},
    {210, "Action_SpeedButton_EditR", "", false},
    {211, "Action_SpeedButton_OpenFolder", "", false},
    {212, "Action_SpeedButton_FilterEditor", "", false},
    {213, "Action_MenuHelp_About", "", false},
    {215, "Action_MF_ViewLog", "", false},
    {216, "Action_MF_Exit", "", false},
    {217, "Action_MF_Statistic", "", false},
    {218, "Action_MF_AdvOption", "", false},
    {219, "Action_MenuHelp_WhatThis", "Shift+F1", false},
    {220, "Action_MenuHelp_HelpContents", "F1", false},
    {221, "Action_OpenFolder", "", false},
    {222, "Action_MainMenu_File", "", false},
    {223, "Action_MainMenu_Help", "", false},
    {224, "Action_MF_View", "", false},
    {225, "Action_MF_Property", "", false},
    {226, "Action_Pop_Associator", "", false},
    {227, "Action_MA_Restore", "", false},
    {228, "Action_MainMenu_Action", "", false},
    {229, "Action_MenuHelp_Web", "", false},
    {230, "Action_WWW_Mail", "", false},
    {232, "Action_Restore_ALl", "F3", false},
    {233, "Action_Button_DeleteBackup", "", false},
    {234, "Action_RestoreSelected", "F4", false},
    {235, "ActionShowRelativeFolder", "", true},
    {236, "Action_Pop_GetError", "", false},
    {237, "Action_ReplaceList", "", false},
    {238, "Action_Replace_New", "F6", false},
    {239, "Action_Replace_All", "F7", false},
    {240, "Action_ReplaceSelect", "F8", false},
    {241, "Action_MA_SelectAll", "Ctrl+A", false},
    {242, "Action_Reset", "", false},
    {243, "Action_Prompt_Replace", "", true},
};

}  // namespace

std::optional<TCommandRow> CommandRowOf(int tag) {
    if (tag < FirstCommandTag || tag > LastCommandTag) return std::nullopt;
    const TCommandRow& row = kCommandTable[tag - FirstCommandTag];
    if (row.CommandCode == 0) return std::nullopt;
    return row;
}

int CommandHelpContext(int tag) {
    const auto row = CommandRowOf(tag);
    if (!row) return 0;
    return row->HelpContext != 0 ? row->HelpContext : CommandHelpBase + tag;
}

const TActionInfo* ActionInfos(int& count) {
    count = static_cast<int>(std::size(kActions));
    return kActions;
}

int OptionBitOf(int tag) {
    if (tag >= tagCaseSensitive && tag <= tagReplaceReadOnly) return tag - tagCaseSensitive;
    if (tag == tagPromptReplace) return 10;
    return -1;
}

}  // namespace kw
