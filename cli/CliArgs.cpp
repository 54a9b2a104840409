// Reading kwcli's command line. Short flags may be bundled (-cwr); `--` ends the
// options, so a FIND that starts with '-' can still be given.

#include "cli/CliArgs.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "foundation/OptionsRecord.h"

namespace kw {

namespace {

constexpr std::string_view KindNames[] = {"zip", "rar", "ace"};  // bit i is kind i

// Only A to Z change, by their fixed distance to a to z, so the result doesn't depend on the
// locale and bytes of UTF-8 characters pass through as they are.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lengths must agree first: the loop indexes b by a's size, and a mere prefix such as "zi"
// must not count as "zip".
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// The kinds are assigned, so a second -z replaces the first one's kinds: "-z zip -z rar" leaves
// only the RAR bit. An unknown kind raises ECliUsage out of ParseArchiveKinds before anything in
// parsed has changed.
void SetArchiveKinds(const std::string& kinds, TCliArgs& parsed) {
    parsed.ArchiveKinds = ParseArchiveKinds(kinds);
    parsed.Flags |= ofSearchArchives | ofReportArchiveErrors;
}

// Reads plain decimal digits only: a sign, a blank or an empty value is refused. Zero doubles as
// the mark for a bad value, so "0", "" and "4x" all end in the same error. Shared by -j and
// --jobs, which is why the message names -j for both.
void SetSearchWorkers(std::string_view value, TCliArgs& parsed) {
    int workers = 0;
    for (const char c : value) {
        // The size is tested before the next digit is added, so workers stays at or below 2569 and
        // can't overflow however long the value is. With "25600" it reaches 2560 after four
        // digits, and the fifth ends the loop.
        if (c < '0' || c > '9' || workers > MaxCliSearchWorkers) {
            workers = 0;
            break;
        }
        workers = workers * 10 + (c - '0');
    }
    // The range is tested again here because the loop only looks at the digits before the last
    // one: "300" leaves it as 300 and is refused here.
    if (workers < 1 || workers > MaxCliSearchWorkers) {
        throw ECliUsage("option -j needs a number of search workers from 1 to " +
                        std::to_string(MaxCliSearchWorkers) + ", not \"" + std::string(value) +
                        "\"");
    }
    parsed.SearchWorkers = workers;
}

// Returns 0 for a letter that is no plain flag; the caller takes that as an unknown option, so a
// letter added here must map to a nonzero bit. Letters that take a value or set a field other than
// Flags are handled in ParseShortFlags before it asks here.
uint32_t ShortFlag(char letter) {
    switch (letter) {
        case 'c':
            return ofCaseSensitive;
        case 'w':
            return ofWholeWord;
        case 'e':
            return ofRegExpr;
        case 'r':
            return ofSubFolders;
        default:
            return 0;
    }
}

// "-cwr": every letter must be a flag. "-z KINDS" and "-j N" take the rest of their
// argument ("-rzzip", "-j4") or else the next one ("-rz zip", "-j 4"). "-h" stands alone. Returns
// whether the next argument was taken.
bool ParseShortFlags(std::string_view arg, const std::string* next, TCliArgs& parsed) {
    // Tested on the whole argument, so an h inside a bundle such as "-rh" is an unknown option.
    if (arg == "-h") {
        parsed.Help = true;
        return false;
    }
    // Starts behind the dash. Letters add up from left to right: "-cwr" sets ofCaseSensitive,
    // ofWholeWord and ofSubFolders.
    for (size_t i = 1; i < arg.size(); ++i) {
        const char letter = arg[i];
        if (letter == 'z') {
            // Everything behind the z is its value, so z has to come last among the bundled flags:
            // "-rzzip" gives r and the kinds "zip", while "-zr" asks for a kind "r" and is
            // refused.
            if (i + 1 < arg.size()) {
                SetArchiveKinds(std::string(arg.substr(i + 1)), parsed);
                return false;
            }
            if (next == nullptr) throw ECliUsage("option -z needs the archive kinds (zip,rar,ace)");
            // The next argument is taken whatever it looks like, even with a leading dash.
            // Returning true makes ParseCliArgs step over it; otherwise it would be read again as
            // an option or a positional argument.
            SetArchiveKinds(*next, parsed);
            return true;
        }
        if (letter == 'j') {
            if (i + 1 < arg.size()) {
                SetSearchWorkers(arg.substr(i + 1), parsed);
                return false;
            }
            if (next == nullptr) throw ECliUsage("option -j needs a number of search workers");
            SetSearchWorkers(*next, parsed);
            return true;
        }
        if (letter == '0') {
            parsed.NullAfterPath = true;
            continue;
        }
        const uint32_t flag = ShortFlag(letter);
        if (flag == 0) throw ECliUsage("unknown option -" + std::string(1, letter));
        parsed.Flags |= flag;
    }
    return false;
}

// "--password-file FILE" or "--password-file=FILE"; returns whether the next argument
// was taken.
bool ParsePasswordFile(std::string_view arg, const std::string* next, TCliArgs& parsed) {
    bool taken = false;
    // Splits at the first '=', so a file name may hold further ones: "--password-file=a=b" names
    // the file "a=b".
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        parsed.PasswordFile = std::string(arg.substr(eq + 1));
    } else if (next != nullptr) {
        parsed.PasswordFile = *next;
        taken = true;
    }
    // Catches an empty value in either form, since an empty PasswordFile elsewhere means that none
    // was given and passwords are asked on the terminal.
    if (parsed.PasswordFile.empty()) throw ECliUsage("option --password-file needs a file");
    return taken;
}

// "--replace TEXT" or "--replace=TEXT"; returns whether the next argument was taken.
bool ParseReplace(std::string_view arg, const std::string* next, TCliArgs& parsed) {
    // Kept apart from ReplaceText because an empty replacement is valid: "--replace=" deletes the
    // matches, and only this field tells that from a plain search.
    parsed.Replace = true;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        parsed.ReplaceText = std::string(arg.substr(eq + 1));
        return false;
    }
    if (next == nullptr) throw ECliUsage("option --replace needs a replacement text");
    parsed.ReplaceText = *next;
    return true;
}

