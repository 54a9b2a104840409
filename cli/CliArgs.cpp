// Reading kwcli's command line. Short flags may be bundled (-cwr); `--` ends the
// options, so a FIND that starts with '-' can still be given.

#include "CliArgs.h"

#include <string_view>

#include "uTypeDef.h"

namespace kw {

namespace {

// Options of later job kinds; they are refused until their part of the engine exists.
constexpr std::string_view NotYetValued[] = {"-z", "--password-file"};

[[noreturn]] void RaiseNotAvailable(std::string_view option) {
    throw ECliUsage("option " + std::string(option) +
                    " is not available yet in this version of kwcli");
}

bool Contains(const auto& list, std::string_view option) {
    for (std::string_view item : list) {
        if (item == option) return true;
    }
    return false;
}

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

// "-cwr": every letter must be a flag. "-z" and "-h" stand alone.
void ParseShortFlags(std::string_view arg, TCliArgs& parsed) {
    if (arg == "-h") {
        parsed.Help = true;
        return;
    }
    for (char letter : arg.substr(1)) {
        const uint32_t flag = ShortFlag(letter);
        if (letter == 'z') RaiseNotAvailable("-z");
        if (flag == 0) throw ECliUsage("unknown option -" + std::string(1, letter));
        parsed.Flags |= flag;
    }
}

// "--replace TEXT" or "--replace=TEXT"; returns whether the next argument was taken.
bool ParseReplace(std::string_view arg, const std::string* next, TCliArgs& parsed) {
    parsed.Replace = true;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        parsed.ReplaceText = std::string(arg.substr(eq + 1));
        return false;
    }
    if (next == nullptr) throw ECliUsage("option --replace needs a replacement text");
    parsed.ReplaceText = *next;
    return true;
}

void ParseLongOption(std::string_view arg, TCliArgs& parsed) {
    const std::string_view name = arg.substr(0, arg.find('='));
    if (arg == "--backup") {
        parsed.Flags |= ofBackup;
    } else if (arg == "--read-only") {
        parsed.Flags |= ofReplaceReadOnly;
    } else if (arg == "--matches") {
        parsed.Matches = true;
    } else if (arg == "--sort") {
        parsed.Sort = true;
    } else if (arg == "--help") {
        parsed.Help = true;
    } else if (Contains(NotYetValued, name)) {
        RaiseNotAvailable(name);
    } else {
        throw ECliUsage("unknown option " + std::string(arg));
    }
}

}  // namespace

TCliArgs ParseCliArgs(const std::vector<std::string>& args) {
    TCliArgs parsed;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--replace" || arg.starts_with("--replace=")) {
            const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (ParseReplace(arg, next, parsed)) ++i;
        } else if (arg[1] == '-') {
            ParseLongOption(arg, parsed);
        } else {
            ParseShortFlags(arg, parsed);
        }
    }
    if (parsed.Help) return parsed;
    if (positional.size() < 2) throw ECliUsage("FIND and FOLDERS are required");
    if (positional.size() > 3) throw ECliUsage("too many arguments: " + positional[3]);
    parsed.Find = positional[0];
    parsed.Folders = positional[1];
    if (positional.size() == 3) parsed.Filter = positional[2];
    return parsed;
}

std::string CliUsage() {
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
           "  --replace TEXT  replace every match in every found file, without asking\n"
           "                  (TEXT may hold escapes and, with -e, group references \\1..\\9)\n"
           "  --backup   keep the old contents of each replaced file in FILE.Bak\n"
           "  --read-only  replace in read-only files too (they stay read-only)\n"
           "  --         end of options\n"
           "output: PATH<TAB>HITS per file with matches (with --replace PATH<TAB>HITS<TAB>STATUS,\n"
           "        STATUS 1 replaced, 4 not replaced, 5 read-only, 6 no backup, 9 error);\n"
           "        a summary on standard error.\n"
           "exit status: 0 found, 1 nothing found, 2 input error or failure.\n";
}

}  // namespace kw
