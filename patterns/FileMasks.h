// Wildcard masks for file and folder names (`*`, `?`, `[set]`), and the two list
// grammars that feed them: the file filter line and the folder list.
// Thread safety: a TMask is read-only once built, so any number of threads may
// call MatchName on one object. The free functions keep no state; the list parsers
// read language texts for their errors (see LangText for which threads may do so).
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KwException.h"

namespace kw {

// A mask that does not compile. The message is empty: each caller words it
// itself. Position is the 1-based index in the mask text where the compiler
// stopped (one past the end when the mask ended too early).
class EMaskException : public Exception {
  public:
    explicit EMaskException(int position) : Exception(std::string()), Position(position) {}
    int Position;
};

// A compiled mask, matched against whole names; ASCII letters compare without
// case, every other byte as it is. Names and masks are UTF-8 and handled as
// bytes: `?` and a set stand for one byte.
class TMask {
  public:
    // At most this many elements may follow a `*`; the matcher's limit.
    static constexpr int MaxStarElements = 30;

    // Raises EMaskException for a bad mask.
    explicit TMask(std::string_view mask);

    bool MatchName(std::string_view name) const;

  private:
    // With UTF-8 there are no lead bytes, so there is no double-byte literal:
    // the bytes of a multi-byte character are literals of their own.
    enum class TMaskKind : uint8_t { Literal, Any, Set, End };

    struct TMaskElement {
        bool Skip = false;  // preceded by `*`: any run of name bytes may come first
        TMaskKind Kind = TMaskKind::End;
        unsigned char Literal = 0;  // upper-cased
        bool Negate = false;
        std::bitset<256> Set;  // upper-cased members
    };

    class Scanner;

    static bool Accepts(const TMaskElement& element, unsigned char c);
    static bool MatchesAt(const TMaskElement& element, std::string_view name, size_t pos);

    std::vector<TMaskElement> elements_;  // always ends with one End element
};

// Builds a mask and matches the name once. Also used with a throw-away name just
// to check that a mask compiles (raises EMaskException when not).
bool MatchMaskText(std::string_view name, std::string_view mask);

// Splits a file filter line ("Text (*.txt; *.htm;~*.bak)" or "*.cpp;~moc_*") into
// include and exclusion masks (both cleared first). Raises Exception with language
// text 430 when no include mask is left, and EFilterException (texts 431 to 436)
// with the 1-based position in the line for a syntax error or an exclusion mask
// that does not compile.
void ParseFileMaskList(std::string_view line, std::vector<std::string>& include,
                       std::vector<std::string>& exclude);

// Splits a folder list ("/data/a;/data/b;~temp") into include folders and
// exclusion entries (both cleared first). A relative exclusion entry stands for
// that folder at any depth: it is compiled, and with `store` also kept, as
// "*/" + entry. With `prune` every include folder that an exclusion entry covers
// is removed, and the result says whether any was. Raises EFilterException with
// language text 452 for an unterminated `[` and 451 for an entry that does not
// compile.
bool ParseFolderList(std::string_view text, std::vector<std::string>& include,
                     std::vector<std::string>& exclude, bool prune, bool store);

// Escapes one folder entry so that it reads back as itself from a folder list:
// every `;` as `\;`, a leading `~` as `\~`.
std::string EncodeListEntry(std::string_view entry);

}  // namespace kw