// Takes the long options without a value. Names must match exactly, so abbreviations and forms
// such as "--sort=1" are unknown options.
void ParseLongOption(std::string_view arg, TCliArgs& parsed) {
    if (arg == "--backup") {
        parsed.Flags |= ofBackup;
    } else if (arg == "--read-only") {
        parsed.Flags |= ofReplaceReadOnly;
    } else if (arg == "--follow-links-out") {
        parsed.Flags |= ofFollowLinksOut;
    } else if (arg == "--matches") {
        parsed.Matches = true;
    } else if (arg == "--sort") {
        parsed.Sort = true;
    } else if (arg == "--null") {
        parsed.NullAfterPath = true;
    } else if (arg == "--help") {
        parsed.Help = true;
    } else if (arg == "--json") {
        parsed.Json = true;
    } else if (arg == "--version") {
        parsed.Version = true;
    } else {
        throw ECliUsage("unknown option " + std::string(arg));
    }
}

}  // namespace

// Walks the arguments once, with options allowed before, between and after the positional ones.
// Option values are checked as they are met; the number of positional arguments and the
// combination of options can only be judged after the loop.
TCliArgs ParseCliArgs(const std::vector<std::string>& args) {
    TCliArgs parsed;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" count as positional, and so does everything after "--".
        // The length test also comes before arg[1] is read further down.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            // Reached only when "--" isn't the value of the option before it: "--replace --" takes
            // it as the replacement text, and the options go on.
            optionsEnded = true;
        } else if (arg == "--replace" || arg.starts_with("--replace=")) {
            const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (ParseReplace(arg, next, parsed)) ++i;
        } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            if (const size_t eq = arg.find('='); eq != std::string::npos) {
                SetSearchWorkers(std::string_view(arg).substr(eq + 1), parsed);
            } else if (i + 1 < args.size()) {
                SetSearchWorkers(args[++i], parsed);
            } else {
                throw ECliUsage("option --jobs needs a number of search workers");
            }
        } else if (arg == "--password-file" || arg.starts_with("--password-file=")) {
            const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (ParsePasswordFile(arg, next, parsed)) ++i;
        } else if (arg[1] == '-') {
            // Has to stay behind the branches for long options with a value, because
            // ParseLongOption doesn't know those and would raise an error.
            ParseLongOption(arg, parsed);
        } else {
            const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (ParseShortFlags(arg, next, parsed)) ++i;
        }
    }
    // Returns before the checks below, so "kwcli --help" works without FIND and FOLDERS. A bad
    // option anywhere on the line has still raised its error in the loop.
    if (parsed.Help || parsed.Version) return parsed;
    if (parsed.Json && parsed.NullAfterPath)
        throw ECliUsage("--json and -0 cannot be combined (JSON strings hold any file name)");
    if (positional.size() < 2) throw ECliUsage("FIND and FOLDERS are required");
    if (positional.size() > 3) throw ECliUsage("too many arguments: " + positional[3]);
    parsed.Find = positional[0];
    parsed.Folders = positional[1];
    // With only two positional arguments the filter keeps its default "*".
    if (positional.size() == 3) parsed.Filter = positional[2];
    return parsed;
}

