// The key bindings of the text view: command names, the default table, the duplicate
// rule, the settings form, two-key sequences and the translation of Qt keys.
#include "textview/EditorCommands.h"
#include "textview/KeyStrokes.h"
#include "textview/VirtualKeys.h"

#include <QtTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kw;

namespace {

// Checks the key bindings from command names up to translated Qt key presses. The helpers write a
// binding as text such as "Ctrl+C ecCopy", so that whole tables can be compared in order as
// strings. The tests then cover the command names and codes, the packing of a key with its
// modifiers, the default table, the duplicate check and the settings form. The last ones follow a
// press: a Qt key becomes a virtual key with shift state, and a translator looks that up in the
// table, remembering an unbound key as a possible start of a two-key sequence.
std::string KeyName(std::uint16_t key) {
    switch (key) {
        case vkUp:
            return "Up";
        case vkDown:
            return "Down";
        case vkLeft:
            return "Left";
        case vkRight:
            return "Right";
        case vkNext:
            return "PgDn";
        case vkPrior:
            return "PgUp";
        case vkHome:
            return "Home";
        case vkEnd:
            return "End";
        case vkInsert:
            return "Ins";
        case vkDelete:
            return "Del";
        case vkBack:
            return "Back";
        case vkReturn:
            return "Enter";
    }
    // Letters and digits have their ASCII codes as virtual keys. Other keys are written as a
    // number, so an unexpected binding shows up in a comparison instead of looking like a known
    // one.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    return "#" + std::to_string(key);
}

// Modifiers are written in the fixed order Ctrl, Alt, Shift. Expected rows must use the same
// order, as in "Alt+Shift+Back", or equal bindings would compare as different.
std::string KeyText(std::uint16_t key, TZqShiftState shift) {
    std::string text;
    if (shift & ssCtrl) text += "Ctrl+";
    if (shift & ssAlt) text += "Alt+";
    if (shift & ssShift) text += "Shift+";
    return text + KeyName(key);
}

// "Ctrl+Shift+L ecLineSelect", with " then <key>" for a two-key sequence.
std::string BindingText(const TZqKeyStroke& item) {
    std::string text = KeyText(item.Key, item.Shift);
    // A second key of 0 marks a single-key binding, and its Shift2 is then left out of the text.
    if (item.Key2 != 0) text += " then " + KeyText(item.Key2, item.Shift2);
    return text + " " + EditorCommandToName(item.Command);
}

std::vector<std::string> BindingTexts(const TZqKeyStrokes& keystrokes) {
    std::vector<std::string> texts;
    for (int i = 0; i < keystrokes.Count(); ++i) texts.push_back(BindingText(keystrokes[i]));
    return texts;
}

// The position of a row is part of the expectation, because other tests use these indexes:
// Ctrl+Ins is row 31, Ctrl+C is 41 and Ctrl+Shift+C is 74, counted from 0. The 53 rows written
// here, 20 marker rows and 3 selection mode rows make 76. Inserting a row moves the indexes after
// it.
std::vector<std::string> ExpectedDefaults() {
    std::vector<std::string> rows = {
        "Up ecUp",
        "Shift+Up ecSelUp",
        "Ctrl+Up ecScrollUp",
        "Down ecDown",
        "Shift+Down ecSelDown",
        "Ctrl+Down ecScrollDown",
        "Left ecLeft",
        "Shift+Left ecSelLeft",
        "Ctrl+Left ecWordLeft",
        "Ctrl+Shift+Left ecSelWordLeft",
        "Right ecRight",
        "Shift+Right ecSelRight",
        "Ctrl+Right ecWordRight",
        "Ctrl+Shift+Right ecSelWordRight",
        "PgDn ecPageDown",
        "Shift+PgDn ecSelPageDown",
        "Ctrl+PgDn ecPageBottom",
        "Ctrl+Shift+PgDn ecSelPageBottom",
        "PgUp ecPageUp",
        "Shift+PgUp ecSelPageUp",
        "Ctrl+PgUp ecPageTop",
        "Ctrl+Shift+PgUp ecSelPageTop",
        "Home ecLineStart",
        "Shift+Home ecSelLineStart",
        "Ctrl+Home ecEditorTop",
        "Ctrl+Shift+Home ecSelEditorTop",
        "End ecLineEnd",
        "Shift+End ecSelLineEnd",
        "Ctrl+End ecEditorBottom",
        "Ctrl+Shift+End ecSelEditorBottom",
        "Ins ecToggleMode",
        "Ctrl+Ins ecCopy",
        "Shift+Ins ecPaste",
        "Del ecDeleteChar",
        "Shift+Del ecCut",
        "Back ecDeleteLastChar",
        "Ctrl+Back ecDeleteLastWord",
        "Alt+Back ecUndo",
        "Alt+Shift+Back ecRedo",
        "Enter ecLineBreak",
        "Ctrl+A ecSelectAll",
        "Ctrl+C ecCopy",
        "Ctrl+Shift+I ecBlockIndent",
        "Ctrl+M ecLineBreak",
        "Ctrl+N ecInsertLine",
        "Ctrl+T ecDeleteWord",
        "Ctrl+Shift+U ecBlockUnindent",
        "Ctrl+V ecPaste",
        "Ctrl+X ecCut",
        "Ctrl+Y ecDeleteLine",
        "Ctrl+Shift+Y ecDeleteEOL",
        "Ctrl+Z ecUndo",
        "Ctrl+Shift+Z ecRedo",
    };
    for (int i = 0; i <= 9; ++i)
        rows.push_back("Ctrl+" + std::to_string(i) + " ecGotoMarker" + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
        rows.push_back("Ctrl+Shift+" + std::to_string(i) + " ecSetMarker" + std::to_string(i));
    rows.insert(rows.end(), {"Ctrl+Shift+N ecNormalSelect", "Ctrl+Shift+C ecColumnSelect",
                             "Ctrl+Shift+L ecLineSelect"});
    return rows;
}

// Joins the rows into one string, so a single comparison covers their number, order and content.
QString Lines(const std::vector<std::string>& texts) {
    QString result;
    for (const auto& text : texts) result += QString::fromStdString(text) + '\n';
    return result;
}

}  // namespace

// Each slot builds its own tables and translators, so one can be run alone or moved without
// affecting another.
class KeyStrokesTest : public QObject {
    Q_OBJECT
  private slots:
    void EveryNamedCommandReadsBackByNameAndCode();
    void CommandCodesFollowTheirFamilies();
    void CommandsWithoutANameAreWrittenAsNumbers();
    void NamesThatAreNoCommandAreRefused();

