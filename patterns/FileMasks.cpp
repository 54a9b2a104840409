// The mask compiler and matcher, and the filter-line and folder-list parsers
// that split what the user typed into include and exclusion entries.

#include "patterns/FileMasks.h"

#include <algorithm>
#include <array>

#include "escape/EscapeDecoder.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"

namespace kw {

namespace {

// Only ASCII letters have a case here: bytes 128..255 belong to UTF-8 sequences.
unsigned char Upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
    return out;
}

// Characters no file or folder name holds; a set never matches them.
constexpr std::string_view kRemovedFromSets = "\"*/:<>?\\|";

}  // namespace

// Walks the mask once, writing elements to `out`, or only counting them when
// `out` is null (the first of the compiler's two passes).
class TMask::Scanner {
  public:
    Scanner(std::string_view mask, TMaskElement* out) : mask_(mask), out_(out) {}

    size_t Run() {
        size_t i = 0;
        while (i < mask_.size()) {
            const auto c = static_cast<unsigned char>(mask_[i]);
            if (c == '*') {
                skip_ = true;
            } else if (c == '?') {
                if (!skip_) Write(Element(TMaskKind::Any), i);  // `*?` is the same as `*`
            } else if (c == '[') {
                i = ScanSet(i);
            } else {
                Write(Element(TMaskKind::Literal, Upper(c)), i);
            }
            ++i;
        }
        Write(Element(TMaskKind::End), mask_.size());
        return count_;
    }

  private:
    static TMaskElement Element(TMaskKind kind, unsigned char literal = 0) {
        TMaskElement element;
        element.Kind = kind;
        element.Literal = literal;
        return element;
    }

    // `at` is the 0-based index of the byte the scanner stands on.
    void Write(TMaskElement element, size_t at) {
        element.Skip = skip_;
        if (skip_ && ++stars_ > MaxStarElements) throw EMaskException(static_cast<int>(at) + 1);
        if (out_) out_[count_] = element;
        ++count_;
        skip_ = false;
    }

    [[noreturn]] void EndedTooEarly() const {
        throw EMaskException(static_cast<int>(mask_.size()) + 1);
    }

    // Scans the set opened at `open`; returns the index of its closing `]`.
    size_t ScanSet(size_t open) {
        TMaskElement element = Element(TMaskKind::Set);
        size_t i = open + 1;
        if (i < mask_.size() && mask_[i] == '^') {
            element.Negate = true;
            ++i;
        }
        const size_t first = i;
        int last = -1;  // the last member added, for a following range
        for (;; ++i) {
            if (i >= mask_.size()) EndedTooEarly();
            const auto c = static_cast<unsigned char>(mask_[i]);
            if (c == ']') break;
            if (c == '-' && last >= 0) {
                if (++i >= mask_.size()) EndedTooEarly();
                // The range's end may be any byte, `]` included; a reversed range adds nothing.
                const int high = Upper(static_cast<unsigned char>(mask_[i]));
                for (int b = last; b <= high; ++b) element.Set.set(static_cast<size_t>(b));
                continue;
            }
            last = Upper(c);
            element.Set.set(static_cast<size_t>(last));
        }
        if (i == first && !element.Negate) return i;  // `[]` makes no element
        if (i == first) {
            element.Negate = false;  // `[^]` is a literal `^`
            element.Set.set('^');
        } else {
            for (char c : kRemovedFromSets) element.Set.reset(static_cast<unsigned char>(c));
        }
        Write(element, i);
        return i;
    }

    std::string_view mask_;
    TMaskElement* out_;
    size_t count_ = 0;
    int stars_ = 0;
    bool skip_ = false;
};

TMask::TMask(std::string_view mask) {
    const size_t count = Scanner(mask, nullptr).Run();
    elements_.resize(count);
    Scanner(mask, elements_.data()).Run();
}

bool TMask::Accepts(const TMaskElement& element, unsigned char c) {
    switch (element.Kind) {
        case TMaskKind::Literal:
            return Upper(c) == element.Literal;
        case TMaskKind::Set:
            return element.Set.test(Upper(c)) != element.Negate;
        case TMaskKind::Any:
            return true;
        case TMaskKind::End:
            return false;
    }
    return false;
}

bool TMask::MatchesAt(const TMaskElement& element, std::string_view name, size_t pos) {
    if (element.Kind == TMaskKind::End) return pos == name.size();
    return pos < name.size() && Accepts(element, static_cast<unsigned char>(name[pos]));
}

