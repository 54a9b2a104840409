// TRegExpr's interface: the expression and its modifiers, compiling on demand, storing
// the input and starting runs, group positions, errors worded with language texts, and
// the group lister used to count an expression's groups.

#include "patterns/RegExpr.h"

#include <algorithm>
#include <cstring>

#include "patterns/RegExprAutomaton.h"

#include "foundation/LangText.h"
#include "foundation/TextIds.h"

namespace kw {

using namespace regexpr;

namespace {

// Index 1 to 6 maps to slot index - 1, in the order i r s g m x, so index 4 reaches rmG.
constexpr unsigned ModifierByIndexBits[] = {rmI, rmR, rmS, rmG, rmM, rmX};

constexpr char DefaultSpaceChars[] = " \t\n\r\f";
constexpr char DefaultWordChars[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";

unsigned ModifierBit(char letter) {
    // Setting bit 0x20 folds upper case onto lower case ('I' 0x49 becomes 'i' 0x69). The result 0
    // tells the caller that the letter is no modifier.
    switch (letter | 0x20) {
        case 'i':
            return rmI;
        case 'r':
            return rmR;
        case 's':
            return rmS;
        case 'g':
            return rmG;
        case 'm':
            return rmM;
        case 'x':
            return rmX;
        default:
            return 0;
    }
}

// ASCII letters only: on a UTF-8 system bytes 128..255 are parts of characters.
uint8_t InvertCase(uint8_t b) {
    if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
    if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 32);
    return b;
}

ByteSet SetOf(std::string_view bytes) {
    ByteSet set;
    for (char c : bytes) set.Add(static_cast<uint8_t>(c));
    return set;
}

// The masks keep each number inside its own half, so a large position cannot spill into the
// length. Position 3 with length 4 packs to 4 * 65536 + 3 = 262147.
int32_t PackGroupValue(size_t position, size_t length) {
    return static_cast<int32_t>((static_cast<uint32_t>(length) & 0xFFFF) << 16 |
                                (static_cast<uint32_t>(position) & 0xFFFF));
}

}  // namespace

TRegExpr::TRegExpr() : modifiers_(rmR | rmS | rmG), lineSeparators_("\r\n") {
    separatorSet_ = SetOf(lineSeparators_);
    for (int b = 0; b < 256; ++b) tables_.invertCase[b] = InvertCase(static_cast<uint8_t>(b));
    tables_.space = SetOf(DefaultSpaceChars);
    tables_.word = SetOf(DefaultWordChars);
}

// Defined here because the header only forward-declares Automaton, and unique_ptr needs the
// complete type to delete it.
TRegExpr::~TRegExpr() = default;

// The code is stored before the throw, so LastError still reports it after the exception was
// caught. A code without a language text gets the general expression error text.
void TRegExpr::RaiseError(int code, int compilePos) {
    lastError_ = code;
    std::string message = LangText(code);
    if (message.empty()) message = LangText(TextExpressionError);
    throw ERegExpr(message, code, compilePos);
}

// Folds the automaton's figures into stats_ before it is destroyed: the peak as a maximum, the two
// counters as sums.
void TRegExpr::DiscardProgram() {
    if (automaton_) {
        stats_.PeakCacheBytes = std::max(stats_.PeakCacheBytes, automaton_->PeakMemory());
        stats_.CacheClears += automaton_->Clears();
        stats_.LiteralHits += automaton_->LiteralHits();
    }
    automaton_.reset();
    automatonTried_ = false;
    program_.reset();
}

void TRegExpr::SetAutomatonMemory(size_t bytes) {
    automatonMemory_ = bytes;
    if (automaton_) automaton_->SetMemoryLimit(bytes);
}

// Adds the live automaton's figures to a copy. Adding them to stats_ would count them twice once
// DiscardProgram folds them in.
TRegExprAutomatonStats TRegExpr::AutomatonStats() const {
    TRegExprAutomatonStats stats = stats_;
    stats.Supported = automaton_ != nullptr;
    if (automaton_) {
        stats.PeakCacheBytes = std::max(stats.PeakCacheBytes, automaton_->PeakMemory());
        stats.CacheClears += automaton_->Clears();
        stats.LiteralHits += automaton_->LiteralHits();
    }
    return stats;
}

void TRegExpr::SetExpressionText(std::string_view text) {
    expression_.assign(text);
    hasExpression_ = !text.empty();
    DiscardProgram();
}

void TRegExpr::CompileExpression() {
    // The old program goes first, so a failed compile leaves none behind and IsCompiled is false.
    DiscardProgram();
    if (!hasExpression_) RaiseError(reeNoExpression);
    compiling_ = true;
    errorPosition_ = 0;
    try {
        program_ =
            std::make_unique<const Program>(CompileProgram(expression_, modifiers_, tables_));
    } catch (const CompileError& e) {
        compiling_ = false;
        RaiseError(e.code, e.position);
    }
    compiling_ = false;
}

// Does not discard the program: ExecFrom compares the modifiers it was compiled with and
// recompiles only if they differ by then.
void TRegExpr::SetModifierByIndex(int index, bool on) {
    if (index < 1 || index > 6) RaiseError(reeBadModifierIndex);
    const unsigned bit = ModifierByIndexBits[index - 1];
    modifiers_ = on ? modifiers_ | bit : modifiers_ & ~bit;
}

bool TRegExpr::ModifierByIndex(int index) const {
    if (index < 1 || index > 6) return false;
    return (modifiers_ & ModifierByIndexBits[index - 1]) != 0;
}

// Works on a copy, so a bad letter leaves the caller's bits alone. A '-' holds for all letters
// after it: "i-x" applied to rmX (32) gives 33, then 1. Empty text succeeds and changes nothing.
bool TRegExpr::ParseModifierLetters(std::string_view letters, unsigned& modifiers) {
    unsigned result = modifiers;
    bool on = true;
    for (char c : letters) {
        if (c == '-') {
            on = false;
            continue;
        }
        const unsigned bit = ModifierBit(c);
        if (bit == 0) return false;
        result = on ? result | bit : result & ~bit;
    }
    modifiers = result;
    return true;
}

void TRegExpr::SetPairedSeparator(std::string_view pair) {
    if (pair.empty()) {
        if (hasPair_) DiscardProgram();
        hasPair_ = false;
        return;
    }
    // Checked before any member changes, so a refused pair leaves the previous one in force.
    if (pair.size() != 2 || pair[0] == pair[1]) RaiseError(reeBadPairedSeparator);
    const auto first = static_cast<uint8_t>(pair[0]);
    const auto second = static_cast<uint8_t>(pair[1]);
    // Compares with the old bytes, so it must come before they are overwritten. Setting the same
    // pair again keeps the compiled program.
    if (!hasPair_ || first != pairFirst_ || second != pairSecond_) DiscardProgram();
    hasPair_ = true;
    pairFirst_ = first;
    pairSecond_ = second;
}

// One pass with a stack of open parentheses. An entry is added at its '(' and filled at its ')',
// which keeps the list in opening order. For "a(b(c))d" entry 1 is "b(c)" at position 2 with
// length 6, entry 2 is "c" at position 4 with length 3. After an error the list lacks entry 0 and
// may hold unfilled entries.
int TRegExpr::ListGroups(std::string_view e, std::vector<TRegExprGroup>& list, bool comments) {
    struct OpenGroup {
        size_t entry;
        size_t at;
    };
    list.clear();
    std::vector<OpenGroup> open;
    size_t i = 0;
    while (i < e.size()) {
        const char c = e[i];
        if (c == '\\') {
            // Skips the escaped byte too, so `\(` opens no group. A trailing backslash moves past
            // the end and ends the loop.
            i += 2;
        } else if (c == '[') {
            // A ']' first in the set (after '^' too, as the compiler reads it) is a member.
            size_t j = i + 1;
            if (j < e.size() && e[j] == '^') ++j;
            if (j < e.size() && e[j] == ']') ++j;
            while (j < e.size() && e[j] != ']') j += e[j] == '\\' ? 2 : 1;
            // The position is at least 1, so its complement is at most -2 and cannot be mistaken
            // for the -1 of the other errors.
            if (j >= e.size()) return ~static_cast<int>(i + 1);
            i = j + 1;
        } else if (c == '(' && i + 1 < e.size() && e[i + 1] == '?') {
            const size_t close = e.find(')', i + 2);
            if (close == std::string_view::npos) return -1;
            unsigned mods = comments ? unsigned{rmX} : 0u;
            // Only the x bit matters here, because it decides whether '#' starts a comment. Text
            // that is no modifier list, as in "(?#note)", leaves the setting as it was.
            if (ParseModifierLetters(e.substr(i + 2, close - i - 2), mods)) {
                comments = (mods & rmX) != 0;
            }
            i = close + 1;
        } else if (c == '(') {
            open.push_back({list.size(), i});
            list.emplace_back();
            ++i;
        } else if (c == ')') {
            if (open.empty()) return static_cast<int>(i + 1);
            const OpenGroup g = open.back();
            open.pop_back();
            list[g.entry].Text = std::string(e.substr(g.at + 1, i - g.at - 1));
            list[g.entry].Value = PackGroupValue(g.at + 1, i - g.at + 1);
            ++i;
        } else if (c == '#' && comments) {
            while (i < e.size() && e[i] != '\r' && e[i] != '\n') ++i;
            while (i < e.size() && (e[i] == '\r' || e[i] == '\n')) ++i;
        } else {
            ++i;
        }
    }
    if (!open.empty()) return -1;
    // Inserted last, because it shifts every index that the open stack refers to.
    list.insert(list.begin(), TRegExprGroup{std::string(e), PackGroupValue(1, e.size())});
    return 0;
}

// --- Running ----------------------------------------------------------------------

void TRegExpr::StoreInput(std::string_view text) {
    // An empty view may have no data at all, which memchr must not be given.
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
    const size_t length =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
    // assign copies straight into the kept room; resize would first clear what it adds.
    if (run_.input.capacity() < length + 1) {
        run_.input.clear();  // nothing old to carry over into the new room
        run_.input.reserve(length + 1);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    run_.input.assign(bytes, bytes + length);
    run_.input.push_back(0);
    if (automaton_) automaton_->NewText();
    // Taken only after the input is complete, since growing the vector could move its bytes.
    run_.text = run_.input.data();
    run_.textLength = length;
    run_.hasInput = true;
    run_.ClearGroups();
}

bool TRegExpr::ExecText(const char* text, size_t length) {
    if (text == nullptr) return ExecTextBytes({});
    // The text must end with a 0 byte when the length is given as 0.
    if (length == 0) length = std::strlen(text);
    return ExecTextBytes(std::string_view(text, length));
}

bool TRegExpr::ExecTextBytes(std::string_view text) {
    StoreInput(text);
    return ExecFrom(1, 0);
}

// The matcher compares every position with the run's end before reading it, so the
// caller's bytes need no terminating 0; they only must not hold one before the end.
bool TRegExpr::ExecTextInPlace(std::string_view text) {
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
    const size_t length =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
    // An empty view may have a null pointer, and a null group bound means unset, so an empty match
    // there would look like none. The copying path supplies a real address.
    if (length == 0) return ExecTextBytes({});
    if (automaton_) automaton_->NewText();
    run_.text = reinterpret_cast<const uint8_t*>(text.data());
    run_.textLength = length;
    run_.hasInput = true;
    run_.ClearGroups();
    return ExecFrom(1, 0);
}

// Compiles if needed, then searches from `position`. `length` counts from the start of the text,
// not from `position`: position 4 with length 6 searches bytes 4 to 6. 0 or too large a length
// means the whole text.
bool TRegExpr::ExecFrom(int64_t position, size_t length) {
    if (program_ && program_->modifiers != modifiers_) DiscardProgram();
    if (!program_) CompileExpression();
    if (program_->code.empty() || program_->code[0] != ProgramMarker) {
        RaiseError(reeBadProgramMarker);
    }
    if (!run_.hasInput) RaiseError(reeNoInput);
    if (position <= 0) RaiseError(reeBadStartPosition);
    if (length == 0 || length > run_.textLength) length = run_.textLength;
    // The previous program may have had more groups than this one; going from 5 to 2 must clear up
    // to 5, or old bounds would remain readable.
    run_.ClearGroups(std::max(run_.groupsInUse, program_->groupCount));
    run_.groupsInUse = program_->groupCount;
    // One past the end is still searched, since an empty match may lie there: with length 3,
    // position 4 runs and 5 returns false.
    if (static_cast<uint64_t>(position) > length + 1) return false;
    run_.start = run_.text;
    run_.end = run_.start + length;
    run_.loopLevel = 0;
    return SearchFrom(run_.start + (position - 1));
}

bool TRegExpr::ExecAgain() {
    if (!run_.groupStart[0] || !run_.groupEnd[0]) RaiseError(reeNoPreviousMatch);
    int64_t next = run_.groupEnd[0] - run_.text + 1;
    // After an empty match the search moves one byte on, or it would find the same match forever.
    // A match at position 3 with length 2 continues at 5, an empty one at 3 continues at 4.
    if (run_.groupEnd[0] == run_.groupStart[0]) ++next;
    return ExecFrom(next, 0);
}

int64_t TRegExpr::GroupPos(int n) const {
    if (n < 0 || n > MaxGroups || !run_.hasInput) return -1;
    if (!run_.groupStart[n] || !run_.groupEnd[n]) return -1;
    return run_.groupStart[n] - run_.text + 1;
}

// A group that matched nothing but took part gives 0; one that is unset gives -1.
int64_t TRegExpr::GroupLen(int n) const {
    if (n < 0 || n > MaxGroups || !run_.hasInput) return -1;
    if (!run_.groupStart[n] || !run_.groupEnd[n]) return -1;
    return run_.groupEnd[n] - run_.groupStart[n];
}

}  // namespace kw