    void ShortCutsEncodeKeyAndModifiers();
    void DefaultTableIsTheDocumentedOneInOrder();
    void FindsBindingsByKeyAndByShortCut();

    void DuplicateShortCutIsRefusedAndChangesNothing();
    void CopyOwnsItsBindings();

    void SettingsFormRoundTrips();
    void UnreadableOrDuplicateSettingsChangeNothing();

    void KeyPressesBecomeCommands();
    void QtKeysMapToVirtualKeys();
    void QtKeysReachTheirDefaultCommands();
};

void KeyStrokesTest::EveryNamedCommandReadsBackByNameAndCode() {
    std::set<TZqEditorCommand> codes;
    std::set<std::string_view> names;
    for (const auto& [command, name] : EditorCommandNames()) {
        // insert reports false in second when the value is already there, so a code or a name
        // listed twice fails at its second entry.
        QVERIFY2(codes.insert(command).second, name.data());
        QVERIFY2(names.insert(name).second, name.data());
        QCOMPARE(EditorCommandToName(command), std::string(name));
        QCOMPARE(NameToEditorCommand(name), std::optional(command));
    }
    // ecNone and 17 movements, 17 selecting ones, select all, 12 of 401..500, 17 of 601..617,
    // 20 markers and ecUserFirst.
    QCOMPARE(codes.size(), std::size_t(86));
    // Names are matched without regard to letter case, while the written form keeps the case of
    // the table.
    QCOMPARE(NameToEditorCommand("ECSELUP"), std::optional(ecSelUp));
    QCOMPARE(NameToEditorCommand("ecgotoxy"), std::optional(ecGotoXY));
}

void KeyStrokesTest::CommandCodesFollowTheirFamilies() {
    // Each selecting movement is its plain movement's code + 100, found by name.
    for (TZqEditorCommand plain = ecLeft; plain <= ecGotoXY; ++plain) {
        const std::string name = EditorCommandToName(plain);
        // Dropping the leading "ec" gives the common part: ecLeft becomes ecSelLeft, whose code
        // must be ecLeft + 100. A movement added without its selecting partner fails here, since
        // an empty optional equals no command.
        const auto selecting = NameToEditorCommand("ecSel" + name.substr(2));
        QVERIFY2(selecting == TZqEditorCommand(plain + 100), name.c_str());
    }
    for (int i = 0; i <= 9; ++i) {
        // Marker 0 has the first code of each family, so ecGotoMarker3 is 704 and ecSetMarker3 is
        // 754.
        QCOMPARE(NameToEditorCommand("ecGotoMarker" + std::to_string(i)),
                 std::optional(TZqEditorCommand(701 + i)));
        QCOMPARE(NameToEditorCommand("ecSetMarker" + std::to_string(i)),
                 std::optional(TZqEditorCommand(751 + i)));
    }
    // The first loop proves only distances between codes. These spots pin absolute numbers, mostly
    // at the edges of the families, so shifting a whole family is noticed too.
    const std::pair<const char*, int> spots[] = {
        {"ecNone", 0},         {"ecGotoXY", 17},
        {"ecSelectAll", 199},  {"ecDeleteLastChar", 401},
        {"ecChar", 411},       {"ecImeStr", 500},
        {"ecUndo", 601},       {"ecCopy", 604},
        {"ecLineSelect", 617}, {"ecUserFirst", 1001},
    };
    for (const auto& [name, code] : spots) {
        QCOMPARE(NameToEditorCommand(name), std::optional(TZqEditorCommand(code)));
    }
}

void KeyStrokesTest::CommandsWithoutANameAreWrittenAsNumbers() {
    // 18 comes right after ecGotoXY, the last plain movement, and has no name, so it is written in
    // decimal.
    QCOMPARE(EditorCommandToName(18), std::string("18"));
    QCOMPARE(EditorCommandToName(1234), std::string("1234"));
    // Whatever the code, its written form reads back to it.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would not end.
        const auto command = TZqEditorCommand(code);
        // Named codes go through their name and the others through their digits. A text that is
        // refused gives an empty optional, which also counts as a mismatch.
        if (NameToEditorCommand(EditorCommandToName(command)) != command) {
            QFAIL(qPrintable(QString("code %1 does not read back").arg(code)));
        }
    }
}

