// kwcli's command line: `kwcli [OPTIONS] FIND FOLDERS [FILTER]` read into the job's
// texts and option flags. Only the arguments decide the job; nothing is read from
// the settings or options files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/KwException.h"

namespace kw {

// A command line kwcli cannot run: unknown or incomplete options, a wrong number of
// arguments, or an option value it cannot use.
class ECliUsage : public Exception {
  public:
    using Exception::Exception;
};

struct TCliArgs {
    std::string Find;
    std::string Folders;
    std::string Filter = "*";
    uint32_t Flags = 0;          // the option flag word of the job (ofCaseSensitive ...)
    bool Matches = false;        // print every match after its file
    bool Sort = false;           // print files sorted by path, not in result order
    bool NullAfterPath = false;  // -0: a NUL ends each path instead of the tab
    bool Help = false;
    bool Replace = false;       // --replace given: a new search that replaces each found file
    std::string ReplaceText;    // its replacement (may be empty)
    uint32_t ArchiveKinds = 0;  // -z: bit 0 ZIP, bit 1 RAR, bit 2 ACE (as Options.ArchiveKinds)
    std::string PasswordFile;   // --password-file: archive passwords, one per line
    int SearchWorkers = 0;      // -j: search workers at once; 0 for one per processor
    bool Json = false;          // --json: one JSON object per line (cli/JsonFormat.h)
    bool Version = false;       // --version: print the version and do nothing else
};

inline constexpr int MaxCliSearchWorkers = 256;  // as the window's setting allows

// `args` without the program name. Raises ECliUsage.
TCliArgs ParseCliArgs(const std::vector<std::string>& args);

// "zip,rar,ace" (any of them, any case, in any order) as archive kind bits; -z's value.
// Raises ECliUsage for an empty or unknown kind.
uint32_t ParseArchiveKinds(const std::string& kinds);

// The usage text, ending with a line break.
std::string CliUsage();

}  // namespace kw