// Every element but End stands for exactly one byte. For such masks it is enough
// to retry from the newest `*` only: the text between two stars, placed at the
// leftmost position where it fits, leaves the most room for the rest, so moving
// an earlier star on can never help. That keeps a match linear in (name length x
// mask length) rather than exponential in the number of stars.
bool TMask::MatchName(std::string_view name) const {
    size_t pos = 0;
    size_t element = 0;
    bool canRetry = false;
    size_t retryPos = 0;
    size_t retryElement = 0;
    for (;;) {
        bool failed = false;
        for (; element < elements_.size(); ++element, ++pos) {
            const TMaskElement& e = elements_[element];
            if (e.Skip) {
                while (pos < name.size() && !Accepts(e, static_cast<unsigned char>(name[pos]))) {
                    ++pos;
                }
                // Nowhere left to start this element: no earlier star can fix that.
                canRetry = pos < name.size();
                retryPos = pos + 1;
                retryElement = element;
            }
            if (!MatchesAt(e, name, pos)) {
                failed = true;
                break;
            }
        }
        if (!failed) return true;
        if (!canRetry) return false;
        pos = retryPos;
        element = retryElement;
        canRetry = false;
    }
}

bool MatchMaskText(std::string_view name, std::string_view mask) {
    return TMask(mask).MatchName(name);
}

namespace {

struct ListEntry {
    std::string Text;
    bool Exclude = false;
};

// What differs between the two list grammars.
struct ListRules {
    bool FolderList;          // `\` mostly ordinary, `~` inside an entry ordinary
    int UnterminatedSetText;  // language text for an exclusion `[` without `]`
};

[[noreturn]] void RaiseFilterError(int textNumber, int position) {
    throw EFilterException(LangTextFmt(textNumber, {static_cast<int64_t>(position)}), position);
}

// Splits one list into entries. `offset` is added to every 0-based index to give
// the 1-based position in the text the user typed.
class ListSplitter {
  public:
    ListSplitter(std::string_view text, int offset, ListRules rules)
        : text_(text), offset_(offset), rules_(rules) {}

    std::vector<ListEntry> Run() {
        size_t i = 0;
        while (i < text_.size()) i = Step(i);
        Finish();
        return std::move(entries_);
    }

  private:
    int PositionOf(size_t i) const { return offset_ + static_cast<int>(i) + 1; }

    void Finish() {
        if (!current_.empty()) entries_.push_back({std::move(current_), marked_});
        current_.clear();
        marked_ = false;
    }

    // Handles the character at i; returns the index of the next one.
    size_t Step(size_t i) {
        const char c = text_[i];
        const bool first = current_.empty();
        if (c == ' ' && first) return i + 1;  // leading blanks of an entry are skipped
        if (c == ';') {
            Finish();
        } else if (c == '~' && first && !marked_) {
            marked_ = true;
        } else if (c == '~' && !rules_.FolderList) {
            RaiseFilterError(434, PositionOf(i));
        } else if (c == '\\') {
            return rules_.FolderList ? FolderBackslash(i) : FilterBackslash(i);
        } else if (c == '[' && marked_) {
            return CopySet(i);
        } else {
            current_ += c;
        }
        return i + 1;
    }

    size_t FilterBackslash(size_t i) {
        if (i + 1 >= text_.size()) RaiseFilterError(431, PositionOf(i));
        const char next = text_[i + 1];
        if (next == '~' && !current_.empty()) RaiseFilterError(432, PositionOf(i));
        if (next != ';' && next != '~') RaiseFilterError(433, PositionOf(i));
        current_ += next;
        return i + 2;
    }

    // In a folder list a backslash is an ordinary character except in `\;` and
    // in `\~` at the start of an entry.
    size_t FolderBackslash(size_t i) {
        const char next = i + 1 < text_.size() ? text_[i + 1] : '\0';
        if (next == ';' || (next == '~' && current_.empty())) {
            current_ += next;
            return i + 2;
        }
        current_ += '\\';
        return i + 1;
    }

    // Inside the brackets of an exclusion mask nothing is special.
    size_t CopySet(size_t open) {
        const size_t close = text_.find(']', open + 1);
        if (close == std::string_view::npos) {
            RaiseFilterError(rules_.UnterminatedSetText, PositionOf(text_.size()));
        }
        current_.append(text_.substr(open, close - open + 1));
        return close + 1;
    }