void KeyStrokesTest::NamesThatAreNoCommandAreRefused() {
    // Numbers must be plain decimal digits that fit in 16 bits, so signs, blanks, a hex prefix, a
    // trailing letter and 65536 are refused. Names must match completely, hence the trailing blank
    // in "ecUp " fails. The settings form can still have blanks around its fields, as a later test
    // shows.
    for (const char* name : {"", "ec", "ecFoo", "ecUp ", "-1", "+3", "65536", "0x10", " 3", "3a"}) {
        QVERIFY2(!NameToEditorCommand(name).has_value(), name);
    }
}

void KeyStrokesTest::ShortCutsEncodeKeyAndModifiers() {
    // The key fills the low byte, and Shift adds 0x2000, Ctrl 0x4000 and Alt 0x8000. Ctrl+Shift+L
    // is therefore 0x4000 + 0x2000 + 0x4C = 0x604C.
    QCOMPARE(ShortCutOf('L', ssCtrl | ssShift), TZqShortCut(0x604C));
    QCOMPARE(ShortCutOf(vkBack, ssAlt | ssShift), TZqShortCut(0xA008));
    QCOMPARE(ShortCutOf(vkUp, ssNone), TZqShortCut(0x26));
    // Modifiers without a key make no shortcut: the result is 0, the value that means unbound, and
    // not 0x4000.
    QCOMPARE(ShortCutOf(0, ssCtrl), TZqShortCut(0));
    QCOMPARE(ShortCutToKey(0x604C), (TZqVirtualKey{'L', ssCtrl | ssShift}));
    QCOMPARE(ShortCutToKey(0xA008), (TZqVirtualKey{vkBack, ssAlt | ssShift}));

    TZqKeyStrokes keystrokes;
    TZqKeyStroke& item = keystrokes.Add();
    item.SetShortCut(scCtrl | 'K');
    item.SetShortCut2(scShift | 'B');
    QCOMPARE(item.Key, std::uint16_t('K'));
    QCOMPARE(item.Shift, ssCtrl);
    QCOMPARE(item.Key2, std::uint16_t('B'));
    QCOMPARE(item.Shift2, ssShift);
    QCOMPARE(item.ShortCut2(), TZqShortCut(scShift | 'B'));
    // Clearing the second shortcut must reset its modifiers together with its key. A leftover
    // Shift2 would make the binding differ from a plain single-key one.
    item.SetShortCut2(0);
    QCOMPARE(item.Key2, std::uint16_t(0));
    QCOMPARE(item.Shift2, ssNone);
}