// Cuts the text at its commas and sets one bit for each part. "zip,ace" gives bit 0 and bit 2, so
// 5; a repeated kind changes nothing.
uint32_t ParseArchiveKinds(const std::string& kinds) {
    uint32_t bits = 0;
    size_t at = 0;
    while (true) {
        // Without a further comma, find gives npos, and min turns that into the end of the text,
        // which marks the last part.
        const size_t comma = std::min(kinds.find(',', at), kinds.size());
        const std::string_view kind = std::string_view(kinds).substr(at, comma - at);
        uint32_t bit = 0;
        for (size_t i = 0; i < std::size(KindNames); ++i) {
            if (SameLetters(kind, KindNames[i])) bit = 1u << i;
        }
        // An empty part matches no name, so "", "zip,,rar" and "zip," all fail here. For "zip,"
        // the last part starts exactly at the end of the text, where substr still gives an empty
        // view.
        if (bit == 0) {
            throw ECliUsage("unknown archive kind \"" + std::string(kind) +
                            "\" for -z (use zip, rar and ace, separated by commas)");
        }
        bits |= bit;
        if (comma == kinds.size()) return bits;
        at = comma + 1;
    }
}

std::string CliUsage() {
    // The adjacent literals join into one string, so each printed line needs its own \n, and a
    // doubled backslash prints as one. Options, defaults and status numbers are written out by
    // hand here and must be changed together with the code that handles them.
    return "usage: kwcli [OPTIONS] FIND FOLDERS [FILTER]\n"
           "  FIND     the text to find (escapes such as \\t, \\n, \\x41), or an expression with "
           "-e\n"
           "  FOLDERS  folders to search, separated by ';'; '~folder' excludes one\n"
           "  FILTER   file masks separated by ';'; '~mask' excludes files (default *)\n"
           "options:\n"
           "  -c         match case\n"
           "  -w         whole words only\n"
           "  -e         FIND is a regular expression\n"
           "  -r         search subfolders too\n"
           "  --matches  print every match: offset, length, first and last line (0-based),\n"
           "             and for expressions START,LENGTH of each group\n"
           "  --sort     print the files sorted by path\n"
           "  -0, --null  a NUL after each path instead of the tab, for names that hold\n"
           "             tabs or line breaks\n"
           "  --replace TEXT  replace every match in every found file, without asking\n"
           "                  (TEXT may hold escapes and, with -e, group references \\1..\\9)\n"
           "  --backup   keep the old contents of each replaced file in FILE.Bak\n"
           "  --read-only  replace in read-only files too (they stay read-only)\n"
           "  --follow-links-out  replace through links to files that the search would\n"
           "             not list itself (outside FOLDERS, in an excluded folder, or in a\n"
           "             subfolder without -r); without it such a file gets status 9\n"
           "  -z KINDS   search inside archives of these kinds too: zip,rar,ace (a member\n"
           "             prints as ARCHIVE!/MEMBER, a second member of one name as\n"
           "             ARCHIVE!/MEMBER (2); archive errors go to standard error; a member\n"
           "             that cannot be read, or is larger than Member Limit (MB, under\n"
           "             [Option] in kw.ini, default 4096), is a file not searched)\n"
           "  --password-file FILE  archive passwords to offer, one per line; without it\n"
           "             a password is asked on the terminal (not shown), and an\n"
           "             encrypted member is not searched when there is no terminal\n"
           "  -j N, --jobs N  search with N workers at once (default: one per processor);\n"
           "             the output is the same for every N\n"
           "  --json     one JSON object per line for each file, match, skipped file and\n"
           "             the summary (see kwcli(1)); names that are not UTF-8 come again\n"
           "             in base64\n"
           "  --version  print the version\n"
           "  --         end of options\n"
           "output: PATH<TAB>HITS per file with matches; with --replace PATH<TAB>HITS<TAB>STATUS,\n"
           "        STATUS  0 not replaced: an archive member or an archive searched inside,\n"
           "                  or a file not reached because the job stopped first\n"
           "                1 replaced; a warning (a backup not added to the backup list,\n"
           "                  a folder not flushed) follows on standard error and makes the\n"
           "                  exit status 2\n"
           "                4 not replaced: the job was stopped, or the write failed\n"
           "                5 read-only, skipped (see --read-only)\n"
           "                6 no backup could be made, so the file was not changed\n"
           "                9 error, or left alone: changed since it was searched, or a\n"
           "                  link that leads outside the searched folders (see\n"
           "                  --follow-links-out); the reason follows on standard error\n"
           "        a summary on standard error, after PATH: REASON for each file or folder\n"
           "        that could not be searched.\n"
           "exit status: 0 found, 1 nothing found, 2 input error or failure, or some file\n"
           "             or folder could not be searched (also when others matched).\n";
}

}  // namespace kw
