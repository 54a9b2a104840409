// The key bindings of a text view: which key, or which sequence of two keys, runs
// which editor command; their default table, their text form for the settings file,
// and the translation of key presses into commands.
// Thread affinity: like the control that owns them, the user-interface thread only.
#pragma once

#include "textview/EditorCommands.h"
#include "textview/VirtualKeys.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kw {

// A key and its modifiers in one number: the virtual-key code plus scShift, scCtrl
// and scAlt; 0 means no key. Virtual-key codes are below 0x100, so they never reach
// the modifier bits.
using TZqShortCut = std::uint16_t;
inline constexpr TZqShortCut scShift = 0x2000;
inline constexpr TZqShortCut scCtrl = 0x4000;
inline constexpr TZqShortCut scAlt = 0x8000;

// 0 when key is 0, whatever the modifiers.
TZqShortCut ShortCutOf(std::uint16_t key, TZqShiftState shift);
TZqVirtualKey ShortCutToKey(TZqShortCut shortCut);

// A binding that would duplicate another's keys; the message is the user's text.
class EZqKeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    std::string Message() const { return what(); }
};

class TZqKeyStrokes;

// One binding. It lives in, and is owned by, one TZqKeyStrokes, which it consults so
// that no two bindings of the collection get the same pair of shortcuts through it.
// The plain fields are stored as given, without that check.
class TZqKeyStroke {
  public:
    TZqKeyStroke(const TZqKeyStroke&) = delete;
    TZqKeyStroke& operator=(const TZqKeyStroke&) = delete;

    std::uint16_t Key = 0;  // virtual-key code
    TZqShiftState Shift = ssNone;
    std::uint16_t Key2 = 0;  // second key of a two-key sequence; 0: a single key
    TZqShiftState Shift2 = ssNone;
    TZqEditorCommand Command = ecNone;

    TZqShortCut ShortCut() const { return ShortCutOf(Key, Shift); }
    TZqShortCut ShortCut2() const { return ShortCutOf(Key2, Shift2); }

    // Each throws EZqKeyError "Shortcut already exists", changing nothing, when another
    // binding of the collection already has the resulting (ShortCut, ShortCut2) pair.
    // A value of 0 clears that key without the check.
    void SetShortCut(TZqShortCut shortCut);
    void SetShortCut2(TZqShortCut shortCut2);
    void SetShortCuts(TZqShortCut shortCut, TZqShortCut shortCut2);  // one check for both

    TZqKeyStrokes& Collection() const { return *owner_; }

  private:
    friend class TZqKeyStrokes;
    explicit TZqKeyStroke(TZqKeyStrokes& owner) : owner_(&owner) {}
    void CheckPairIsFree(TZqShortCut shortCut, TZqShortCut shortCut2) const;
    void StoreShortCuts(TZqShortCut shortCut, TZqShortCut shortCut2);
    TZqKeyStrokes* owner_;
};

// The settings-file form of a collection: one (name, value) pair per binding, in
// order, named "Keystroke1", "Keystroke2" ... so every name in a section is unique, with
// the value "<command name>,<ShortCut>[,<ShortCut2>]": "ecSelUp,8230", "ecCopy,16429".
using TZqKeyStrokeValues = std::vector<std::pair<std::string, std::string>>;

// The bindings of one control, searched first to last. A copy copies every binding.
class TZqKeyStrokes {
  public:
    static constexpr int npos = -1;  // what the Find functions return for no binding

    TZqKeyStrokes() = default;  // empty; the control fills it with SetDefaultKeystrokes
    TZqKeyStrokes(const TZqKeyStrokes& other);
    TZqKeyStrokes& operator=(const TZqKeyStrokes& other);  // empties, then copies

    TZqKeyStroke& Add();  // a binding of no key to ecNone, at the end
    // A binding with the keys given, added without the duplicate check.
    TZqKeyStroke& Add(TZqEditorCommand command, std::uint16_t key, TZqShiftState shift,
                      std::uint16_t key2 = 0, TZqShiftState shift2 = ssNone);
    void Delete(int index);
    void Clear();

    int Count() const { return int(items_.size()); }
    TZqKeyStroke& operator[](int index) { return *items_.at(std::size_t(index)); }
    const TZqKeyStroke& operator[](int index) const { return *items_.at(std::size_t(index)); }

    // The index of the first binding of the single key `key` with `shift` (Key2 0).
    int FindKeycode(std::uint16_t key, TZqShiftState shift) const;
    // The index of the first binding of the sequence key+shift, then key2+shift2.
    int FindKeycode2(std::uint16_t key, TZqShiftState shift, std::uint16_t key2,
                     TZqShiftState shift2) const;
    // The index of the first binding whose (ShortCut, ShortCut2) is the pair given.
    int FindShortcut2(TZqShortCut shortCut, TZqShortCut shortCut2) const;

    // Empties the collection and adds the 76 bindings every text view starts with.
    void SetDefaultKeystrokes();

    TZqKeyStrokeValues SaveToValues() const;
    // Replaces the bindings with those of `values`, read in order (names are not
    // looked at). Throws EZqKeyError on a value it cannot read or on two bindings with
    // the same keys; the collection is then unchanged.
    void LoadFromValues(const TZqKeyStrokeValues& values);

  private:
    bool PairTakenByOther(const TZqKeyStroke& self, TZqShortCut shortCut,
                          TZqShortCut shortCut2) const;
    friend class TZqKeyStroke;

    std::vector<std::unique_ptr<TZqKeyStroke>> items_;
};

// Turns the key presses of one control into commands. It remembers the last key that
// ran nothing, so that the next key can complete a two-key sequence that starts with it.
class TZqKeyToCommand {
  public:
    // The command of the key pressed, ecNone when no binding has it:
    // - after a remembered key, a sequence of that key then this one wins;
    // - otherwise a binding of this key alone.
    // A key that found a command, or any key outside 48..145 (digits, letters, numeric
    // pad, function keys and the lock keys), clears the remembered key; any other key
    // becomes the remembered one.
    TZqEditorCommand KeyToCommand(const TZqKeyStrokes& keystrokes, std::uint16_t key,
                                  TZqShiftState shift);

    bool HasRememberedKey() const { return lastKey_ != 0; }
    void ForgetKey() {
        lastKey_ = 0;
        lastShift_ = ssNone;
    }

  private:
    std::uint16_t lastKey_ = 0;  // 0: none (0 is never remembered)
    TZqShiftState lastShift_ = ssNone;
};

}  // namespace kw