void KeyStrokesTest::DefaultTableIsTheDocumentedOneInOrder() {
    TZqKeyStrokes keystrokes;
    keystrokes.Add(ecUserFirst, 'Q', ssCtrl);  // emptied first
    keystrokes.SetDefaultKeystrokes();
    QCOMPARE(keystrokes.Count(), 76);
    QCOMPARE(Lines(BindingTexts(keystrokes)), Lines(ExpectedDefaults()));

    // Two bindings with the same pair of shortcuts would leave it open which one a press finds.
    // The set refuses a repeated pair, so this shows that the defaults keep the duplicate rule.
    std::set<std::pair<TZqShortCut, TZqShortCut>> pairs;
    for (int i = 0; i < keystrokes.Count(); ++i) {
        QCOMPARE(keystrokes[i].Key2, std::uint16_t(0));
        QVERIFY(pairs.insert({keystrokes[i].ShortCut(), keystrokes[i].ShortCut2()}).second);
    }
}

void KeyStrokesTest::FindsBindingsByKeyAndByShortCut() {
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    // The defaults take indexes 0 to 75, so this sequence gets 76, the index expected below.
    keystrokes.Add(ecUserFirst, 'K', ssCtrl, 'B', ssNone);

    QCOMPARE(keystrokes.FindKeycode(vkUp, ssShift), 1);
    QCOMPARE(keystrokes.FindKeycode('C', ssCtrl), 41);
    QCOMPARE(keystrokes.FindKeycode('C', ssCtrl | ssShift), 74);
    QCOMPARE(keystrokes.FindKeycode(vkUp, ssCtrl | ssShift), TZqKeyStrokes::npos);
    // A key bound only as the start of a sequence has no binding of its own.
    QCOMPARE(keystrokes.FindKeycode('K', ssCtrl), TZqKeyStrokes::npos);
    QCOMPARE(keystrokes.FindKeycode2('K', ssCtrl, 'B', ssNone), 76);
    // The modifiers of the second key must match too: B with Shift doesn't complete a sequence
    // that ends in plain B.
    QCOMPARE(keystrokes.FindKeycode2('K', ssCtrl, 'B', ssShift), TZqKeyStrokes::npos);
    // A second key of 0 asks for a single-key binding, so this finds plain Up at index 0.
    QCOMPARE(keystrokes.FindKeycode2(vkUp, ssNone, 0, ssNone), 0);
    QCOMPARE(keystrokes.FindShortcut2(scCtrl | vkInsert, 0), 31);
    // A shortcut without modifier bits is just the key code, so 'B' here means B pressed alone.
    QCOMPARE(keystrokes.FindShortcut2(scCtrl | 'K', 'B'), 76);
    QCOMPARE(keystrokes.FindShortcut2(scCtrl | 'K', 0), TZqKeyStrokes::npos);
}

void KeyStrokesTest::DuplicateShortCutIsRefusedAndChangesNothing() {
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    // These references are used after further Add calls, so the collection must keep its items in
    // place while it grows. Ctrl+K alone and Ctrl+K then B can stand side by side because the
    // duplicate rule compares both keys together.
    TZqKeyStroke& sequence = keystrokes.Add(ecUserFirst, 'K', ssCtrl, 'B', ssNone);
    TZqKeyStroke& single = keystrokes.Add(ecUserFirst + 1, 'K', ssCtrl);
    TZqKeyStroke& blank = keystrokes.Add();
    TZqKeyStroke& up = keystrokes[0];

    // Holds what to try and which binding it touches, so that the loop can compare that binding
    // before and after the refusal.
    struct Attempt {
        const char* name;
        std::function<void()> set;
        TZqKeyStroke* item;
    };
    // Each attempt ends on a pair that another binding already has. Ctrl+K alone is free to exist,
    // but giving it B as second key makes it equal to the sequence. The last attempt sets both
    // keys in one call, which must be checked as a pair.
    const Attempt attempts[] = {
        {"a blank binding takes Ctrl+C", [&] { blank.SetShortCut(scCtrl | 'C'); }, &blank},
        {"Up becomes Down", [&] { up.SetShortCut(vkDown); }, &up},
        {"Ctrl+K alone gets B second", [&] { single.SetShortCut2('B'); }, &single},
        {"both keys at once", [&] { blank.SetShortCuts(scCtrl | 'K', 'B'); }, &blank},
    };
    for (const auto& attempt : attempts) {
        const std::string before = BindingText(*attempt.item);
        try {
            attempt.set();
            // Reached only when the setter returned without throwing, which means the duplicate
            // was accepted.
            QFAIL(attempt.name);
        } catch (const EZqKeyError& error) {
            QCOMPARE(error.Message(), std::string("Shortcut already exists"));
        }
        // Compares the whole text, so a setter that stored the new key before checking it would be
        // caught here.
        QCOMPARE(BindingText(*attempt.item), before);
    }

    // Its own keys again, a free pair, and clearing are all accepted.
    up.SetShortCut(vkUp);
    // C is free as the second key after Ctrl+K, although Ctrl+C alone is bound, because the two
    // pairs differ.
    single.SetShortCut2('C');
    QCOMPARE(single.ShortCut2(), TZqShortCut('C'));
    // Clearing the first key doesn't touch the second one, so B stays in place behind an empty
    // first key.
    sequence.SetShortCut(0);
    QCOMPARE(sequence.Key, std::uint16_t(0));
    QCOMPARE(sequence.Key2, std::uint16_t('B'));
}

