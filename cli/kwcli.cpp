// kwcli: the command-line front end. Runs one search job over the engine and prints
// its results; see CliArgs.h for the command line and CliOutput.h for the output.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliJob.h"
#include "foundation/OptionsRecord.h"
#include "foundation/Settings.h"

#ifndef KW_VERSION
#define KW_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    using namespace kw;
    try {
        const TCliArgs args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
        if (args.Help) {
            std::fputs(CliUsage().c_str(), stdout);
            return ExitFound;
        }
        if (args.Version) {
            std::fputs("kwcli (Seekwright) " KW_VERSION "\n", stdout);
            return ExitFound;
        }
        if (HasFlag(args.Flags, ofWholeWord) && HasFlag(args.Flags, ofRegExpr)) {
            // The whole-word rule belongs to plain text; an expression says it with \b.
            std::fputs("kwcli: -w has no effect with -e (use \\b in the expression)\n", stderr);
        }
        // The language file words the messages and the result log is written, both
        // where kw keeps them (foundation/SettingsPlaces.h), and kw.ini's limits hold;
        // the options file, histories and filters are not read: the arguments are the
        // whole job.
        InitSettings();
        const int status = RunCliJob(args, stdout, stderr);
        DoneSettings();
        return status;
    } catch (const ECliUsage& error) {
        std::fprintf(stderr, "kwcli: %s\n(kwcli --help shows the usage)\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kwcli: %s\n", error.what());
    }
    return ExitFailure;
}
