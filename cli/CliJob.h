// Runs one search job for kwcli: the global options set from the arguments alone,
// the controller on a queue port drained here until the job ends, results printed
// as they arrive, and the summary on standard error.
// Thread safety: main thread only (the thread that calls RunCliJob drains the port).
#pragma once

#include <cstdio>

#include "cli/CliArgs.h"

namespace kw {

// kwcli's exit statuses.
enum : int { ExitFound = 0, ExitNothingFound = 1, ExitFailure = 2 };

// Needs the settings started (InitSettings) for the language texts. Input errors
// are reported on `err` and start nothing. Returns an exit status.
int RunCliJob(const TCliArgs& args, std::FILE* out, std::FILE* err);

}  // namespace kw
