// Where the running program lies: its settings, language files and help sit beside it.
// Thread safety: any thread.
#pragma once

#include <string>

namespace kw {

// The folder of the running executable with a trailing "/". Throws kw::Exception when
// the system cannot tell.
std::string ExecutableFolder();

}  // namespace kw
