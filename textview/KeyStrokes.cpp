// Key bindings: the shortcut encoding, the collection and its duplicate rule, and the
// translation of key presses into commands.
#include "textview/KeyStrokes.h"

#include <algorithm>

namespace kw {

namespace {

// Packs keys and modifiers into shortcut numbers, keeps the list of bindings, and looks up pressed
// keys in it. The checked setters of TZqKeyStroke ask the owning collection whether another
// binding has the same pair before they write any field, while Add and copying write the fields
// directly. KeyToCommand searches the same list front to back, and carries an unmatched key over
// to the next call so that two presses can form a sequence.
constexpr TZqShortCut kKeyBits = 0x1FFF;
constexpr const char* kShortcutExists = "Shortcut already exists";

// The keys that may start a two-key sequence.
constexpr std::uint16_t kFirstSequenceKey = 48;
// Both ends are included. As the range starts above 0, key 0 is never remembered and can stand for
// "none" in lastKey_.
constexpr std::uint16_t kLastSequenceKey = 145;

}  // namespace

// Up (38) with Shift gives 38 + 0x2000 = 8230. The mask keeps an oversized key out of the modifier
// bits.
TZqShortCut ShortCutOf(std::uint16_t key, TZqShiftState shift) {
    if (key == 0) return 0;
    TZqShortCut result = key & kKeyBits;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

// Reverses ShortCutOf: 16429 is 0x4000 + 45, so key 45 with Ctrl.
TZqVirtualKey ShortCutToKey(TZqShortCut shortCut) {
    TZqVirtualKey result;
    result.Key = shortCut & kKeyBits;
    if (shortCut & scShift) result.Shift |= ssShift;
    if (shortCut & scCtrl) result.Shift |= ssCtrl;
    if (shortCut & scAlt) result.Shift |= ssAlt;
    return result;
}

void TZqKeyStroke::SetShortCut(TZqShortCut shortCut) {
    if (shortCut != 0) CheckPairIsFree(shortCut, ShortCut2());
    StoreShortCuts(shortCut, ShortCut2());
}

void TZqKeyStroke::SetShortCut2(TZqShortCut shortCut2) {
    if (shortCut2 != 0) CheckPairIsFree(ShortCut(), shortCut2);
    StoreShortCuts(ShortCut(), shortCut2);
}

// Checks only the final pair. Changing (a, b) to (c, d) through the two single setters would also
// test the intermediate pair (c, b), which another binding may hold.
void TZqKeyStroke::SetShortCuts(TZqShortCut shortCut, TZqShortCut shortCut2) {
    if (shortCut != 0 || shortCut2 != 0) CheckPairIsFree(shortCut, shortCut2);
    StoreShortCuts(shortCut, shortCut2);
}

void TZqKeyStroke::CheckPairIsFree(TZqShortCut shortCut, TZqShortCut shortCut2) const {
    if (owner_->PairTakenByOther(*this, shortCut, shortCut2)) throw EZqKeyError(kShortcutExists);
}

void TZqKeyStroke::StoreShortCuts(TZqShortCut shortCut, TZqShortCut shortCut2) {
    const TZqVirtualKey first = ShortCutToKey(shortCut);
    const TZqVirtualKey second = ShortCutToKey(shortCut2);
    Key = first.Key;
    Shift = first.Shift;
    Key2 = second.Key;
    Shift2 = second.Shift;
}

TZqKeyStrokes::TZqKeyStrokes(const TZqKeyStrokes& other) {
    *this = other;
}

TZqKeyStrokes& TZqKeyStrokes::operator=(const TZqKeyStrokes& other) {
    // Clear would otherwise empty the source before it is copied.
    if (this == &other) return *this;
    Clear();
    for (const auto& item : other.items_) {
        // Each copy is a new binding owned by this collection; copying the raw fields also keeps
        // duplicates, which the checked setters would refuse.
        Add(item->Command, item->Key, item->Shift, item->Key2, item->Shift2);
    }
    return *this;
}

TZqKeyStroke& TZqKeyStrokes::Add() {
    // The constructor is private, so make_unique cannot call it. Holding pointers keeps a returned
    // reference valid when the vector grows, until that binding is removed.
    items_.push_back(std::unique_ptr<TZqKeyStroke>(new TZqKeyStroke(*this)));
    return *items_.back();
}

TZqKeyStroke& TZqKeyStrokes::Add(TZqEditorCommand command, std::uint16_t key, TZqShiftState shift,
                                 std::uint16_t key2, TZqShiftState shift2) {
    TZqKeyStroke& item = Add();
    item.Command = command;
    item.Key = key;
    item.Shift = shift;
    item.Key2 = key2;
    item.Shift2 = shift2;
    return item;
}

void TZqKeyStrokes::Delete(int index) {
    (void)(*this)[index];  // throws std::out_of_range for an index not in the list
    // Later bindings move down by one, so indexes kept from an earlier search may now name a
    // different binding.
    items_.erase(items_.begin() + index);
}

void TZqKeyStrokes::Clear() {
    items_.clear();
}

int TZqKeyStrokes::FindKeycode(std::uint16_t key, TZqShiftState shift) const {
    for (int i = 0; i < Count(); ++i) {
        const TZqKeyStroke& item = (*this)[i];
        // Without the Key2 test, the first key of a sequence would already run the sequence's
        // command.
        if (item.Key == key && item.Shift == shift && item.Key2 == 0) return i;
    }
    return npos;
}

int TZqKeyStrokes::FindKeycode2(std::uint16_t key, TZqShiftState shift, std::uint16_t key2,
                                TZqShiftState shift2) const {
    for (int i = 0; i < Count(); ++i) {
        const TZqKeyStroke& item = (*this)[i];
        if (item.Key == key && item.Shift == shift && item.Key2 == key2 && item.Shift2 == shift2) {
            return i;
        }
    }
    return npos;
}

int TZqKeyStrokes::FindShortcut2(TZqShortCut shortCut, TZqShortCut shortCut2) const {
    for (int i = 0; i < Count(); ++i) {
        const TZqKeyStroke& item = (*this)[i];
        // Compares packed values, so modifiers stored beside a zero key do not count here, whereas
        // FindKeycode2 does compare them.
        if (item.ShortCut() == shortCut && item.ShortCut2() == shortCut2) return i;
    }
    return npos;
}

bool TZqKeyStrokes::PairTakenByOther(const TZqKeyStroke& self, TZqShortCut shortCut,
                                     TZqShortCut shortCut2) const {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& item) {
        // Skips the binding itself by address, so giving it the pair it already has is no
        // conflict.
        return item.get() != &self && item->ShortCut() == shortCut &&
               item->ShortCut2() == shortCut2;
    });
}

TZqEditorCommand TZqKeyToCommand::KeyToCommand(const TZqKeyStrokes& keystrokes, std::uint16_t key,
                                               TZqShiftState shift) {
    int found = TZqKeyStrokes::npos;
    // Suppose Ctrl+K is unbound and was pressed before: a sequence Ctrl+K, Ctrl+C is tried first
    // and wins over plain Ctrl+C. If there is no such sequence, the next line still finds ecCopy.
    if (HasRememberedKey()) found = keystrokes.FindKeycode2(lastKey_, lastShift_, key, shift);
    if (found == TZqKeyStrokes::npos) found = keystrokes.FindKeycode(key, shift);

    // A key with a binding of its own is never remembered, so a sequence starting with it cannot
    // be completed.
    if (found != TZqKeyStrokes::npos || key < kFirstSequenceKey || key > kLastSequenceKey) {
        ForgetKey();
    } else {
        lastKey_ = key;
        lastShift_ = shift;
    }
    return found == TZqKeyStrokes::npos ? ecNone : keystrokes[found].Command;
}

}  // namespace kw