    std::string_view text_;
    int offset_;
    ListRules rules_;
    std::vector<ListEntry> entries_;
    std::string current_;
    bool marked_ = false;
};

// The part of a filter line that holds the masks, and the 0-based index at which
// it starts: the text in the first parentheses, or the whole line.
std::pair<std::string_view, int> MaskTextOf(std::string_view line) {
    const size_t open = line.find('(');
    const size_t close = line.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return {line, 0};
    const int offset = static_cast<int>(open) + 1;
    if (close < open) return {std::string_view(), offset};
    return {line.substr(open + 1, close - open - 1), offset};
}

void SortEntries(std::vector<ListEntry>&& entries, std::vector<std::string>& include,
                 std::vector<std::string>& exclude) {
    for (auto& entry : entries) {
        (entry.Exclude ? exclude : include).push_back(std::move(entry.Text));
    }
}

std::string WithTrailingSeparator(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

// POSIX form of the folder grammar: an entry is absolute when it starts with the
// separator; any other entry means that folder at any depth.
std::string PrefixedExclusion(const std::string& entry) {
    return entry.starts_with('/') ? entry : "*/" + entry;
}

// Removes the include folders that the exclusion mask covers; true if any.
bool PruneCovered(const std::string& prefixed, const std::string& maskText,
                  std::vector<std::string>& include) {
    const TMask mask(maskText);
    const bool plain = prefixed.find_first_of("[*?") == std::string::npos;
    bool removed = false;
    for (size_t i = include.size(); i-- > 0;) {
        const std::string folder = UpperText(WithTrailingSeparator(include[i]));
        if (mask.MatchName(folder) || (plain && folder.starts_with(maskText))) {
            include.erase(include.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

// Where in `line` the byte at `position` (1-based) of `entry` lies, when the entry
// stands in the line as it is but for case (no escapes in it); else 0.
int ListPositionOf(std::string_view line, const std::string& entry, int position) {
    const size_t at = UpperText(std::string(line)).find(UpperText(entry));
    return at == std::string::npos ? 0 : static_cast<int>(at) + position;
}

void CheckMasks(std::string_view line, const std::vector<std::string>& masks, int invalidText) {
    for (const auto& mask : masks) {
        try {
            MatchMaskText("aaa", mask);
        } catch (const EMaskException& e) {
            throw EFilterException(
                LangTextFmt(invalidText, {mask, static_cast<int64_t>(e.Position)}), e.Position,
                ListPositionOf(line, mask, e.Position));
        }
    }
}

}  // namespace

void ParseFileMaskList(std::string_view line, std::vector<std::string>& include,
                       std::vector<std::string>& exclude) {
    const auto [text, offset] = MaskTextOf(line);
    std::vector<std::string> includes;
    std::vector<std::string> excludes;
    SortEntries(ListSplitter(text, offset, {.FolderList = false, .UnterminatedSetText = 435}).Run(),
                includes, excludes);
    if (includes.empty()) throw Exception(LangText(TextNoIncludeMask));
    // A mask that cannot be compiled would match nothing, silently: both kinds are
    // compiled once here, so it is refused with its position instead.
    CheckMasks(line, includes, TextMaskIncludeInvalid);
    CheckMasks(line, excludes, TextMaskExcludeInvalid);
    // Only a line that parsed completely replaces the caller's lists.
    include = std::move(includes);
    exclude = std::move(excludes);
}

bool ParseFolderList(std::string_view text, std::vector<std::string>& include,
                     std::vector<std::string>& exclude, bool prune, bool store) {
    std::vector<std::string> includes;
    std::vector<std::string> excludes;
    SortEntries(ListSplitter(text, 0, {.FolderList = true, .UnterminatedSetText = 452}).Run(),
                includes, excludes);
    bool removed = false;
    for (auto& entry : excludes) {
        const std::string prefixed = PrefixedExclusion(entry);
        const std::string compiled = WithTrailingSeparator(prefixed);
        try {
            if (prune) {
                removed |= PruneCovered(prefixed, UpperText(compiled), includes);
            } else {
                MatchMaskText("a", UpperText(compiled));
            }
        } catch (const EMaskException& e) {
            // The position counts in the text that was compiled, so show that text.
            throw EFilterException(
                LangTextFmt(TextFolderExcludeInvalid, {compiled, static_cast<int64_t>(e.Position)}),
                e.Position,
                ListPositionOf(
                    text, entry,
                    std::max(1, e.Position - static_cast<int>(prefixed.size() - entry.size()))));
        }
        if (store) entry = prefixed;
    }
    include = std::move(includes);
    exclude = std::move(excludes);
    return removed;
}

std::string EncodeListEntry(std::string_view entry) {
    std::string out;
    out.reserve(entry.size());
    for (size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == ';' || (entry[i] == '~' && i == 0)) out += '\\';
        out += entry[i];
    }
    return out;
}

}  // namespace kw