void KeyStrokesTest::CopyOwnsItsBindings() {
    TZqKeyStrokes original;
    original.SetDefaultKeystrokes();
    TZqKeyStrokes copy;
    // The target starts with two bindings of its own, so the comparison after the assignment also
    // shows that they are replaced and not added to.
    copy.Add(ecUserFirst, 'Q', ssCtrl);
    copy.Add(ecUserFirst, 'W', ssCtrl);
    copy = original;
    QCOMPARE(Lines(BindingTexts(copy)), Lines(BindingTexts(original)));
    // A binding looks for duplicates in the collection it refers to. If copied items still pointed
    // at the original, changes to the copy would be checked against the wrong table.
    QCOMPARE(&copy[0].Collection(), &copy);

    // The copy checks duplicates among its own bindings, and changes stay in it.
    copy[0].SetShortCut(scCtrl | 'Q');
    QCOMPARE(original[0].ShortCut(), TZqShortCut(vkUp));
    // Ctrl+Q was just given to the copy's first binding, so its second one can't take it. The
    // original has no Ctrl+Q yet, and the same change is accepted there on the next line.
    QVERIFY_THROWS_EXCEPTION(EZqKeyError, copy[1].SetShortCut(scCtrl | 'Q'));
    original[1].SetShortCut(scCtrl | 'Q');

    // Copy construction is a separate path from the assignment above and must point the new
    // bindings at the new collection as well.
    TZqKeyStrokes constructed(original);
    QCOMPARE(&constructed[5].Collection(), &constructed);
    QCOMPARE(constructed.Count(), 76);
}

void KeyStrokesTest::SettingsFormRoundTrips() {
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    // This command is 1005 and has no name, so it is saved as a number. It also has a second key,
    // which adds a third field to its value.
    keystrokes.Add(ecUserFirst + 4, 'K', ssCtrl, 'B', ssShift);
    keystrokes.Add(1234, vkUp, ssAlt);

    const TZqKeyStrokeValues values = keystrokes.SaveToValues();
    QCOMPARE(values.size(), std::size_t(78));
    // A value is the command followed by its shortcuts in decimal. Shift+Up is 8192 + 38 = 8230,
    // Ctrl+Shift+L is 16384 + 8192 + 76 = 24652, and Ctrl+K then Shift+B gives 16459 and 8258. The
    // second shortcut is left out when there is none.
    const std::pair<std::string, std::string> spots[] = {
        {"Keystroke1", "ecUp,38"},
        {"Keystroke2", "ecSelUp,8230"},
        {"Keystroke76", "ecLineSelect,24652"},
        {"Keystroke77", "1005,16459,8258"},
        {"Keystroke78", "1234,32806"},
    };
    for (const auto& spot : spots) {
        // The names count from 1 and the vector from 0. Skipping the nine letters of "Keystroke"
        // turns Keystroke76 into index 75.
        const int index = std::stoi(spot.first.substr(9)) - 1;
        QCOMPARE(values[std::size_t(index)], spot);
    }

    TZqKeyStrokes loaded;
    loaded.Add(ecCopy, 'Q', ssCtrl);  // replaced, not kept
    loaded.LoadFromValues(values);
    QCOMPARE(Lines(BindingTexts(loaded)), Lines(BindingTexts(keystrokes)));
    QCOMPARE(&loaded[77].Collection(), &loaded);
    // Up belongs to the first loaded binding, so the refusal shows that loaded items check against
    // their new collection.
    QVERIFY_THROWS_EXCEPTION(EZqKeyError, loaded[77].SetShortCut(vkUp));

    // Names need not be ours, letter case and blanks around fields do not matter.
    loaded.LoadFromValues({{"x", " ECCOPY , 16451 "}, {"y", "ecUp,38,0"}});
    // 16451 is 16384 + 67, which is Ctrl+C. An explicit second shortcut of 0 loads the same as a
    // missing one.
    QCOMPARE(Lines(BindingTexts(loaded)), Lines({"Ctrl+C ecCopy", "Up ecUp"}));
    // An empty list of values gives an empty table, not the defaults.
    loaded.LoadFromValues({});
    QCOMPARE(loaded.Count(), 0);
}

