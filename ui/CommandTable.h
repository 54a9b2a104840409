// The main window's command table: for each action Tag 200..243 its command code
// (also the language text of its caption), hint text, help context and picture, and
// the action's name, shortcut and kind. Plain data, readable from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace kw {

constexpr int FirstCommandTag = 200;
constexpr int LastCommandTag = 243;

struct TCommandRow {
    uint16_t CommandCode = 0;  // caption text and ActionsExecute's dispatch code
    uint16_t HintText = 0;
    uint16_t HelpContext = 0;
    uint16_t Picture = 0;  // ZqRes bitmap; 0 for none
};

struct TActionInfo {
    int Tag;
    const char* Name;      // the action's object name
    const char* Shortcut;  // portable key text, empty for none
    bool Checkable;
};

// The row of `tag`; none outside 200..243 and for the two unused Tags 214 and 231.
std::optional<TCommandRow> CommandRowOf(int tag);

// The help context of a command: its row's own, or for a row that names none the
// program's own number CommandHelpBase + Tag, so every command has a topic and a What's
// This text of its own; 0 outside the table.
constexpr int CommandHelpBase = 7000;
int CommandHelpContext(int tag);

// Every action the main window makes, in Tag order.
const TActionInfo* ActionInfos(int& count);

// The command codes ActionsExecute dispatches on.
enum TCommandCode : int {
    cmdSearch = 12,
    cmdReplace = 13,
    cmdAbort = 14,
    cmdCaseSensitive = 15,
    cmdWholeWord = 16,
    cmdExpression = 17,
    cmdBackupFile = 18,
    cmdReplaceReadOnly = 19,
    cmdSubFolders = 20,
    cmdAbout = 23,
    cmdLogFile = 25,
    cmdExit = 29,
    cmdWhatsThis = 30,
    cmdHelpContents = 31,
    cmdMenuFile = 35,
    cmdMenuHelp = 36,
    cmdAssociator = 37,
    cmdViewContext = 38,
    cmdProperties = 39,
    cmdRestore = 40,
    cmdMenuAction = 41,
    cmdWeb = 42,
    cmdMail = 44,
    cmdRestoreAll = 45,
    cmdDeleteBackup = 46,
    cmdRestoreSelected = 47,
    cmdGetError = 49,
    cmdReplaceList = 50,
    cmdNewReplace = 52,
    cmdReplaceAll = 53,
    cmdReplaceSelect = 54,
    cmdSelectAll = 59,
    cmdAdvancedOption = 60,
    cmdStatistic = 62,
    cmdEditSearch = 65,
    cmdEditReplace = 66,
    cmdEditFolders = 67,
    cmdEditFilters = 75,
    cmdGotoFolder = 130,
    cmdRelativeFolder = 200,
    cmdPromptReplace = 204,
    cmdReset = 362,
};

// Tags of the actions the window refers to by name.
enum TActionTag : int {
    tagSearch = 200,
    tagReplace = 201,
    tagAbort = 202,
    tagCaseSensitive = 203,
    tagWholeWord = 204,
    tagExpression = 205,
    tagReplaceReadOnly = 208,
    tagEditSearch = 209,
    tagEditReplace = 210,
    tagEditFolders = 211,
    tagEditFilters = 212,
    tagAbout = 213,
    tagLogFile = 215,
    tagExit = 216,
    tagStatistic = 217,
    tagAdvancedOption = 218,
    tagWhatsThis = 219,
    tagHelpContents = 220,
    tagGotoFolder = 221,
    tagMenuFile = 222,
    tagMenuHelp = 223,
    tagViewContext = 224,
    tagProperties = 225,
    tagAssociator = 226,
    tagRestore = 227,
    tagMenuAction = 228,
    tagWeb = 229,
    tagMail = 230,
    tagRestoreAll = 232,
    tagDeleteBackup = 233,
    tagRestoreSelected = 234,
    tagRelativeFolder = 235,
    tagGetError = 236,
    tagReplaceList = 237,
    tagNewReplace = 238,
    tagReplaceAll = 239,
    tagReplaceSelect = 240,
    tagSelectAll = 241,
    tagReset = 242,
    tagPromptReplace = 243,
};

// The option bit an option action toggles: Tags 203..208 bits 0..5, Tag 243 bit 10;
// -1 for every other Tag.
int OptionBitOf(int tag);

}  // namespace kw
