// The expression compiler: a recursive-descent parser run twice, first only adding up
// the program's size, then writing the nodes into a block of exactly that size. The
// start-up data of the written program is worked out in RegExprStartup.cpp.

#include <algorithm>
#include <cstring>

#include "patterns/RegExpr.h"
#include "patterns/RegExprProgram.h"

namespace kw::regexpr {

// Turns the text of an expression into program bytes: nodes made of a kind byte, a relative link
// to the next node and operands. Control descends from Reg (alternatives) through Branch and Piece
// (an atom with its quantifier) to Atom, which calls Reg again for a group. They share the read
// position pos_, the write position size_ and the modifiers in force. Both passes run the same
// methods, so the bytes counted must depend on the expression and modifiers alone, never on code
// already written. Syntax errors surface as a CompileError in the first pass, before the block is
// allocated.
int ByteSet::Count() const {
    int n = 0;
    for (uint8_t b : bits) n += __builtin_popcount(b);
    return n;
}

namespace {

// Parse flags of a node or piece.
enum : int {
    pfHasWidth = 1,  // cannot match the empty text
    pfSimple = 2,    // matches exactly one byte, so it can be repeated by counting
    // The first part that can match is under '*', '+' or a brace with a maximum above 0; '?' does
    // not set it.
    pfStartsWithRepeat = 4,
    pfMatchesNothing = 8,  // a comment or a modifier group: no part of any match
};

// Stands for "no node"; 0 would not do for that in a link walk, where it is an ordinary position.
constexpr size_t None = SIZE_MAX;

bool IsHexDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Valid only for a byte IsHexDigit accepts. Setting bit 0x20 folds capitals to small letters, so
// 'A' and 'a' both give 10.
int HexValue(uint8_t c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool IsExtendedSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EndsLiteralRun(uint8_t c) {
    // strchr also finds the terminating 0 of its string, so a 0 byte has to be excluded by hand.
    return std::strchr("^$.[()|?+*\\{", c) != nullptr && c != 0;
}

// A valid brace quantifier at a position: "{n}", "{n,}" or "{n,m}", n required.
struct Brace {
    bool valid = false;
    size_t length = 0;  // bytes from '{' to '}' inclusive
    size_t minDigits = 0, maxDigits = 0;
    size_t minStart = 0, maxStart = 0;
    bool hasComma = false;
};

// For "{2,10}" at 0: minStart 1, minDigits 1, maxStart 3, maxDigits 2, length 6. On any shortfall
// valid stays false and the caller treats the '{' as plain text; the other fields may then be
// partly filled.
Brace ScanBrace(std::string_view e, size_t at) {
    Brace b;
    if (at >= e.size() || e[at] != '{') return b;
    size_t i = at + 1;
    b.minStart = i;
    while (i < e.size() && e[i] >= '0' && e[i] <= '9') ++i;
    b.minDigits = i - b.minStart;
    // "{,5}" ends here: without a minimum it is no quantifier.
    if (b.minDigits == 0) return b;
    if (i < e.size() && e[i] == ',') {
        b.hasComma = true;
        b.maxStart = ++i;
        while (i < e.size() && e[i] >= '0' && e[i] <= '9') ++i;
        b.maxDigits = i - b.maxStart;
    }
    if (i >= e.size() || e[i] != '}') return b;
    b.valid = true;
    b.length = i + 1 - at;
    return b;
}

class Compiler {
  public:
    Compiler(std::string_view expression, unsigned modifiers, const CharTables& tables)
        : expr_(expression), modifiers_(modifiers), tables_(tables) {}

    // Meaningful only after Run, as is GroupCount: both read what the last pass left behind.
    bool StartsWithRepeat() const { return (topFlags_ & pfStartsWithRepeat) != 0; }
    int GroupCount() const { return groupCount_ - 1; }

    // Good for one call per compiler, since the finished block is moved out at the end.
    std::vector<uint8_t> Run() {
        Pass(false);
        code_.assign(size_, 0);
        Pass(true);
        return std::move(code_);
    }

  private:
    void Pass(bool emit) {
        emit_ = emit;
        pos_ = 0;
        size_ = 0;
        // Numbering starts at 1, so the number of groups is one less than this counter at the end.
        groupCount_ = 1;
        // A modifier group at the top level changes the modifiers up to the end of the expression,
        // so the second pass must start from the original ones again to make the same choices.
        compileMods_ = modifiers_;
        EmitByte(ProgramMarker);
        Reg(false, topFlags_);
    }

    // Reports the current read position, which in most callers is already just past the offending
    // byte.
    [[noreturn]] void Fail(int code) { throw CompileError{code, static_cast<int>(pos_)}; }
    [[noreturn]] void FailAt(int code, size_t offset) {
        throw CompileError{code, static_cast<int>(offset)};
    }

    bool AtEnd() const { return pos_ >= expr_.size(); }
    // Must not be called at the end of the expression: the access is unchecked.
    uint8_t Peek() const { return static_cast<uint8_t>(expr_[pos_]); }
    bool Mod(unsigned bit) const { return (compileMods_ & bit) != 0; }

    // --- Output -------------------------------------------------------------------

    void EmitByte(uint8_t b) {
        if (emit_) code_[size_] = b;
        ++size_;
    }
    void EmitInt32(int32_t v) {
        if (emit_) WriteInt32(&code_[size_], v);
        size_ += 4;
    }
    // The link is written as 0, "no successor yet", and filled in later by Tail. Returns the
    // node's position, which is the same in both passes.
    size_t EmitNode(uint8_t kind) {
        const size_t at = size_;
        EmitByte(kind);
        EmitInt32(0);
        return at;
    }
    // Moves everything from `at` on forward and puts a node (with `extra` operand
    // bytes, written by the caller) in front of it.
    void InsertNode(uint8_t kind, size_t at, size_t extra) {
        const size_t length = NodeHeaderSize + extra;
        if (emit_) {
            // Links are relative, so those inside the moved part stay right. That part must be the
            // last thing written and nothing before it may point into its middle; Piece ensures
            // this by inserting before Branch links the piece to its neighbours.
            std::memmove(&code_[at + length], &code_[at], size_ - at);
            std::memset(&code_[at], 0, length);
            code_[at] = kind;
        }
        size_ += length;
    }
    void PatchInt32(size_t at, int32_t v) {
        if (emit_) WriteInt32(&code_[at], v);
    }
    size_t Next(size_t node) const {
        // During the sizing pass there are no bytes to read, so every chain looks one node long.
        if (!emit_) return None;
        // The distance is signed and counts from the node itself, so a loop can link backwards; 0
        // is reserved for the end of a chain, so a node cannot link to itself.
        const int32_t offset = ReadInt32(&code_[node + 1]);
        return offset == 0 ? None : node + offset;
    }
    // Points the last node of the chain starting at p at val.
    void Tail(size_t p, size_t val) {
        if (!emit_) return;
        size_t last = p;
        // The chain must still be open. Once its end has been linked backwards, this walk would
        // follow that link out of the piece.
        for (size_t n = Next(last); n != None; n = Next(n)) last = n;
        WriteInt32(&code_[last + 1], static_cast<int32_t>(val) - static_cast<int32_t>(last));
    }
    // Tail on the operand chain of a branch; nothing for other nodes.
    void OpTail(size_t p, size_t val) {
        if (!emit_ || code_[p] != nkBranch) return;
        Tail(p + NodeHeaderSize, val);
    }

    // --- Expressions, alternatives, pieces ----------------------------------------

    size_t Reg(bool paren, int& flags) {
        // Modifiers changed inside a group last until its ')', across its alternatives: in
        // "(a(?i)b|c)d" the i applies to b and c but not to d.
        const unsigned savedMods = compileMods_;
        flags = pfHasWidth;
        int groupNo = 0;
        size_t ret = None;
        if (paren) {
            // The number becomes part of the opening and closing node kinds, so it must stay
            // within the range set aside for them. Groups are numbered by their '(' from left to
            // right.
            if (groupCount_ > MaxGroups) Fail(1004);
            groupNo = groupCount_++;
            ret = EmitNode(static_cast<uint8_t>(nkOpenBase + groupNo));
        }
        for (bool first = true;; first = false) {
            if (!first) ++pos_;  // the '|'
            int f;
            const size_t br = Branch(f);
            if (ret == None) {
                ret = br;
            } else {
                Tail(ret, br);
            }
            // A group has width only if each alternative has: "(a|b*)" can match the empty text,
            // so "(a|b*)*" is refused in Piece.
            if (!(f & pfHasWidth)) flags &= ~pfHasWidth;
            flags |= f & pfStartsWithRepeat;
            if (AtEnd() || Peek() != '|') break;
        }
        const size_t ender =
            EmitNode(paren ? static_cast<uint8_t>(nkCloseBase + groupNo) : uint8_t{nkEnd});
        Tail(ret, ender);
        // The chain above links the alternatives to one another; the contents of each one also
        // need a way to the ender, or a match of any but the last would have nowhere to go on.
        for (size_t b = ret; b != None; b = Next(b)) OpTail(b, ender);
        if (paren) {
            if (AtEnd() || Peek() != ')') Fail(1005);
            ++pos_;
        } else if (!AtEnd()) {
            // Stepping over it first makes the error offset point just past the stray ')'.
            ++pos_;  // only a ')' stops an alternative here
            Fail(1006);
        }
        compileMods_ = savedMods;
        return ret;
    }

    // Writes one alternative: a branch node with its pieces right behind it, which is where OpTail
    // expects to find the operand. One piece with width is enough to give the whole alternative
    // width.
    size_t Branch(int& flags) {
        flags = 0;
        const size_t ret = EmitNode(nkBranch);
        size_t chain = None;
        bool leading = true;  // only comments and modifier groups so far
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            int f;
            const size_t latest = Piece(f);
            flags |= f & pfHasWidth;
            if (leading) flags |= f & pfStartsWithRepeat;
            if (!(f & pfMatchesNothing)) leading = false;
            // Linking from the latest piece rather than from the first keeps this from walking the
            // whole alternative again for each piece.
            if (chain != None) Tail(chain, latest);
            chain = latest;
        }
        // An empty alternative, as in "a||b", still needs an operand for the branch to run.
        if (chain == None) EmitNode(nkNothing);
        return ret;
    }

    // A '{' that opens no valid brace is not a quantifier, so "a{b" is plain text.
    bool QuantifierAt(size_t at) const {
        if (at >= expr_.size()) return false;
        const char c = expr_[at];
        return c == '*' || c == '+' || c == '?' || ScanBrace(expr_, at).valid;
    }

    int32_t BraceNumber(size_t start, size_t digits) {
        // Eight digits give at most 99999999, which fits an int32_t; the sum below therefore
        // cannot overflow.
        if (digits > 8) FailAt(1020, start + 9);
        int32_t v = 0;
        for (size_t i = 0; i < digits; ++i) v = v * 10 + (expr_[start + i] - '0');
        return v;
    }

    // Compiles the atom first and, once the quantifier behind it is known, wraps it by inserting
    // nodes in front and adding nodes behind. The position returned stays that of the whole piece,
    // since insertions happen exactly there.
    size_t Piece(int& flags) {
        int atomFlags;
        const size_t ret = Atom(atomFlags);
        if (!QuantifierAt(pos_)) {
            flags = atomFlags;
            return ret;
        }
        const size_t opAt = pos_;
        const char op = expr_[pos_];
        int32_t min = 0, max = 0;
        if (op == '{') {
            const Brace b = ScanBrace(expr_, pos_);
            min = BraceNumber(b.minStart, b.minDigits);
            // "{3}" gives 3 and 3, "{3,}" gives 3 and UnboundedBrace, "{3,5}" gives 3 and 5.
            max = !b.hasComma        ? min
                  : b.maxDigits == 0 ? UnboundedBrace
                                     : BraceNumber(b.maxStart, b.maxDigits);
            pos_ += b.length;
        } else {
            ++pos_;
        }
        // Repeating something that can match the empty text could loop without moving on; the
        // loops written for '*' and '+' contain no check of their own. With '?' the atom runs at
        // most once, so it is allowed.
        if (!(atomFlags & pfHasWidth) && op != '?') FailAt(1008, opAt + 1);
        if (op == '{' && min > max) Fail(1021);
        // With g off each quantifier is lazy, and a '?' after it changes nothing more.
        bool lazy = !Mod(rmG);
        if (!AtEnd() && Peek() == '?') {
            lazy = true;
            ++pos_;
        }
        const bool simple = (atomFlags & pfSimple) != 0;
        switch (op) {
            case '*':
                flags = pfStartsWithRepeat;
                Star(ret, simple, lazy);
                break;
            case '+':
                flags = pfHasWidth | pfStartsWithRepeat;
                Plus(ret, simple, lazy);
                break;
            case '?':
                flags = 0;
                Optional(ret, simple, lazy);
                break;
            default:
                // "{0,3}" may match nothing and so has no width; "{0}" does not count as a repeat
                // either.
                flags = (min > 0 ? pfHasWidth : 0) | (max > 0 ? pfStartsWithRepeat : 0);
                Counted(ret, simple, lazy, min, max);
                break;
        }
        // A second quantifier is an error, and here any '{' counts, valid brace or not. The test
        // for 0 is needed because strchr would find its terminator.
        if (!AtEnd() && Peek() != 0 && std::strchr("*+?{", Peek()) != nullptr) {
            ++pos_;
            Fail(1009);
        }
        return ret;
    }

    // A one-byte atom gets a single counting node in front. A greedy repeat of anything else is
    // built from branches, and a lazy one becomes a loop with counts.
    void Star(size_t ret, bool simple, bool lazy) {
        if (simple) {
            InsertNode(lazy ? nkLazyStar : nkStar, ret, 0);
        } else if (lazy) {
            Loop(ret, true, 0, UnboundedBrace);
        } else {
            // Either the atom and back to this branch, or nothing.
            InsertNode(nkBranch, ret, 0);
            // The order matters: the atom is first linked to the back node, then the back node,
            // now the end of that chain, to the branch at ret.
            OpTail(ret, EmitNode(nkBack));
            OpTail(ret, ret);
            // These two follow the branch's own link, not its operand, so the way out runs from
            // ret over the second branch to the empty node, where the next piece gets attached.
            Tail(ret, EmitNode(nkBranch));
            Tail(ret, EmitNode(nkNothing));
        }
    }

    // Same choice of forms as Star, but the atom stands before the first branch, so it has to
    // match once before leaving is possible.
    void Plus(size_t ret, bool simple, bool lazy) {
        if (simple) {
            InsertNode(lazy ? nkLazyPlus : nkPlus, ret, 0);
        } else if (lazy) {
            Loop(ret, true, 1, UnboundedBrace);
        } else {
            // The atom, then either back to it or nothing.
            const size_t next = EmitNode(nkBranch);
            Tail(ret, next);
            // The back node lies directly behind the branch at next and so is its operand; its
            // link leads back to the atom.
            Tail(EmitNode(nkBack), ret);
            Tail(next, EmitNode(nkBranch));
            Tail(ret, EmitNode(nkNothing));
        }
    }

    // The lazy form is "{0,1}" lazily. The greedy one uses branches even for a one-byte atom.
    void Optional(size_t ret, bool simple, bool lazy) {
        if (lazy) {
            Counted(ret, simple, true, 0, 1);
            return;
        }
        // Either the atom or nothing.
        InsertNode(nkBranch, ret, 0);
        Tail(ret, EmitNode(nkBranch));
        const size_t next = EmitNode(nkNothing);
        Tail(ret, next);
        // Both ways meet at the empty node: the atom's end is linked there as well as the second
        // branch.
        OpTail(ret, next);
    }

    void Counted(size_t ret, bool simple, bool lazy, int32_t min, int32_t max) {
        if (!simple) {
            Loop(ret, lazy, min, max);
            return;
        }
        // Makes room for two 4-byte counts between the header and the atom, which the next lines
        // fill in.
        InsertNode(lazy ? nkLazyCounted : nkCounted, ret, 8);
        PatchInt32(ret + NodeHeaderSize, min);
        PatchInt32(ret + NodeHeaderSize + 4, max);
    }

    // A loop entry in front of the atom and a loop node after it.
    void Loop(size_t ret, bool lazy, int32_t min, int32_t max) {
        InsertNode(nkLoopEntry, ret, 0);
        const size_t body = ret + NodeHeaderSize;
        const size_t loop = EmitNode(lazy ? nkLazyLoop : nkLoop);
        EmitInt32(min);
        EmitInt32(max);
        // For "(ab){2}" the body takes 23 bytes: 5 for the opening node, 5 for the branch, 8 for
        // the literal with its final 0 and 5 for the closing node. The value is positive and is
        // subtracted to get back.
        EmitInt32(static_cast<int32_t>(loop - body));  // offset back to the body
        // The entry leads to the loop node, not to the body, and the end of the body returns there
        // too, so the counts are looked at before each round.
        Tail(ret, loop);
        Tail(body, loop);
    }

    // --- Atoms ----------------------------------------------------------------------

    size_t Atom(int& flags) {
        // Zero width is the default, which makes "^*" or "$+" an error in Piece.
        flags = 0;
        const uint8_t c = Peek();
        if (Mod(rmX) && (IsExtendedSpace(c) || c == '#')) {
            flags = pfMatchesNothing;
            return SkipIgnored();
        }
        ++pos_;
        switch (c) {
            case '^':
                return EmitNode(Mod(rmM) ? nkLineStart : nkInputStart);
            case '$':
                return EmitNode(Mod(rmM) ? nkLineEnd : nkInputEnd);
            case '.':
                // Only the form that takes any byte counts as simple; the one that stops at
                // separators is repeated through branches or a loop.
                flags = Mod(rmS) ? pfHasWidth | pfSimple : pfHasWidth;
                return EmitNode(Mod(rmS) ? nkAny : nkAnyButSep);
            case '[':
                flags = pfHasWidth | pfSimple;
                return SetAtom();
            case '(':
                return ParenAtom(flags);
            case '*':
            case '+':
            case '?':
                Fail(1017);
            case '\\':
                return EscapeAtom(flags);
            case 0:
                flags = pfHasWidth | pfSimple;
                return NulAtom();
            default:
                // Gives the byte back, so that LiteralRun starts with it. It is never one that
                // ends a run at once, so the run holds at least one byte and parsing moves on.
                --pos_;
                return LiteralRun(flags);
        }
    }

    // With x on: a run of whitespace, or a '#' comment and the line breaks after it.
    size_t SkipIgnored() {
        if (Peek() == '#') {
            while (!AtEnd() && Peek() != '\r' && Peek() != '\n') ++pos_;
            while (!AtEnd() && (Peek() == '\r' || Peek() == '\n')) ++pos_;
        } else {
            while (!AtEnd() && IsExtendedSpace(Peek())) ++pos_;
        }
        // Ignored text still gets a node, since Branch needs a position to link for each piece.
        return EmitNode(nkComment);
    }

    size_t ParenAtom(int& flags) {
        if (AtEnd() || Peek() != '?') {
            int f;
            const size_t ret = Reg(true, f);
            flags = f & (pfHasWidth | pfStartsWithRepeat);
            return ret;
        }
        ++pos_;
        // The first ')' closes a comment or modifier group; neither can contain one, not even
        // escaped.
        const size_t close = expr_.find(')', pos_);
        if (!AtEnd() && Peek() == '#') {
            if (close == std::string_view::npos) FailAt(1022, expr_.size());
        } else {
            if (close == std::string_view::npos) FailAt(1024, expr_.size());
            const std::string_view letters = expr_.substr(pos_, close - pos_);
            // Changes the modifiers in force from here on; the enclosing Reg restores them.
            if (!TRegExpr::ParseModifierLetters(letters, compileMods_)) {
                const size_t bad = letters.find_first_not_of("-irsgmxIRSGMX");
                FailAt(1024, pos_ + bad + 1);
            }
        }
        pos_ = close + 1;
        flags = pfMatchesNothing;
        return EmitNode(nkComment);
    }

    size_t EscapeAtom(int& flags) {
        if (AtEnd()) Fail(1018);
        const uint8_t e = Peek();
        ++pos_;
        flags = pfHasWidth | pfSimple;
        switch (e) {
            case 'd':
                return EmitNode(nkDigit);
            case 'D':
                return EmitNode(nkNotDigit);
            case 's':
            case 'S':
            case 'w':
            case 'W': {
                // \S and \W are the negated sets of \s and \w.
                ByteSet members;
                // Collects the positive class and leaves the negation to EmitSet, so that with i
                // on the other case is added before the set is inverted.
                AddClass(members, static_cast<uint8_t>(e | 0x20));
                return EmitSet(members, e == 'S' || e == 'W');
            }
            case 'A':
                flags = 0;
                return EmitNode(nkInputStart);
            case 'Z':
                flags = 0;
                return EmitNode(nkInputEnd);
            default:
                break;
        }
        if (e >= '1' && e <= '9') {
            const size_t ret = EmitNode(Mod(rmI) ? nkBackRefCI : nkBackRef);
            EmitByte(static_cast<uint8_t>(e - '0'));
            return ret;
        }
        const uint8_t b = EscapedByte(e);
        // Reached by a 0 byte after the backslash and by "\x00".
        if (b == 0) return NulAtom();
        return EmitLiteral(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }

    // The byte an escape stands for, the escape letter already read; \x reads two
    // hexadecimal digits.
    uint8_t EscapedByte(uint8_t e) {
        switch (e) {
            case 't':
                return 9;
            case 'n':
                return 10;
            case 'r':
                return 13;
            case 'f':
                return 12;
            case 'a':
                return 7;
            case 'e':
                return 27;
            case 'x':
                return HexByte();
            default:
                // Any other character stands for itself, which is how "\*" and "\." become plain
                // text.
                return e;
        }
    }

    uint8_t HexByte() {
        if (expr_.size() - pos_ < 2) FailAt(1013, expr_.size());
        for (int i = 0; i < 2; ++i) {
            if (!IsHexDigit(Peek())) {
                ++pos_;
                Fail(1010);
            }
            ++pos_;
        }
        // Both digits have been read, so they lie just behind pos_: "4A" gives 4 * 16 + 10 = 74.
        return static_cast<uint8_t>(HexValue(expr_[pos_ - 2]) * 16 + HexValue(expr_[pos_ - 1]));
    }

    // A 0 byte can never be in the searched text (a text ends at its first 0 byte), and
    // a literal cannot hold one: it compiles to a set that never matches.
    size_t NulAtom() {
        ByteSet members;
        members.Add(0);
        return EmitSet(members, false);
    }

    size_t EmitLiteral(std::string_view bytes) {
        const size_t ret = EmitNode(Mod(rmI) ? nkLiteralCI : nkLiteral);
        for (char b : bytes) EmitByte(static_cast<uint8_t>(b));
        // The text has no length field; this 0 ends it, which is why no literal may contain a 0
        // byte.
        EmitByte(0);
        return ret;
    }

    // Literal text up to the next special byte. When a quantifier follows a run of
    // more than one byte, the last byte is left for the next atom to take.
    size_t LiteralRun(int& flags) {
        std::string bytes;
        size_t lastAt = pos_;
        size_t i = pos_;
        while (i < expr_.size()) {
            const auto c = static_cast<uint8_t>(expr_[i]);
            if (Mod(rmX) && IsExtendedSpace(c)) {
                ++i;
                continue;
            }
            if (Mod(rmX) && c == '#') break;
            // A '{' in first place is plain text, as there is nothing before it to repeat; later
            // it ends the run so that Piece can check for a brace.
            if (c == 0 || (EndsLiteralRun(c) && !(c == '{' && i == pos_))) break;
            lastAt = i;
            bytes += static_cast<char>(c);
            ++i;
        }
        pos_ = i;
        // A quantifier applies to one byte only: "ab{2,3}" becomes the literal "a", and the next
        // atom reads "b" and takes the brace.
        if (bytes.size() > 1 && QuantifierAt(pos_)) {
            bytes.pop_back();
            // With x on, skipped whitespace may lie between the last byte and pos_, so going back
            // by one would be wrong.
            pos_ = lastAt;
        }
        flags = pfHasWidth | (bytes.size() == 1 ? pfSimple : 0);
        return EmitLiteral(bytes);
    }

    // --- Sets -----------------------------------------------------------------------

    void AddClass(ByteSet& set, uint8_t letter) const {
        // Within a set a capital letter adds the complement of its class to the members already
        // there; it does not negate the set.
        const bool negate = letter == 'D' || letter == 'S' || letter == 'W';
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            bool member;
            switch (letter | 0x20) {
                case 'd':
                    member = byte >= '0' && byte <= '9';
                    break;
                case 's':
                    member = tables_.space.Has(byte);
                    break;
                default:
                    member = tables_.word.Has(byte);
                    break;
            }
            if (member != negate) set.Add(byte);
        }
    }

    static bool IsClassLetter(uint8_t c) { return std::strchr("dswDSW", c) != nullptr && c; }

    // One single-byte member (plain or escaped) at the parse position.
    uint8_t SetByte() {
        const uint8_t c = Peek();
        ++pos_;
        if (c != '\\') return c;
        if (AtEnd()) Fail(1012);
        const uint8_t e = Peek();
        ++pos_;
        // Letters such as A, Z and the digits have no special meaning in a set: "\1" is the
        // character 1.
        return EscapedByte(e);
    }

    void AddRange(ByteSet& set, uint8_t from, uint8_t to) {
        if (Mod(rmR)) {
            // Code page 1251: the Cyrillic alphabet is contiguous except for yo.
            const bool small = from == 224 && (to == 255 || to == 223);
            const bool capital = (from == 192 && to == 223) || (from == 224 && to == 223);
            // Only whole alphabets are extended by yo; a part such as 224 to 230 is an ordinary
            // range. From 224 to 223, which would otherwise be an error as reversed, selects both
            // cases: 192 to 255 plus 168 and 184, 66 bytes.
            if (small || capital) {
                if (small) {
                    for (int b = 224; b <= 255; ++b) set.Add(static_cast<uint8_t>(b));
                    set.Add(184);
                }
                if (capital) {
                    for (int b = 192; b <= 223; ++b) set.Add(static_cast<uint8_t>(b));
                    set.Add(168);
                }
                return;
            }
        }
        if (to < from) Fail(1011);
        // An int counter is needed: a uint8_t could never exceed 255, and a range up to 255 would
        // not end.
        for (int b = from; b <= to; ++b) set.Add(static_cast<uint8_t>(b));
    }

    size_t SetAtom() {
        bool negate = false;
        if (!AtEnd() && Peek() == '^') {
            negate = true;
            ++pos_;
        }
        ByteSet members;
        bool first = true;
        bool afterSingle = false;  // a '-' here may start a range
        uint8_t last = 0;
        for (;; first = false) {
            if (AtEnd()) Fail(1015);
            const uint8_t c = Peek();
            // A ']' in first place, also after '^', is a member: "[]a]" holds ']' and 'a'.
            if (c == ']' && !first) {
                ++pos_;
                break;
            }
            // Elsewhere '-' is a plain member: in first place, before the closing ']', or after a
            // range, as the second one in "[a-c-e]".
            if (c == '-' && afterSingle && pos_ + 1 < expr_.size() && expr_[pos_ + 1] != ']') {
                // A class cannot end a range, so in "[a-\d]" the '-' is a member and the class is
                // added next.
                const bool classFollows = expr_[pos_ + 1] == '\\' && pos_ + 2 < expr_.size() &&
                                          IsClassLetter(expr_[pos_ + 2]);
                if (!classFollows) {
                    ++pos_;
                    // last is already a member; SetByte reads the upper end, which may be escaped,
                    // and moves past it.
                    AddRange(members, last, SetByte());
                    afterSingle = false;
                    continue;
                }
            }
            if (c == '\\' && pos_ + 1 < expr_.size() && IsClassLetter(expr_[pos_ + 1])) {
                AddClass(members, expr_[pos_ + 1]);
                pos_ += 2;
                afterSingle = false;
                continue;
            }
            last = SetByte();
            members.Add(last);
            afterSingle = true;
        }
        return EmitSet(members, negate);
    }

    size_t EmitSet(ByteSet members, bool negate) {
        if (Mod(rmI)) {
            // Walks a copy so that bytes added here are not inverted in turn. This comes before
            // negation, so "[^a]" with i excludes both cases.
            const ByteSet plain = members;
            for (int b = 0; b < 256; ++b) {
                if (plain.Has(static_cast<uint8_t>(b))) members.Add(tables_.invertCase[b]);
            }
        }
        // The count is taken after the other case is added: "[ab]" with i usually has four members
        // and no longer fits the small form.
        if (members.Count() > static_cast<int>(SmallSetSize)) {
            const size_t ret = EmitNode(nkFullSet);
            // Negation is folded into the stored bits here, so one node kind serves both; the
            // small form keeps the plain members and has a kind for each.
            for (uint8_t byte : members.bits) EmitByte(negate ? static_cast<uint8_t>(~byte) : byte);
            return ret;
        }
        const size_t ret = EmitNode(negate ? nkSmallNegSet : nkSmallSet);
        uint8_t small[SmallSetSize] = {0, 0, 0};
        size_t n = 0;
        for (int b = 0; b < 256; ++b) {
            if (members.Has(static_cast<uint8_t>(b))) small[n++] = static_cast<uint8_t>(b);
        }
        // Unused places repeat the last member, as a 0 left there would read as a member: {a, b}
        // is stored as a, b, b. Testing n keeps n - 1 from wrapping for an empty set.
        for (size_t i = n; n > 0 && i < SmallSetSize; ++i) small[i] = small[n - 1];
        for (uint8_t b : small) EmitByte(b);
        return ret;
    }

    // A view, like the reference to the tables below: both must outlive the compiler.
    std::string_view expr_;
    unsigned modifiers_;
    const CharTables& tables_;
    // The modifiers in force at pos_, unlike modifiers_, which keeps the ones the expression
    // started with.
    unsigned compileMods_ = 0;
    size_t pos_ = 0;
    int groupCount_ = 1;
    bool emit_ = false;
    int topFlags_ = 0;
    // Bytes produced so far in this pass, and so the place the next one goes.
    size_t size_ = 0;
    std::vector<uint8_t> code_;
};

}  // namespace

// Throws CompileError for a bad expression, so a caller never receives a partly filled program.
Program CompileProgram(std::string_view expression, unsigned modifiers, const CharTables& tables) {
    Program p;
    p.modifiers = modifiers;
    Compiler compiler(expression, modifiers, tables);
    p.code = compiler.Run();
    p.groupCount = compiler.GroupCount();
    // Has to come last, as it gets the program with its code and modifiers already in place.
    ComputeStartup(p, compiler.StartsWithRepeat(), tables);
    return p;
}

}  // namespace kw::regexpr