void KeyStrokesTest::UnreadableOrDuplicateSettingsChangeNothing() {
    // Each value breaks one rule of the form: a known command, then one or two shortcuts that are
    // decimal numbers of at most 16 bits.
    const std::pair<const char*, const char*> rows[] = {
        {"unknown command", "ecFoo,38"},
        {"no shortcut", "ecUp"},
        {"shortcut not a number", "ecUp,Up"},
        {"negative shortcut", "ecUp,-38"},
        {"shortcut too big", "ecUp,65536"},
        {"four fields", "ecUp,38,0,0"},
        {"empty value", ""},
    };
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    const QString before = Lines(BindingTexts(keystrokes));
    for (const auto& [why, value] : rows) {
        try {
            // The good first row comes before the bad one on purpose. A loader that stored rows as
            // it read them would have replaced the table by the time it fails, and the comparison
            // below would show it.
            keystrokes.LoadFromValues({{"Keystroke1", "ecDown,40"}, {"Keystroke2", value}});
            QFAIL(why);
        } catch (const EZqKeyError& error) {
            QCOMPARE(error.Message(), "Invalid key binding: Keystroke2=" + std::string(value));
        }
        QCOMPARE(Lines(BindingTexts(keystrokes)), before);
    }
    // Both rows can be read, but they share the shortcut 38. The duplicate rule must therefore
    // cover the loaded rows as a group and leave the old table in place when it fails.
    QVERIFY_THROWS_EXCEPTION(EZqKeyError,
                             keystrokes.LoadFromValues({{"a", "ecUp,38"}, {"b", "ecDown,38"}}));
    QCOMPARE(Lines(BindingTexts(keystrokes)), before);
}

