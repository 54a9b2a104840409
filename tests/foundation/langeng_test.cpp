// Checks the shipped English language file against the register of text numbers:
// every number the program asks for is there, with exactly the placeholders its
// caller fills in, and the file keeps the layout the language-file reader expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "escape/Escapes.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/KwException.h"
#include "platform/TextFormat.h"

namespace kw {
namespace {

// A text the program shows as it is; it must hold no percent sign at all, since
// nobody formats it.
constexpr const char* Plain = nullptr;

// One row ties a text number to what its caller does with the text. A new text needs a row here
// and a line in both language files: the English file is compared with the register in both
// directions, and the German file must hold the same keys as the English one.
struct RegisterRow {
    int number;
    // The conversions are joined without separators, so "%d%d%s" means two integers and then a
    // text, in the order the caller passes them. Plain and "" differ: Plain is a text that is
    // never formatted, while "", as in row 287, is a format that uses none of its values.
    const char* placeholders;  // the format's placeholders in order, or Plain
    // Used only in the trace of a failed placeholder check, to tell the reader where the text
    // appears.
    const char* role;
};

// Every text number the program uses, what it is for and, for texts used as a
// format, the values the caller passes (%s text, %d integer, %.0n grouped number).
const RegisterRow Register[] = {
    {0, Plain, "caption of controls that need none; left empty"},
    {1, Plain, "results column: file name"},
    {2, Plain, "results column: folder"},
    {3, Plain, "results column: size"},
    {4, Plain, "results column: last write"},
    {5, Plain, "results column: hits"},
    {6, Plain, "results column: status"},
    {7, Plain, "main window: options group"},
    {8, Plain, "main window and prompt: text to find"},
    {9, Plain, "main window and prompt: replacement"},
    {10, Plain, "main window: folders"},
    {11, Plain, "main window: file filter"},
    {12, Plain, "action: Search"},
    {13, Plain, "action: Replace (submenu)"},
    {14, Plain, "action: Abort"},
    {15, Plain, "option: case sensitive"},
    {16, Plain, "option: whole word"},
    {17, Plain, "option: regular expression"},
    {18, Plain, "option: backup files"},
    {19, Plain, "option: replace read-only files"},
    {20, Plain, "option: subfolders"},
    {21, Plain, "advanced options: flat menus"},
    {22, Plain, "advanced options: label of the language's display name"},
    {23, Plain, "action: About"},
    {25, Plain, "action: Log File"},
    {26, Plain, "character table: Insert"},
    {27, Plain, "character table: Close"},
    {28, Plain, "character table: code label"},
    {29, Plain, "action: Exit"},
    {30, Plain, "action: What's This"},
    {31, Plain, "action: Help Contents"},
    {33, Plain, "hint: edit the search text"},
    {34, Plain, "hint: edit the replacement"},
    {35, Plain, "menu title: File"},
    {36, Plain, "menu title: Help"},
    {37, Plain, "action: Associator (hidden)"},
    {38, Plain, "action: View Context"},
    {39, Plain, "action: Properties"},
    {40, Plain, "action: Restore (submenu)"},
    {41, Plain, "menu title: Action"},
    {42, Plain, "action: Web"},
    {44, Plain, "action: Mail"},
    {45, Plain, "action: Restore All"},
    {46, Plain, "action: Delete Backup"},
    {47, Plain, "action: Restore Selected"},
    {49, Plain, "action: Get Error"},
    {50, Plain, "action: Replace List"},
    {51, Plain, "hint: Replace List"},
    {52, Plain, "action: New Replace"},
    {53, Plain, "action: Replace All"},
    {54, Plain, "action: Replace Select"},
    {55, Plain, "hint: New Replace"},
    {56, Plain, "hint: Replace All"},
    {57, Plain, "hint: Replace Select"},
    {58, Plain, "hint: Select All"},
    {59, Plain, "action: Select All"},
    {60, Plain, "action: Advanced Option"},
    {61, Plain, "hint: Advanced Option"},
    {62, Plain, "action: Statistic"},
    {63, Plain, "hint: Statistic"},
    {64, Plain, "character table: window caption"},
    {65, Plain, "action: edit the search text"},
    {66, Plain, "action: edit the replacement"},
    {67, Plain, "action: edit the folders"},
    {68, Plain, "hint: edit the folders"},
    {69, Plain, "hint: edit the filters"},
    {71, Plain, "hint: Search"},
    {72, Plain, "hint: Replace"},
    {73, Plain, "hint: Abort"},
    {74, Plain, "hint: Log File"},
    {75, Plain, "action: edit the filters"},
    {76, Plain, "character table: HTML entity button"},
    {78, Plain, "hint: Help Contents"},
    {79, Plain, "hint: What's This"},
    {80, Plain, "hint: About"},
    {81, Plain, "hint: Exit"},
    {83, Plain, "hint: File menu"},
    {84, Plain, "hint: Help menu"},
    {85, Plain, "advanced options: template without a name"},
    {86, Plain, "hint: View Context"},
    {87, Plain, "hint: Properties"},
    {88, Plain, "hint: Associator"},
    {89, Plain, "hint: Restore (main window and viewer)"},
    {90, Plain, "hint: search box"},
    {91, Plain, "hint: replacement box"},
    {92, Plain, "hint: folder box"},
    {93, Plain, "hint: filter box"},
    {94, Plain, "hint: options group"},
    {95, Plain, "hint: Action menu"},
    {96, Plain, "hint: Web"},
    {98, Plain, "hint: Mail"},
    {99, Plain, "hint: Restore All"},
    {100, Plain, "hint: Delete Backup"},
    {101, Plain, "hint: Restore Selected"},
    {103, Plain, "hint: Get Error"},
    {104, Plain, "text editor caption, search mode"},
    {105, Plain, "text editor caption, replace mode"},
    {107, Plain, "text editor hint: save"},
    {108, Plain, "advanced options page: preferences"},
    {109, Plain, "advanced options page: templates"},
    {110, Plain, "template column: name"},
    {111, Plain, "template column: expression"},
    {112, Plain, "advanced options: log viewer"},
    {113, Plain, "text editor hint: character table"},
    {114, "%s", "log viewer program missing (path)"},
    {115, Plain, "text editor hint: templates"},
    {116, Plain, "advanced options: language"},
    {117, "%d", "hint of the search and replacement boxes (length)"},
    {118, Plain, "advanced options: history length"},
    {120, Plain, "text editor: keep the changed text?"},
    {121, "%s", "Get Error: backup missing or file changed (path)"},
    {123, "%d", "escape: too few hex digits (position)"},
    {125, "%d", "escape: bad hex code (position)"},
    {126, "%d", "escape: invalid character (position)"},
    {127, "%d", "escape: trailing backslash (position)"},
    {129, "%d", "text editor status: length"},
    {130, Plain, "action: Goto Folder"},
    {131, Plain, "hint: Goto Folder"},
    {132, Plain, "advanced options page: archives"},
    {133, Plain, "advanced options: search archives"},
    {134, Plain, "advanced options: archive kinds"},
    {135, Plain, "archive kind ZIP"},
    {136, Plain, "archive kind RAR"},
    {137, Plain, "archive kind ACE"},
    {138, Plain, "advanced options: report archive errors"},
    {139, "%d", "status panel 1 (search text length)"},
    {140, "%d", "status panel 2 (replacement length)"},
    {143, Plain, "filter editor caption"},
    {144, Plain, "filter editor column: name"},
    {145, Plain, "filter editor column: masks"},
    {152, Plain, "replacement list caption"},
    {153, Plain, "replacement list column: number"},
    {154, Plain, "replacement list column: text"},
    {155, Plain, "advanced options caption"},
    {156, Plain, "advanced options: folder attributes group"},
    {157, Plain, "advanced options: file attributes group"},
    {158, Plain, "attribute: archive"},
    {159, Plain, "attribute: hidden"},
    {160, Plain, "attribute: read-only"},
    {161, Plain, "attribute: system"},
    {162, Plain, "advanced options: lower size bound"},
    {163, Plain, "advanced options: upper size bound"},
    {164, Plain, "advanced options: date before"},
    {165, Plain, "advanced options: date after"},
    {166, Plain, "advanced options page: filters"},
    {170, Plain, "log: job kind label"},
    {171, Plain, "log: job kind search"},
    {172, Plain, "log: job kind search and replace"},
    {173, Plain, "log: search text label"},
    {174, Plain, "log: replacement label"},
    {175, Plain, "log: folder label"},
    {176, Plain, "log: filter label"},
    {177, "%s%s", "log: option line (label, value)"},
    {178, Plain, "log: option case sensitive"},
    {179, Plain, "log: option whole word"},
    {180, Plain, "log: option regular expression"},
    {181, Plain, "log: option backup"},
    {182, Plain, "log: option replace read-only"},
    {183, Plain, "log: option subfolders"},
    {186, "%s%s", "log: label and value"},
    {187, "%s", "log: first line (start date-time)"},
    {188, "%s", "log: footer (end date-time)"},
    {189, Plain, "log: option on; indicator busy"},
    {190, Plain, "log: option off; indicator idle"},
    {191, Plain, "log: options heading"},
    {192, "%d%d%s", "log: file line (number, hits, path)"},
    {193, "%s%s", "log: replace line (path, outcome)"},
    {194, Plain, "log: outcome replaced"},
    {195, Plain, "log: outcome not replaced"},
    {196, "%d%d%s%d%d", "log: search summary (hits, files, elapsed, searched, replaced)"},
    {197, Plain, "log: job aborted"},
    {198, Plain, "log: job kind replace listed files"},
    {199, "%d%s", "log: replace summary (replaced, elapsed)"},
    {200, Plain, "action: relative folders"},
    {201, "%s", "hint: relative folders off (folder)"},
    {202, "%s", "hint: relative folders on (folder)"},
    {204, Plain, "action: prompt before replacing"},
    {205, Plain, "hint: prompt before replacing"},
    {206, Plain, "replace cancelled, file unchanged"},
    {210, Plain, "advanced options: start-up group"},
    {211, Plain, "advanced options: show tips"},
    {212, Plain, "advanced options: show splash"},
    {221, "%.0n%.0n%.0n%.0n", "search report (hits, files, searched, replaced)"},
    {227, Plain, "search aborted"},
    {228, "%.0n%.0n%s%.0n%.0n", "list hint summary (hits, files, elapsed, searched, replaced)"},
    {229, Plain, "date-time pattern of durations"},
    {233, "%d", "restore report (count)"},
    {236, "%d", "backup deletion report (count)"},
    {237, Plain, "search text empty"},
    {239, Plain, "exclusions removed include folders"},
    {240, Plain, "a job is already running"},
    {242, "%s", "Get Error: read-only (path)"},
    {243, "%s", "Get Error: backup failed (path)"},
    {244, Plain, "size bounds crossed"},
    {245, Plain, "date bounds crossed"},
    {247, "%s%s%d%s", "progress of a member (member, archive, figure, unit)"},
    {248, "%s%d%s", "progress of a file (path, figure, unit)"},
    {249, Plain, "palette dialog caption"},
    {250, Plain, "viewer: file list header and tree root"},
    {251, Plain, "viewer: replaced indicator"},
    {252, Plain, "viewer: backup indicator"},
    {253, Plain, "palette dialog: palette"},
    {254, Plain, "palette dialog: element"},
    {255, Plain, "palette dialog: background colour"},
    {256, Plain, "palette dialog: line number group"},
    {257, Plain, "palette dialog: show line numbers"},
    {258, Plain, "palette dialog: leading zeros"},
    {259, Plain, "palette dialog: digits"},
    {260, Plain, "palette dialog: text colour"},
    {261, Plain, "viewer hint: close the list"},
    {262, Plain, "viewer hint: toggle the list"},
    {263, Plain, "viewer hint: palette"},
    {264, "%d", "viewer tree hint (rows)"},
    {265, "%d%d", "viewer status: matches and lines"},
    {266, Plain, "viewer hint: line numbers hidden"},
    {267, Plain, "viewer hint: line numbers shown"},
    {268, Plain, "viewer hint: line-only view on"},
    {269, Plain, "viewer hint: line-only view off"},
    {270, Plain, "viewer hint: backup view off"},
    {271, Plain, "viewer hint: backup view on"},
    {272, Plain, "viewer hint: previous match"},
    {273, Plain, "viewer hint: next match"},
    {274, "%d%d", "caret line and column (editor and viewer)"},
    {275, Plain, "hint: font (editor and viewer)"},
    {276, Plain, "viewer caption suffix for the backup view"},
    {277, "%d", "viewer scroll hint (top line)"},
    {278, Plain, "viewer hint: lines around"},
    {279, Plain, "viewer: lines around out of range"},
    {283, Plain, "question: Restore All"},
    {284, Plain, "question: Delete Backup"},
    {285, Plain, "question: Restore Selected"},
    {286, "%s", "question: New Replace (replacement)"},
    {287, "", "question: search over results (given the replacement, not shown)"},
    {288, "%s", "question: Replace All (replacement)"},
    {289, "%s", "question: Replace Select (replacement)"},
    {290, Plain, "history length below 5"},
    {291, Plain, "history length above the maximum"},
    {292, "%d", "list hint: selected rows"},
    {300, Plain, "folder editor caption"},
    {301, Plain, "folder editor: Add"},
    {302, Plain, "folder editor: Remove"},
    {303, Plain, "folder editor: Remove All"},
    {304, Plain, "folder editor: Replace"},
    {305, Plain, "folder editor: tree header"},
    {306, Plain, "folder editor: list header"},
    {307, Plain, "folder editor: entry group"},
    {308, Plain, "folder editor: exclude check box"},
    {312, Plain, "folder editor: remove all?"},
    {313, Plain, "folder editor: replace the existing row?"},
    {314, "%d%d%d", "folder editor status (rows, checked, unchecked)"},
    {315, Plain, "folder editor hint: locate"},
    {362, Plain, "action: Reset (not placed)"},
    {363, Plain, "hint: Reset"},
    {364, Plain, "statistics caption"},
    {365, "%.0n", "statistics: files searched"},
    {366, "%.0n", "statistics: files found"},
    {367, "%.0n", "statistics: files replaced"},
    {368, "%.0n", "statistics: backups"},
    {380, Plain, "prompt question: Yes to All"},
    {381, Plain, "prompt question: No to All"},
    {382, Plain, "prompt question: Yes to All Files"},
    {383, Plain, "prompt question: No to All Files"},
    {384, Plain, "prompt question: Cancel"},
    {385, Plain, "prompt question: Abort"},
    {386, "%s", "prompt caption (path)"},
    {387, Plain, "prompt question title: Yes to All"},
    {388, Plain, "prompt question title: No to All"},
    {389, Plain, "prompt question title: Yes to All Files"},
    {390, Plain, "prompt question title: No to All Files"},
    {391, Plain, "prompt question title: Cancel"},
    {392, Plain, "prompt question title: Abort"},
    {393, Plain, "prompt button: Yes to All Files"},
    {394, Plain, "prompt button: No to All Files"},
    {400, Plain, "button: Yes"},
    {401, Plain, "button: No"},
    {402, Plain, "button: OK"},
    {403, Plain, "button: Cancel"},
    {404, Plain, "button: Abort"},
    {405, Plain, "button: Retry"},
    {406, Plain, "button: Ignore"},
    {408, Plain, "prompt button: No to All"},
    {409, Plain, "prompt button: Yes to All"},
    {410, Plain, "folder editor: Help (hidden)"},
    {411, Plain, "box title: warning"},
    {412, Plain, "box title: error"},
    {413, Plain, "box title: information"},
    {414, Plain, "box title: question"},
    {430, Plain, "filter: no include mask"},
    {431, "%d", "filter: trailing backslash (position)"},
    {432, "%d", "filter: escaped tilde inside a mask (position)"},
    {433, "%d", "filter: bad escape (position)"},
    {434, "%d", "filter: tilde inside a mask (position)"},
    {435, "%d", "filter: unclosed bracket (position)"},
    {436, "%s%d", "filter: bad exclusion mask (mask, position)"},
    {437, "%s%d", "filter: bad include mask (mask, position)"},
    {450, Plain, "folders: no include folder"},
    {451, "%s%d", "folders: bad exclusion entry (entry, position)"},
    {452, "%d", "folders: unclosed bracket (position)"},
    {1000, Plain, "expression error without a text of its own"},
    {1004, Plain, "expression: too many groups"},
    {1005, Plain, "expression: group not closed"},
    {1006, Plain, "expression: unmatched )"},
    {1008, Plain, "expression: repeat of something that may be empty"},
    {1009, Plain, "expression: nested quantifier"},
    {1010, Plain, "expression: bad hex digit"},
    {1011, Plain, "expression: reversed set range"},
    {1012, Plain, "expression: trailing backslash in a set"},
    {1013, Plain, "expression: short hex escape"},
    {1015, Plain, "expression: set not closed"},
    {1017, Plain, "expression: quantifier without operand"},
    {1018, Plain, "expression: trailing backslash"},
    {1020, Plain, "expression: brace number too long"},
    {1021, Plain, "expression: minimum above maximum"},
    {1022, Plain, "expression: comment not closed"},
    {1024, Plain, "expression: bad modifiers"},
    {1026, Plain, "expression: repeat of an uncountable node"},
    {1027, Plain, "expression: unknown node"},
    {1028, Plain, "expression: missing end node"},
    {1029, Plain, "expression: nothing to compile"},
    {1030, Plain, "expression: damaged program"},
    {1031, Plain, "expression: no input"},
    {1032, Plain, "expression: bad start position"},
    {1033, Plain, "expression: no previous match"},
    {1037, Plain, "expression: modifier index"},
    {1038, Plain, "expression: loops nested too deep"},
    {1039, Plain, "expression: loop node outside a loop"},
    {1040, Plain, "expression: bad separator pair"},
    {1041, Plain, "expression: run too deep for the stack budget"},
    {1042, Plain, "expression: run aborted"},
    {2000, Plain, "tip window caption"},
    {2001, Plain, "tip window: Help"},
    {2002, Plain, "tip window: Next Tip"},
    {2003, Plain, "tip window: Web Site"},
    {2004, Plain, "tip window: Close"},
    {2005, Plain, "tip window: do not show at start"},
    {2006, Plain, "tip window: heading"},
    {2007, Plain, "tip"},
    {2008, Plain, "tip"},
    {2009, Plain, "tip"},
    {2010, Plain, "tip"},
    {2011, Plain, "tip"},
    {2012, Plain, "tip"},
    {2013, Plain, "tip"},
    {2014, Plain, "tip"},
    {2015, Plain, "tip"},
    {2016, Plain, "tip"},
    {2017, Plain, "tip"},
    {2018, Plain, "tip"},
    {2019, Plain, "tip"},
    {2020, Plain, "tip"},
    {2021, Plain, "tip"},
    {2022, Plain, "tip"},
    {2023, Plain, "tip"},
    {2024, Plain, "tip"},
    {25000, Plain, "archive password dialog caption"},
    {25001, "%s%s", "archive password prompt (member, archive)"},
    {25002, "%s%s%s", "archive volume missing (volume id, archive, volume name)"},
    {25003, "%s", "archive header corrupt (archive)"},
    {25004, "%s%s%s%s", "archive error (file, archive, volume id, reason text)"},
    {25005, "%s", "archive searched inside, left alone by a replace (archive)"},
    {25006, "%s%s", "a file or folder not searched (path, reason)"},
    {25007, "%d", "count of files and folders not searched"},
    {25008, Plain, "reason: changed while searched"},
    {25009, Plain, "reason: could not be read"},
    {25011, Plain, "reason: not a regular file"},
    {25012, "%d", "more files not searched than listed"},
    {25020, "%s", "the desktop refused to open a file, folder or address"},
    {25029, Plain, "colour box: pick a colour of ones own"},
    {25030, Plain, "colour box: a named colour"},
    {25031, Plain, "colour box: a named colour"},
    {25032, Plain, "colour box: a named colour"},
    {25033, Plain, "colour box: a named colour"},
    {25034, Plain, "colour box: a named colour"},
    {25035, Plain, "colour box: a named colour"},
    {25036, Plain, "colour box: a named colour"},
    {25037, Plain, "colour box: a named colour"},
    {25038, Plain, "colour box: a named colour"},
    {25039, Plain, "colour box: a named colour"},
    {25040, Plain, "colour box: a named colour"},
    {25041, Plain, "colour box: a named colour"},
    {25042, Plain, "colour box: a named colour"},
    {25043, Plain, "colour box: a named colour"},
    {25044, Plain, "colour box: a named colour"},
    {25045, Plain, "colour box: a named colour"},
    {25046, Plain, "colour box: a named colour"},
    {25047, Plain, "colour box: a named colour"},
    {25048, Plain, "colour box: a named colour"},
    {25049, Plain, "colour box: a named colour"},
    {25050, Plain, "colour box: a named colour"},
    {25051, Plain, "colour box: a named colour"},
    {25052, Plain, "colour box: a named colour"},
    {25053, Plain, "colour box: a named colour"},
    {25054, Plain, "colour box: a named colour"},
    {25055, Plain, "colour box: a named colour"},
    {25056, Plain, "colour box: a named colour"},
    {25057, Plain, "colour box: a named colour"},
    {25058, Plain, "colour box: a named colour"},
    {25070, Plain, "reason: a replace found the file changed since it was searched"},
    {25071, "%s", "a replaced file another program wrote to meanwhile (the copy kept)"},
    {25072, "%s", "the same, when its writes could not be kept (reason)"},
    {25073, "%s",
     "reason: a replace left a link alone that leads outside the searched folders (target)"},
    {25080, "%d", "reason: the matches would pass the match memory limit (MB)"},
    {25090, Plain, "member reason: encrypted, no password given"},
    {25091, Plain, "member reason: no password given opens it"},
    {25092, "%s", "member reason: damaged or refused (the reader's words)"},
    {25093, "%d", "member reason: larger than the bound (MB)"},
    {25094, "%s", "member reason: no room in the temporary folder (folder)"},
    {25095, Plain, "member reason: the temporary copy could not be written"},
    {25096, "%s", "member reason: no temporary file (the system's message)"},
    {25097, Plain, "member reason: the archive changed since it was listed"},
    {25098, Plain, "member reason: not extracted, no further reason known"},
    {25099, Plain, "archive reason: listing ended by a password request answered with nothing"},
    {25100, Plain, "font dialog of the text editor: apply"},
    {25101, Plain, "folder editor: tree shows the whole file system"},
    {25102, Plain, "folder editor: tree shows the home folder"},
    {25103, Plain, "filter editor: a row without a name"},
    {25104, "%s", "filter editor: name used twice (name)"},
    {25105, "%s", "filter editor: name the settings or the filter box cannot hold (name)"},
    {25106, "%s", "filter editor: masks holding a closing parenthesis (name)"},
    {25242, Plain, "archive of no accepted kind"},
    {25500, Plain, "template editor: add a row"},
    {25501, Plain, "template editor: delete the row"},
    {25502, "%s", "template name that cannot be a settings key (name)"},
    {25503, "%s", "template name used twice (name)"},
    {25504, Plain, "advanced options: search workers label"},
    {25505, Plain, "advanced options: search workers hint"},
    {25506, "%.0n%.0n", "search workers outside their limits (minimum, maximum)"},
    {25507, "%.0n%.0n", "size bound outside its limits (minimum, maximum KB)"},
    {25508, Plain, "advanced options: log viewer browse button"},
    {25509, Plain, "log viewer file dialog: file type filter"},
    {25510, Plain, "tip of the day: previous tip"},
    {25511, Plain, "splash: link to the web site"},
    {25512, Plain, "about box caption"},
    {25513, "%s%s", "about box: version (version, build)"},
    {25514, "%s", "about box: resource library version"},
    {25515, "%s", "about box: licences (Qt version)"},
    {25516, "%s", "properties caption (file name)"},
    {25517, Plain, "properties: member row"},
    {25518, Plain, "properties: name row"},
    {25519, Plain, "properties: folder row"},
    {25520, Plain, "properties: kind row"},
    {25521, Plain, "properties: link target row"},
    {25522, Plain, "properties: size row"},
    {25523, "%.0n", "properties: size (bytes)"},
    {25524, Plain, "properties: modified row"},
    {25525, Plain, "properties: last read row"},
    {25526, Plain, "properties: attributes row"},
    {25527, Plain, "properties: permissions row"},
    {25528, Plain, "properties: owner row"},
    {25529, Plain, "properties: kind file"},
    {25530, Plain, "properties: kind folder"},
    {25531, Plain, "properties: kind link"},
    {25532, Plain, "properties: kind other"},
    {25533, "%s", "properties of a file that is gone (path)"},
    {25534, "%s", "a log viewer program that could not be started (program)"},
    {25540, Plain, "advanced options: replace through links that lead outside the folders"},
    {25620, "%s%s", "replaced, but its backup is not in the backup list (backup, reason)"},
    {25621, "%s", "a file that is a folder now (path)"},
    {25622, "%d", "reason: a file of no size that goes on past the limit (megabytes)"},
};

// The file as the language-file reader sees it, plus what only the raw bytes show.
struct LanguageFile {
    // Kept because splitting into lines drops what the layout test needs: the line ends, the end
    // of the last line and the exact encoding.
    std::string bytes;
    // Section name, then key, then the undecoded value. A repeated key overwrites the earlier
    // value here, so repeats can be seen only in stringKeys.
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::vector<std::string> stringKeys;  // keys of [String] in file order, duplicates kept
};

std::string Trim(std::string_view text) {
    // Only spaces and tabs count as blank. A carriage return does not, so ReadLanguageFile removes
    // it from the line before trimming.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // The view is turned into a string of its own, so the result does not depend on the caller's
    // buffer. Text made only of blanks ends up empty.
    return std::string(text);
}

// Values are trimmed and lose one pair of enclosing double quotes, as the reader does.
std::string ValueOf(std::string_view raw) {
    // Trimming comes first so that the quotes stand at the very ends. Blanks inside the quotes are
    // then kept: a value written as "  a " with its quotes keeps two spaces before the a and one
    // after it.
    std::string value = Trim(raw);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    // Only the outer pair goes, so a value in doubled quotes keeps the inner pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// KW_SOURCE_DIR must be a string literal supplied by the build, because the path is formed by
// joining adjacent literals at compile time.
const char* const LanguageFilePath = KW_SOURCE_DIR "/lang/langeng.ini";

// Reads the whole file, then walks it line by line while remembering the current section. It
// reports no errors itself: a file that cannot be opened gives empty bytes and no sections. The
// layout test checks for that, and any test that calls sections.at("String") then stops with
// std::out_of_range.
LanguageFile ReadLanguageFile(const char* path = LanguageFilePath) {
    LanguageFile file;
    // Binary mode keeps each CR and LF as stored. In text mode Windows would turn CRLF into LF and
    // the line end checks would have nothing to find.
    std::ifstream in(path, std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Keys that come before the first heading are filed under this empty name.
    std::string section;
    size_t start = 0;
    while (start < file.bytes.size()) {
        size_t end = file.bytes.find('\n', start);
        // A last line without a line feed runs to the end of the file. The start then becomes size
        // + 1, which ends the loop.
        if (end == std::string::npos) end = file.bytes.size();
        std::string line = file.bytes.substr(start, end - start);
        start = end + 1;
        // Lines were cut at the LF, so the CR of a CRLF pair is still attached and would otherwise
        // become part of the value or hide the closing bracket of a heading.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty()) continue;
        // The two brackets are different characters, so passing this test means at least two
        // characters and the substr below cannot go out of range.
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            section = trimmed.substr(1, trimmed.size() - 2);
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them: 0001=a=b gives
        // the key 0001 and the value a=b.
        const size_t equals = line.find('=');
        // A line with neither a heading nor an equals sign is dropped without a word. A remark
        // that does contain an equals sign is read as a key, and under [String] it then fails the
        // digits check.
        if (equals == std::string::npos) continue;
        const std::string key = Trim(std::string_view(line).substr(0, equals));
        file.sections[section][key] = ValueOf(std::string_view(line).substr(equals + 1));
        // Every key line is recorded, even when the map already held the key, so that the
        // ascending order test can see repeats and misplaced lines.
        if (section == "String") file.stringKeys.push_back(key);
    }
    return file;
}

const LanguageFile& File() {
    // The file is read on the first call and shared by the tests after that. It is const, so no
    // test can change what another one sees, and the tests can run in any order.
    static const LanguageFile file = ReadLanguageFile();
    return file;
}

std::string KeyOf(int number) {
    // Sixteen bytes are enough for any 32-bit int: the longest has ten digits and a sign, plus the
    // closing zero.
    char key[16];
    // The precision pads to at least four digits and never cuts: 8 becomes 0008, 2008 stays 2008
    // and 25242 keeps its five digits.
    std::snprintf(key, sizeof key, "%.4d", number);
    return key;
}

// The text as LangText returns it: decoded when it holds a backslash.
std::string TextOf(int number) {
    // A file without a [String] section makes at() throw here, which fails the calling test
    // instead of treating every text as empty.
    const auto& strings = File().sections.at("String");
    const auto found = strings.find(KeyOf(number));
    // A missing number reads as an empty text, which would pass the check of a Plain row.
    // HoldsExactlyTheRegisteredNumbers is the test that reports the gap.
    if (found == strings.end()) return {};
    const std::string& value = found->second;
    // A bad escape throws out of this function and ends the calling test.
    // EveryTextIsWrittenAndDecodes does its own decoding inside a try, so that it can name each
    // such text.
    return value.find('\\') == std::string::npos ? value : DecodeEscapes(value, false);
}

// The placeholders of a format in order ("%%" is a literal percent sign, "%[one|other]"
// a word form that takes no value); anything else after a percent sign is returned as
// "?" so that it cannot pass unnoticed.
std::string PlaceholdersOf(std::string_view format) {
    // Collects the conversions with nothing between them, in the form used by the register: "%s of
    // %d files" gives "%s%d", and a text without percent signs gives an empty string.
    std::string found;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // While i stays on the percent sign, j looks ahead. Only a recognised form moves i forward
        // to the last character of that form.
        size_t j = i + 1;
        // Both signs are skipped together. Otherwise the second one would start a placeholder of
        // its own, and "%%d" would be taken for an integer.
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        // The whole bracket is skipped, so nothing inside a word form is counted: "%d hit%[|s]"
        // gives just "%d". Without a closing bracket the form is not recognised and ends up as a
        // question mark below.
        if (j < format.size() && format[j] == '[' && format.find(']', j) != format.npos) {
            i = format.find(']', j);
            continue;
        }
        // Only a precision may stand between the percent sign and the letter. In "%.0n" j passes
        // the point and the zero and stops at the n. A width or a flag, as in "%4d", is not
        // skipped and gives a question mark.
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        }
        if (j < format.size() &&
            std::string_view("sdn").find(format[j]) != std::string_view::npos) {
            // The precision is part of what is recorded, so "%.0n" and "%n" count as different
            // placeholders.
            found += format.substr(i, j - i + 1);
            i = j;
        } else {
            // Here i does not move, so the scan goes on right after the percent sign. "50% off"
            // gives "?", and so does a percent sign at the very end, where j is already past the
            // text.
            found += '?';
        }
    }
    // The register has no row with a question mark, so one unknown form is enough to make the
    // comparison fail.
    return found;
}

// Steps from character to character: the lead byte tells how long the sequence is, and every
// further byte must be a continuation byte. Empty input counts as valid, so the layout test rules
// out an empty file first.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Each shift leaves just the marker bits of the lead byte: 110 is 6, 1110 is 14 and 11110
        // is 30. For example 0xC3 >> 5 is 6, so two bytes are expected. A continuation byte in the
        // lead position matches none of them and gets 0.
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        // A length of 0 has to leave here, since i would never advance with it. The second half
        // stops a sequence cut off by the end of the text before the inner loop could read past
        // it.
        if (length == 0 || i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

TEST(LanguageFileEnglish, KeepsTheIniLayoutOfALanguageFile) {
    const LanguageFile& file = File();
    // An ASSERT, because the checks below mean nothing for an empty file: the byte loop would not
    // run at all and the encoding check would pass.
    ASSERT_FALSE(file.bytes.empty()) << "lang/langeng.ini is missing or empty";
    EXPECT_TRUE(IsValidUtf8(file.bytes));

    // The two checks together allow CR and LF only as a pair. The program of the test sees the
    // bytes here and not the split lines, since the line reader above accepts a bare LF as well.
    for (size_t i = 0; i < file.bytes.size(); ++i) {
        const bool lf = file.bytes[i] == '\n';
        const bool cr = file.bytes[i] == '\r';
        if (lf) {
            // The test for i > 0 covers a file that begins with a line feed, which has no byte
            // before it. ASSERT stops at the first bad line end, so a file saved with the wrong
            // ones gives one message and not one for each line.
            ASSERT_TRUE(i > 0 && file.bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (cr) {
            ASSERT_TRUE(i + 1 < file.bytes.size() && file.bytes[i + 1] == '\n')
                << "bare CR at byte " << i;
        }
    }
    // The line reader accepts a last line that just stops, so this can only be seen in the raw
    // bytes.
    EXPECT_TRUE(file.bytes.ends_with("\r\n")) << "the last line has no line end";

    // The section has to be known to exist before at() is used on it, because at() throws for a
    // missing one.
    ASSERT_TRUE(file.sections.contains("Language"));
    EXPECT_EQ(file.sections.at("Language").at("Name"), "English");
    ASSERT_TRUE(file.sections.contains("String"));
}

TEST(LanguageFileEnglish, KeysAreFourDigitNumbersInAscendingOrder) {
    // One below the lowest number, so that key 0000 passes the strictly ascending check as the
    // first key.
    int previous = -1;
    // Goes through the keys in file order. The section map would not do, because it sorts its keys
    // and holds each one once.
    for (const std::string& key : File().stringKeys) {
        const bool digits = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
        // Must stop the test before std::stoi, which throws on a key without leading digits and
        // would quietly read 12x as 12.
        ASSERT_TRUE(digits) << "key " << key;
        const int number = std::stoi(key);
        // Turning the number back into a key catches the wrong padding on either side: 8 and 00008
        // both come back as 0008 and fail, while 25242 comes back unchanged.
        EXPECT_EQ(key, KeyOf(number)) << "a key the %.4d lookup never asks for";
        // Greater, not greater or equal, so a repeated key is caught as well as a misplaced one.
        EXPECT_GT(number, previous) << "key " << key << " is out of order or repeated";
        previous = number;
    }
}

TEST(LanguageFileEnglish, HoldsExactlyTheRegisteredNumbers) {
    // Holds the numbers in the padded form of the file, so that both can be compared as strings.
    std::set<std::string> registered;
    for (const RegisterRow& row : Register) {
        // insert reports false when the key was already there, which is how a number registered
        // twice shows up.
        EXPECT_TRUE(registered.insert(KeyOf(row.number)).second)
            << "register lists " << row.number << " twice";
    }
    const auto& strings = File().sections.at("String");
    // The comparison runs both ways. This loop finds texts the program asks for but would get
    // empty, and the next one finds texts in the file that no row accounts for.
    for (const std::string& key : registered)
        EXPECT_TRUE(strings.contains(key)) << "missing " << key;
    for (const auto& [key, value] : strings)
        EXPECT_TRUE(registered.contains(key)) << "unregistered " << key;
}

TEST(LanguageFileEnglish, EveryTextIsWrittenAndDecodes) {
    const auto& strings = File().sections.at("String");
    // Key 0000 has to be present and empty. With at(), a file that lacks it fails as well, by an
    // exception.
    EXPECT_EQ(strings.at("0000"), "") << "text 0 is the caption of controls that need none";
    for (const auto& [key, value] : strings) {
        SCOPED_TRACE("text " + key + ": " + value);
        // Leaves before the check for empty values, because this is the one text that must have
        // none.
        if (key == "0000") continue;
        EXPECT_FALSE(value.empty());
        // The size is in bytes of the raw value, before decoding. An escape counts with all its
        // characters, and a letter outside ASCII counts as two or more.
        EXPECT_LE(value.size(), 2047u) << "the reader cuts longer values";
        if (value.find('\\') == std::string::npos) continue;
        try {
            const std::string decoded = DecodeEscapes(value, false);
            // An escape typed by mistake can decode without an error: a folder written as \temp
            // becomes a tab followed by "emp". No shown text needs a tab or a carriage return, so
            // finding one points to such a slip. Line feeds are allowed, as text 221 uses them.
            EXPECT_EQ(decoded.find_first_of("\t\r"), std::string::npos)
                << "a tab or carriage return in a shown text is an escape typed by mistake";
        } catch (const Exception& error) {
            // The error becomes a failure of this one text and the loop goes on, so a single run
            // lists every text that does not decode.
            ADD_FAILURE() << "does not decode: " << error.what();
        }
    }
}

TEST(LanguageFileEnglish, PlaceholdersMatchWhatTheCallerPasses) {
    for (const RegisterRow& row : Register) {
        // The text is checked after decoding, since that is the form the program hands to the
        // formatter or shows.
        const std::string text = TextOf(row.number);
        SCOPED_TRACE("text " + std::to_string(row.number) + " (" + row.role + "): " + text);
        // This compares pointers, not strings. Row 287 holds an empty string, which is not null,
        // and so goes to the other branch.
        if (row.placeholders == Plain) {
            // Even a doubled percent sign is refused here: with no formatting step to reduce it,
            // the user would see both.
            EXPECT_EQ(text.find('%'), std::string::npos)
                << "shown unformatted, so % stays as it is";
        } else {
            // Comparing the joined string checks count, kind and order at once. For row 192,
            // "%d%d%s", a text that names the path first gives "%s%d%d" and fails, although it has
            // the right three placeholders.
            EXPECT_EQ(PlaceholdersOf(text), row.placeholders);
        }
    }
}

// The program's own INI reader must see the same values as the reader above.
TEST(LanguageFileEnglish, TheProfileReaderReadsTheSameTexts) {
    // Opens the same file through the class the program uses, so a difference between the two
    // readers in trimming or quotes shows up as a differing value.
    const TIniFile ini(LanguageFilePath);
    EXPECT_EQ(ini.ReadString("Language", "Name", ""), "English");
    const auto& strings = File().sections.at("String");
    for (const RegisterRow& row : Register) {
        const std::string key = KeyOf(row.number);
        // The default is a text that no entry holds. An empty default would make a missing key
        // look the same as text 0000, which is present but empty. Both sides are compared
        // undecoded.
        EXPECT_EQ(ini.ReadString("String", key, "<missing>"), strings.at(key)) << "text " << key;
    }
}

// Formatting with values of the kinds the callers pass leaves no placeholder behind
// and puts every value in.
TEST(LanguageFileEnglish, FormattingFillsEveryPlaceholder) {
    for (const RegisterRow& row : Register) {
        // Plain texts are never given to the formatter. Row 287 is not skipped: it runs with no
        // values and must still come out without a percent sign.
        if (row.placeholders == Plain) continue;
        std::vector<FormatArg> values;
        // Keeps the inserted strings in the order of their placeholders for the search at the end
        // of the loop.
        std::vector<std::string> texts;
        const std::string placeholders = row.placeholders;
        for (size_t i = 0; i < placeholders.size(); ++i) {
            if (placeholders[i] != '%') continue;
            // Looks from the percent sign for the letter that ends the placeholder, passing over a
            // precision: in "%.0n" the search starts at 0 and stops at 3. Every percent sign in a
            // register row must therefore be followed by s, d or n, or the index would be out of
            // range.
            const char kind = placeholders[placeholders.find_first_of("sdn", i)];
            if (kind == 's') {
                // The running number makes each value different: a row with "%s%s" gets <value 0>
                // and <value 1>. A text that put one in twice and lost the other would be noticed.
                texts.push_back("<value " + std::to_string(texts.size()) + ">");
                values.emplace_back(texts.back());
            } else {
                // Both d and n take an integer. The number is not looked for in the result,
                // because %.0n may print it with a thousands separator.
                values.emplace_back(int64_t{4321});
            }
        }
        const std::string text = TextOf(row.number);
        const std::string formatted = FormatText(text, values);
        SCOPED_TRACE("text " + std::to_string(row.number) + ": " + formatted);
        // Any percent sign left counts as a placeholder that was not filled. It follows that a
        // text with a literal percent sign cannot be used as a format without changing this check.
        EXPECT_EQ(formatted.find('%'), std::string::npos);
        // This shows only that each value is there. Their order is covered by
        // PlaceholdersMatchWhatTheCallerPasses.
        for (const std::string& value : texts) EXPECT_NE(formatted.find(value), std::string::npos);
    }
}

// Texts decoded from escapes show the characters the user must type.
TEST(LanguageFileEnglish, EscapedExamplesDecodeToWhatTheUserTypes) {
    // The C++ literal stands for a single backslash and a t, which is what the user should read.
    // The file has to hold two backslashes, since one alone would decode to a real tab.
    EXPECT_NE(TextOf(90).find("\\t stands for a tab"), std::string::npos) << TextOf(90);
    // Four backslashes in the literal are two on the screen, and each of those takes two in the
    // file.
    EXPECT_NE(TextOf(2007).find("\\\\ for a backslash"), std::string::npos) << TextOf(2007);
    // Here the line feeds must be real ones after decoding, leaving a blank line behind the first
    // sentence of the report.
    EXPECT_NE(TextOf(221).find("finished.\n\n"), std::string::npos) << TextOf(221);
    // rfind with position 0 can match only at the start, so this is a test for a prefix. Leading
    // blanks of an unquoted value are trimmed by the reader, so the indentation survives only if
    // the file puts the value in quotes or writes the blanks as escapes.
    EXPECT_EQ(TextOf(177).rfind("    %s", 0), 0u) << "the option lines of the log are indented";
}

TEST(LanguageFileEnglish, DurationPatternHoldsOnlyTimeFields) {
    const std::string pattern = TextOf(229);
    // In this pattern n stands for minutes, as in hh:nn:ss. A duration is a TDateTime counted from
    // day zero, so a day, month or year letter would print that first date instead of a length of
    // time.
    EXPECT_EQ(pattern.find_first_not_of("hnsz:. "), std::string::npos)
        << "a date field would print the epoch in a duration: " << pattern;
    // 3600 + 120 + 3 is 3723 seconds, divided by 86400 because a TDateTime counts days. The three
    // fields have different values, so a pattern that swaps or repeats one cannot pass.
    const TDateTime oneHourTwoMinutesThreeSeconds = (3600 + 2 * 60 + 3) / 86400.0;
    EXPECT_EQ(FormatDateTime(pattern, oneHourTwoMinutesThreeSeconds), "01:02:03") << pattern;
}

// The letter after "&" that a caption offers as its keyboard accelerator, or 0.
char AcceleratorOf(const std::string& caption) {
    // The bound leaves out the last character, so an ampersand at the end offers no key. Writing
    // it as i + 1 also keeps an empty caption from wrapping below zero.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // A doubled ampersand shows as a single one and offers no key. Both are skipped, so "A &&
        // &B" gives B.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // Upper case makes &s and &S the same key, as they are on the keyboard. The cast keeps a
        // negative char away from std::toupper, which is undefined for it.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// Captions shown side by side: two of them with one accelerator make that key
// ambiguous.
struct CaptionGroup {
    // Printed in a failure, to say in which window or menu the two captions meet.
    const char* name;
    // A number may stand in several groups: text 38 is in both the File menu and the list pop-up
    // menu. Each group is checked by itself, so two captions that never appear together may share
    // a key.
    std::vector<int> numbers;
};

TEST(LanguageFileEnglish, AcceleratorsAreUniqueWhereCaptionsMeet) {
    // The groups are kept by hand. A caption added to a window or menu is checked for clashes only
    // once its number is added to the matching group here.
    const CaptionGroup groups[] = {
        {"main window: menu bar, input labels and option check boxes",
         {35, 41, 36, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20}},
        {"File menu", {38, 37, 25, 130, 60, 39, 62, 29}},
        {"Action menu", {59, 12, 13, 40, 46, 14}},
        {"Replace submenu", {52, 53, 54, 50}},
        {"Restore submenu", {45, 47}},
        {"Help menu", {31, 30, 42, 44, 23}},
        {"list pop-up menu", {38, 25, 130, 49, 50, 53, 54, 45, 47, 39}},
        {"replace prompt", {400, 401, 409, 408, 393, 394, 403, 404}},
        {"message boxes", {400, 401, 402, 403, 405, 406}},
        {"message box asking to abort, retry or ignore", {404, 405, 406}},
        {"character table", {26, 76, 27}},
        {"folder editor", {301, 302, 303, 304, 308, 402, 403, 410}},
        {"tip of the day", {2001, 2002, 2003, 2004, 2005}},
    };
    for (const CaptionGroup& group : groups) {
        // Maps each key to the first caption that claimed it. It is new for every group, so keys
        // do not carry over from one window to the next.
        std::map<char, int> owner;
        for (const int number : group.numbers) {
            const char key = AcceleratorOf(TextOf(number));
            // Captions without an accelerator are left out, or the second one in a group would
            // clash with the first over the value 0.
            if (key == 0) continue;
            // emplace leaves an existing entry alone, so on a clash at still points to the earlier
            // caption and the message can name both texts.
            const auto [at, fresh] = owner.emplace(key, number);
            EXPECT_TRUE(fresh) << group.name << ": texts " << at->second << " and " << number
                               << " both use &" << key;
        }
    }
}

// The German file is a complete translation: the same numbers, each with the same
// placeholders in the same order, every text written and decodable, and the same
// layout rules.
TEST(LanguageFileGerman, TranslatesEveryTextWithTheSamePlaceholders) {
    // Read directly and not through File(), which holds only the English file and serves below as
    // the one to compare with.
    const LanguageFile german = ReadLanguageFile(KW_SOURCE_DIR "/lang/langdeu.ini");
    EXPECT_EQ(german.sections.at("Language").at("Name"), "Deutsch");
    // Comparing the whole lists covers missing, extra, repeated and misplaced numbers in one step.
    // The rules for key form and order, which are tested on the English file, then hold for this
    // one too.
    EXPECT_EQ(german.stringKeys, File().stringKeys) << "the numbers differ or are out of order";
    const auto& english = File().sections.at("String");
    for (const auto& [key, value] : german.sections.at("String")) {
        SCOPED_TRACE("text " + key + ": " + value);
        // Uses find and not at(), so that a number unknown to the English file does not end the
        // test with an exception and the other texts are still checked.
        const auto found = english.find(key);
        if (found == english.end()) continue;  // reported above
        // Both values are taken undecoded. Word forms are skipped by PlaceholdersOf, so a
        // translation may use them where the English text has none. A stray percent sign gives a
        // question mark and differs from an English text without one.
        EXPECT_EQ(PlaceholdersOf(value), PlaceholdersOf(found->second));
        // Comparing two truth values states both rules at once: text 0000 must be empty, and every
        // other text must not be.
        EXPECT_EQ(value.empty(), key == "0000");
        if (value.find('\\') == std::string::npos) continue;
        try {
            const std::string decoded = DecodeEscapes(value, false);
            // The same guard as for the English texts: a tab or carriage return here comes from a
            // backslash that was not doubled.
            EXPECT_EQ(decoded.find_first_of("\t\r"), std::string::npos);
        } catch (const Exception& error) {
            ADD_FAILURE() << "does not decode: " << error.what();
        }
    }
    // Looks at neighbouring bytes in pairs. With i + 1 in the condition, an empty file gives no
    // rounds instead of wrapping below zero.
    for (size_t i = 0; i + 1 < german.bytes.size(); ++i) {
        if (german.bytes[i + 1] == '\n') {
            ASSERT_EQ(german.bytes[i], '\r') << "a line without CRLF";
        }
    }
}

}  // namespace
}  // namespace kw
