// Parsing a replacement template into literal pieces and group references, and
// assembling a replacement from them.

#include "engine/replace/ReplaceTemplate.h"

#include <algorithm>

#include "escape/Escapes.h"

namespace kw {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct TParsed {
    std::string Decoded;
    std::vector<TSubExprRef> Refs;
};

// Finds the references in the typed text, where an escaped backslash can still be
// told from one that starts a reference, and decodes the literal runs between them.
// The decoded text keeps each reference's two bytes in place.
TParsed ParseTemplate(std::string_view text) {
    TParsed parsed;
    size_t runStart = 0;
    auto flushRun = [&](size_t end) {
        parsed.Decoded += DecodeEscapes(text.substr(runStart, end - runStart), false);
    };
    for (size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '\\' || p + 1 >= text.size()) continue;
        if (!IsDigit(text[p + 1])) {
            ++p;  // an escape pair: its second byte starts nothing
            continue;
        }
        flushRun(p);
        parsed.Refs.push_back({static_cast<int32_t>(parsed.Decoded.size()), text[p + 1] - '0'});
        parsed.Decoded.append(text.substr(p, 2));
        runStart = p + 2;
        ++p;
    }
    flushRun(text.size());
    return parsed;
}

}  // namespace

void TMapSubExpr::SetTemplate(const std::string& text) {
    if (text == source_) return;
    // Decoding the whole text first reports an error with its position in the typed
    // text; the runs decoded afterwards are then known to be valid.
    DecodeEscapes(text, true);
    TParsed parsed = ParseTemplate(text);
    SetText(parsed.Decoded);
    refs_ = std::move(parsed.Refs);
    source_ = text;
}

TSubExprRef TMapSubExpr::GetRef(int k) const {
    if (k < 0 || k >= RefCount()) throw EMapSubExpr();
    return refs_[static_cast<size_t>(k)];
}

void TMapSubExpr::SetRef(int k, int32_t offset, int32_t group) {
    if (k < 0 || k >= RefCount()) throw EMapSubExpr();
    refs_[static_cast<size_t>(k)] = {offset, group};
}

std::string TMapSubExpr::Segment(int k) const {
    if (k < 0 || k > RefCount()) throw EMapSubExpr();
    // Clamped to the text, so a reference moved by SetRef cannot read outside it.
    const int64_t size = Size();
    int64_t from = k == 0 ? 0 : static_cast<int64_t>(refs_[static_cast<size_t>(k - 1)].Offset) + 2;
    int64_t to = k == RefCount() ? size : refs_[static_cast<size_t>(k)].Offset;
    from = std::clamp<int64_t>(from, 0, size);
    to = std::clamp<int64_t>(to, from, size);
    return std::string(View().substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

std::string TMapSubExpr::GroupText(std::string_view matchText, int64_t start, int64_t length) {
    if (start < 0 || length <= 0 || static_cast<size_t>(start) >= matchText.size()) return {};
    return std::string(matchText.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

std::string TMapSubExpr::Assemble(std::string_view matchText, TSubMatchSpan groups) const {
    std::string out = Segment(0);
    for (int k = 0; k < RefCount(); ++k) {
        const int group = refs_[static_cast<size_t>(k)].Group;
        if (group == 0) {
            out += matchText;
        } else if (group <= static_cast<int>(groups.size())) {
            const TSubMatchRec& sub = groups[static_cast<size_t>(group - 1)];
            out += GroupText(matchText, sub.Start, sub.Length);
        }
        out += Segment(k + 1);
    }
    return out;
}

}  // namespace kw
