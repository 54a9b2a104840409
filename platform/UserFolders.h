// The current user's own places: the environment, the home folder, whether a file may
// be written, and making a folder only its owner can read.
// Thread safety: any thread (the environment is read, never changed).
#pragma once

#include <string>

namespace kw {

// The value of environment variable `name`; empty when it is unset.
std::string EnvironmentValue(const char* name);

// $HOME, or the home folder of the user's account when HOME is unset or empty; empty
// when neither tells. No trailing separator is added.
std::string HomeFolder();

// Whether the current user may write the existing file `path`; false when it is missing.
bool FileIsWritable(const std::string& path);

// Creates `folder` with its missing parents; the folders it creates are private to the
// owner (mode 0700). Returns whether the folder exists afterwards.
bool CreatePrivateFolder(const std::string& folder);

}  // namespace kw
