// kwcli --json: one JSON object per line, each with a "type":
//   {"type":"file","path":P,"hits":N}  (+ "archive","member" for an archive member,
//                                      + "status", "error" when the job replaced)
//   {"type":"match","path":P,"offset":O,"length":L,"start_line":A,"end_line":B}
//                                      (+ "groups":[[START,LENGTH] or null, ...] for
//                                      expressions with groups; offsets in bytes, lines
//                                      0-based, as in the text output)
//   {"type":"skipped","path":P,"reason":R}
//   {"type":"summary","hits":N,"files":N,"searched":N,"replaced":N,"skipped":N,
//    "elapsed_seconds":S,"aborted":false}  (+ "error" when the job ended on its own)
// A name that is not valid UTF-8 shows with U+FFFD in its place and comes again, byte
// for byte, in a "<field>_base64" member ("path_base64", "archive_base64" ...).
// Thread safety: main thread only, as the printer that uses it.
#pragma once

#include <memory>

#include "cli/CliOutput.h"

namespace kw {

// groupCount: the job's capture groups (0 for plain text: no "groups" member).
std::unique_ptr<TResultFormat> MakeJsonFormat(int groupCount);

}  // namespace kw