void KeyStrokesTest::KeyPressesBecomeCommands() {
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    // The sequences get user commands in a row, so a result can't be mistaken for a default
    // command. Their first keys have no binding of their own, which is what lets the translator
    // remember them.
    const TZqEditorCommand ctrlKThenB = ecUserFirst;
    const TZqEditorCommand qThenW = ecUserFirst + 1;
    const TZqEditorCommand tabThenX = ecUserFirst + 2;
    const TZqEditorCommand semicolonThenX = ecUserFirst + 3;
    const TZqEditorCommand zeroThenX = ecUserFirst + 4;
    const TZqEditorCommand scrollLockThenX = ecUserFirst + 5;
    keystrokes.Add(ctrlKThenB, 'K', ssCtrl, 'B', ssNone);
    keystrokes.Add(qThenW, 'Q', ssNone, 'W', ssNone);
    keystrokes.Add(tabThenX, vkTab, ssNone, 'X', ssNone);
    keystrokes.Add(semicolonThenX, vkOem1, ssNone, 'X', ssNone);
    keystrokes.Add(zeroThenX, '0', ssNone, 'X', ssNone);
    keystrokes.Add(scrollLockThenX, vkScroll, ssNone, 'X', ssNone);

    // One key press with the command it must return at once. ecNone is expected both for a key
    // that may start a sequence and for one that leads nowhere, so the next press has to tell them
    // apart.
    struct Press {
        std::uint16_t key;
        TZqShiftState shift;
        TZqEditorCommand expected;
    };
    struct Scenario {
        const char* name;
        std::vector<Press> presses;
    };
    // An unbound key is remembered only if its code is from 48 to 145, and the next press is then
    // tried as its second key. Tab is 9 and the semicolon key 186, so their sequences are never
    // completed although they are in the table. A bound key, a completed sequence or an unbound
    // key outside the range drops what was remembered: after Ctrl+K and Escape, B gives ecNone.
    const Scenario scenarios[] = {
        {"a single key", {{vkDown, ssShift, ecSelDown}}},
        {"unbound key alone", {{'J', ssNone, ecNone}}},
        {"sequence with Ctrl", {{'K', ssCtrl, ecNone}, {'B', ssNone, ctrlKThenB}}},
        {"sequence with plain letters", {{'Q', ssNone, ecNone}, {'W', ssNone, qThenW}}},
        {"second key needs its modifiers", {{'K', ssCtrl, ecNone}, {'B', ssShift, ecNone}}},
        {"found sequence is forgotten",
         {{'K', ssCtrl, ecNone}, {'B', ssNone, ctrlKThenB}, {'B', ssNone, ecNone}}},
        {"bound key runs and clears",
         {{'K', ssCtrl, ecNone}, {vkUp, ssNone, ecUp}, {'B', ssNone, ecNone}}},
        {"bound letter runs and clears",
         {{'K', ssCtrl, ecNone}, {'C', ssCtrl, ecCopy}, {'B', ssNone, ecNone}}},
        {"a newer unbound key replaces the older",
         {{'K', ssCtrl, ecNone}, {'J', ssNone, ecNone}, {'B', ssNone, ecNone}}},
        {"unbound key below 48 is not kept", {{vkTab, ssNone, ecNone}, {'X', ssNone, ecNone}}},
        {"unbound key above 145 is not kept", {{vkOem1, ssNone, ecNone}, {'X', ssNone, ecNone}}},
        {"48 is kept", {{'0', ssNone, ecNone}, {'X', ssNone, zeroThenX}}},
        {"145 is kept", {{vkScroll, ssNone, ecNone}, {'X', ssNone, scrollLockThenX}}},
        {"unbound key out of range clears",
         {{'K', ssCtrl, ecNone}, {vkEscape, ssNone, ecNone}, {'B', ssNone, ecNone}}},
    };
    for (const auto& scenario : scenarios) {
        // The remembered key lives in the translator, so each scenario needs a fresh one. Within a
        // scenario the same one is kept from press to press.
        TZqKeyToCommand translator;
        for (std::size_t i = 0; i < scenario.presses.size(); ++i) {
            const Press& press = scenario.presses[i];
            const TZqEditorCommand command =
                translator.KeyToCommand(keystrokes, press.key, press.shift);
            QVERIFY2(command == press.expected,
                     qPrintable(QString("%1, key %2: %3")
                                    .arg(scenario.name)
                                    .arg(i + 1)
                                    .arg(QString::fromStdString(EditorCommandToName(command)))));
        }
    }

    TZqKeyToCommand translator;
    QVERIFY(!translator.HasRememberedKey());
    // The call returns ecNone, but Ctrl+K stays remembered. Without ForgetKey the B below would
    // complete the sequence and return ctrlKThenB.
    translator.KeyToCommand(keystrokes, 'K', ssCtrl);
    QVERIFY(translator.HasRememberedKey());
    translator.ForgetKey();
    QCOMPARE(translator.KeyToCommand(keystrokes, 'B', ssNone), ecNone);
}

