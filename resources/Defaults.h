// The default expression templates and viewer colour palettes that the library writes
// into a settings file on request.
// Thread safety: any thread; each write is one atomic replacement of the file.
#pragma once

#include <string>

namespace kw::res {

// Both throw what the settings file's writer throws; the exports swallow it.
void WriteDefaultTemplates(const std::string& settingsPath);
void WriteDefaultPalettes(const std::string& settingsPath);

}  // namespace kw::res
