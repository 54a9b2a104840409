// A replacement template: the replacement text with its escapes decoded, split at
// its group references (a backslash and a digit; \0 is the whole match) into
// literal pieces, from which the replace worker assembles each replacement.
// Thread safety: parsed on the main thread; read-only while a replace runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MappedText.h"
#include "engine/search/MatchList.h"
#include "platform/KwException.h"

namespace kw {

class EMapSubExpr : public Exception {
  public:
    EMapSubExpr() : Exception("The Index is Out of Bounds") {}
};

// A reference: where its backslash sits in the decoded text, and its group 0..9.
struct TSubExprRef {
    int32_t Offset = 0;
    int32_t Group = 0;
    friend bool operator==(const TSubExprRef&, const TSubExprRef&) = default;
};

class TMapSubExpr : public TMapString {
  public:
    // Parses `text` unless it is the text already parsed. Escapes are decoded;
    // an escaped backslash before a digit (\\1) stays a literal backslash and
    // digit. Raises EEscapeError (with the 1-based position in `text`) and then
    // leaves the previous template in place.
    void SetTemplate(const std::string& text);
    const std::string& Source() const { return source_; }  // as typed

    int RefCount() const { return static_cast<int>(refs_.size()); }
    const std::vector<TSubExprRef>& Refs() const { return refs_; }
    TSubExprRef GetRef(int k) const;  // raises EMapSubExpr outside 0..RefCount()-1
    void SetRef(int k, int32_t offset, int32_t group);  // likewise

    // The literal piece before reference k, for 0 <= k <= RefCount(); piece
    // RefCount() is the tail (the whole text when there is no reference).
    // Raises EMapSubExpr for any other k.
    std::string Segment(int k) const;

    // `length` bytes of matchText from `start`; empty for an unset group (start -1),
    // cut to what matchText holds.
    static std::string GroupText(std::string_view matchText, int64_t start, int64_t length);

    // The replacement for one match: the pieces with the texts of the groups the
    // references name between them. A group beyond `groups`, or one that took no
    // part in the match, adds nothing.
    std::string Assemble(std::string_view matchText, TSubMatchSpan groups) const;

  private:
    std::string source_;
    std::vector<TSubExprRef> refs_;
};

}  // namespace kw