// Codes are mostly written as numbers, so a wrong constant in the key table can't agree with
// itself. The modifiers matter for the key as well: an asterisk with Shift is the 8 key, while the
// same Qt key from the numeric pad is 0x6A. Qt reports Shift+Tab as a key of its own, which must
// come back as Tab with Shift.
void KeyStrokesTest::QtKeysMapToVirtualKeys() {
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                                pad = Qt::KeypadModifier;
    struct Row {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t key;
        TZqShiftState shift;
    };
    const Row rows[] = {
        {Qt::Key_Up, none, 0x26, ssNone},
        {Qt::Key_Down, none, 0x28, ssNone},
        {Qt::Key_Left, none, 0x25, ssNone},
        {Qt::Key_Right, none, 0x27, ssNone},
        {Qt::Key_PageUp, none, 0x21, ssNone},
        {Qt::Key_PageDown, none, 0x22, ssNone},
        {Qt::Key_Home, none, 0x24, ssNone},
        {Qt::Key_End, none, 0x23, ssNone},
        {Qt::Key_Insert, none, 0x2D, ssNone},
        {Qt::Key_Delete, none, 0x2E, ssNone},
        {Qt::Key_Backspace, none, 0x08, ssNone},
        {Qt::Key_Return, none, 0x0D, ssNone},
        {Qt::Key_Enter, pad, 0x0D, ssNone},
        {Qt::Key_Tab, none, 0x09, ssNone},
        {Qt::Key_Backtab, shift, 0x09, ssShift},
        {Qt::Key_Escape, none, 0x1B, ssNone},
        {Qt::Key_Space, none, 0x20, ssNone},
        {Qt::Key_F1, none, 0x70, ssNone},
        {Qt::Key_F12, alt, 0x7B, ssAlt},
        {Qt::Key_F24, none, 0x87, ssNone},
        {Qt::Key_NumLock, none, 0x90, ssNone},
        {Qt::Key_ScrollLock, none, 0x91, ssNone},
        {Qt::Key_A, ctrl, 0x41, ssCtrl},
        {Qt::Key_Z, ctrl | shift, 0x5A, ssCtrl | ssShift},
        {Qt::Key_0, ctrl, 0x30, ssCtrl},
        {Qt::Key_9, none, 0x39, ssNone},
        {Qt::Key_Backspace, alt | shift, 0x08, ssAlt | ssShift},
        // What a shifted digit types is the digit's key again.
        {Qt::Key_Exclam, ctrl | shift, '1', ssCtrl | ssShift},
        {Qt::Key_At, shift, '2', ssShift},
        {Qt::Key_ParenRight, shift, '0', ssShift},
        {Qt::Key_Asterisk, shift, '8', ssShift},
        // The numeric pad: digits and operators have codes of their own, the rest moves.
        {Qt::Key_0, pad, 0x60, ssNone},
        {Qt::Key_9, pad, 0x69, ssNone},
        {Qt::Key_Asterisk, pad, 0x6A, ssNone},
        {Qt::Key_Plus, pad, 0x6B, ssNone},
        {Qt::Key_Minus, pad, 0x6D, ssNone},
        {Qt::Key_Period, pad, 0x6E, ssNone},
        {Qt::Key_Slash, pad, 0x6F, ssNone},
        {Qt::Key_Up, pad, 0x26, ssNone},
        {Qt::Key_PageDown, pad | ctrl, 0x22, ssCtrl},
        {Qt::Key_Semicolon, none, 0xBA, ssNone},
        {Qt::Key_Minus, none, 0xBD, ssNone},
        {Qt::Key_BraceRight, shift, 0xDD, ssShift},
        // Meta is no modifier of the bindings; keys they cannot name are 0.
        {Qt::Key_A, Qt::MetaModifier, 0x41, ssNone},
        {Qt::Key_VolumeUp, none, 0, ssNone},
        {Qt::Key_unknown, ctrl, 0, ssCtrl},
    };
    for (const auto& row : rows) {
        const TZqVirtualKey got = VirtualKeyFromQt(row.qtKey, row.modifiers);
        // The key and the shift state are compared together, because an unknown key still reports
        // its modifiers: Ctrl with Key_unknown gives key 0 and ssCtrl.
        QVERIFY2(got == (TZqVirtualKey{row.key, row.shift}),
                 qPrintable(QString("Qt key 0x%1 gave 0x%2 shift %3")
                                .arg(row.qtKey, 0, 16)
                                .arg(got.Key, 0, 16)
                                .arg(got.Shift)));
    }
}

// Joins the two steps tested separately above. Ctrl+Shift+1 can arrive as an exclamation mark, and
// it finds ecSetMarker1 only because the mapping turns it back into the digit key before the
// lookup.
void KeyStrokesTest::QtKeysReachTheirDefaultCommands() {
    TZqKeyStrokes keystrokes;
    keystrokes.SetDefaultKeystrokes();
    struct Row {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        TZqEditorCommand expected;
    };
    const Row rows[] = {
        {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, ecLineSelect},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, ecSetMarker1},
        {Qt::Key_1, Qt::ControlModifier, ecGotoMarker1},
        {Qt::Key_End, Qt::ControlModifier, ecEditorBottom},
        {Qt::Key_PageDown, Qt::KeypadModifier, ecPageDown},
        {Qt::Key_Enter, Qt::KeypadModifier, ecLineBreak},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, ecColumnSelect},
    };
    for (const auto& row : rows) {
        // A new translator for each row keeps an earlier press from being taken as the start of a
        // sequence.
        TZqKeyToCommand translator;
        const TZqVirtualKey key = VirtualKeyFromQt(row.qtKey, row.modifiers);
        QCOMPARE(translator.KeyToCommand(keystrokes, key.Key, key.Shift), row.expected);
    }
}

QTEST_MAIN(KeyStrokesTest)
#include "key_strokes_test.moc"
