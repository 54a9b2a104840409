// String tables of the resource library: entity and character names by number, and
// the library's version.
// Thread safety: constant data, any thread.
#pragma once

namespace kw::res {

constexpr int LibraryVersionText = 1;    // the library's version, "0.1.0"
constexpr int UnusedText = 1000;         // "(Unused)": a character without a name
constexpr int EntityBase = 1000;         // + code: HTML entity name
constexpr int CharacterNameBase = 2000;  // + code: character name or format

// The text of string `id`, or null when the library has none.
const char* FindString(int id);

}  // namespace kw::res
