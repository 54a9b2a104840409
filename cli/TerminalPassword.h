// Asking an archive password on the controlling terminal, without echo, for kwcli
// runs without a password file. Main thread only (the question comes through the
// port's Synchronize).
#pragma once

#include <optional>
#include <string>

namespace kw {

// Shows `prompt` on the terminal and reads one line with echo off. Empty when kwcli's
// standard input is not a terminal (a script, a pipe, a service): the question is
// then refused.
std::string AskPasswordOnTerminal(const std::string& prompt);

}  // namespace kw
