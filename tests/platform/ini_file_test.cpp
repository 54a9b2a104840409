// TIniFile: the reading rules (blanks, quotes, the value cut, name-list budget,
// numbers), writing in place with every other line kept, atomic replacement, the
// absence of any cache, and refused writes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "platform/IniFile.h"
#include "tests/platform/PlatformTestSupport.h"

namespace kw {
namespace {

using test::TempDir;

// Runs TIniFile against real files in a temporary folder and checks both what it reads and the
// exact bytes it writes. Ini stores the given bytes as kw.ini and hands back an object on that
// path. The read tests then compare returned values and name lists, while the write tests go round
// TIniFile with Bytes, so that line ends and untouched lines are checked as well. Every call to
// Ini overwrites the same file, so within one test an object from an earlier call looks at the
// newer content.
class IniFileTest : public ::testing::Test {
  protected:
    // A file holding `bytes`, and a TIniFile on it.
    TIniFile Ini(const std::string& bytes) { return TIniFile(dir_.Write("kw.ini", bytes)); }
    // Reads the file without TIniFile, whose trimming would hide changes to blanks, line ends and
    // comments.
    std::string Bytes() const { return dir_.Read("kw.ini"); }
    std::string Path() const { return dir_.File("kw.ini"); }

    // GoogleTest builds a new fixture object for each test, so kw.ini never carries over from one
    // test to the next.
    TempDir dir_;
};

TEST_F(IniFileTest, ValuesLoseBlanksAndOnePairOfQuotes) {
    struct Case {
        const char* name;
        std::string raw;
        std::string expected;
    };
    // The order is trim, then strip one pair of quotes, with no second trim: "  'a b'  " becomes a
    // b, but the blanks inside "  abc " stay. A pair needs two matching quote characters, so a
    // lone quote is kept as text.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"blanks around", " \t abc \t ", "abc"},
        {"blanks inside kept", "a  b", "a  b"},
        {"double quotes", "\"  abc \"", "  abc "},
        {"single quotes", "'x'", "x"},
        {"quotes inside blanks", "  'a b'  ", "a b"},
        {"only one pair", "\"\"x\"\"", "\"x\""},
        {"empty quotes", "\"\"", ""},
        {"mismatched quotes", "\"x'", "\"x'"},
        {"lone quote", "\"", "\""},
        {"quote at one end", "\"abc", "\"abc"},
        {"bracket form keeps the blank", "( leading)", "( leading)"},
        {"empty bracket form", "()", "()"},
        {"equals in value", "a=b=c", "a=b=c"},
        {"empty", "", ""},
        {"only blanks", "   ", ""},
        {"UTF-8 bytes untouched", "gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
    };
    for (const Case& c : cases) {
        // The CR LF end matters: a CR left on the line would end up in the value and fail the
        // comparison.
        TIniFile ini = Ini("[S]\r\nk=" + c.raw + "\r\n");
        EXPECT_EQ(ini.ReadString("S", "k", "default"), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, NamesAndLines) {
    // One file holds the odd cases together: a key before any header, blanks around header and key
    // names, a repeated key, lines that are not keys, mixed line ends, and a second section whose
    // name differs only in case.
    TIniFile ini =
        Ini("early=before any section\n"
            "; comment=not a key\n"
            "[ Option ]\n"
            "  Show Tips  =0\n"
            "Key=first\n"
            "KEY=second\n"
            "no equals sign here\n"
            "=no key\n"
            "[Other]\r\n"
            "key=other\r\n"
            "[option]\n"
            "Late=in a second section of the same name\n");
    EXPECT_EQ(ini.ReadString("Option", "Show Tips", "1"), "0");
    EXPECT_EQ(ini.ReadString("OPTION", "show tips", "1"), "0") << "names ignore case";
    EXPECT_EQ(ini.ReadString("option", "key", ""), "first") << "the first of duplicate keys";
    EXPECT_EQ(ini.ReadString("Other", "Key", ""), "other") << "CR LF lines";
    EXPECT_EQ(ini.ReadString("Option", "Late", "missing"), "missing") << "the first section counts";
    EXPECT_EQ(ini.ReadString("Option", "early", "missing"), "missing");
    // This line does contain an equals sign, but the leading semicolon makes it a comment, so it
    // cannot be reached as a key.
    EXPECT_EQ(ini.ReadString("Option", "; comment", "missing"), "missing");
    EXPECT_EQ(ini.ReadString("Nowhere", "Key", "dflt"), "dflt");
    // A repeated name is listed once, in its first spelling, so KEY adds nothing. The comment, the
    // line without an equals sign and the line with an empty name are left out, and so is Late
    // from the second section.
    EXPECT_EQ(ini.ReadSection("Option"), (std::vector<std::string>{"Show Tips", "Key"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Option", "Other"}));
    // The pairs are built from trimmed names and values, so "  Show Tips  =0" comes back as "Show
    // Tips=0".
    EXPECT_EQ(ini.ReadSectionValues("option"),
              (std::vector<std::string>{"Show Tips=0", "Key=first"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_TRUE(ini.ValueExists("Option", "KEY"));
    EXPECT_FALSE(ini.ValueExists("Option", "no equals sign here"));
}

// Editors on other systems often start UTF-8 files with a byte-order mark; the first
// section must still be seen, and a write keeps the mark.
TEST_F(IniFileTest, ByteOrderMarkBeforeTheFirstSection) {
    TIniFile ini = Ini("\xEF\xBB\xBF[Language]\r\nName=Deutsch\r\n");
    EXPECT_EQ(ini.ReadString("Language", "Name", ""), "Deutsch");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Language"});
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the "a" of "ais" would become part of \xA7.
    ini.WriteString("Language", "Name",
                    "Fran\xC3\xA7"
                    "ais");
    EXPECT_EQ(Bytes(),
              "\xEF\xBB\xBF[Language]\r\nName=Fran\xC3\xA7"
              "ais\r\n");
}

// A language name from the settings can point anywhere; a FIFO or a device must read as
// an empty file at once instead of blocking or reading forever.
TEST_F(IniFileTest, SpecialFilesReadAsEmptyWithoutWaiting) {
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(dir_.File("fifo.ini").c_str(), 0644), 0);
    // /dev/zero opens at once but has no end, so a loop that reads until end of file would never
    // return.
    for (const std::string& path : {dir_.File("fifo.ini"), std::string("/dev/zero")}) {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Language", "Name", "none"), "none") << path;
        EXPECT_TRUE(ini.ReadSections().empty()) << path;
    }
    // Reading as empty does not make the path writable: a write must throw instead of treating the
    // FIFO as an empty settings file.
    EXPECT_THROW(TIniFile(dir_.File("fifo.ini")).WriteString("A", "k", "v"), EIniFileError);
}

// Neither the constructor nor a read may throw for an absent file; each read hands back the
// caller's own default.
TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
    TIniFile ini(dir_.File("absent.ini"));
    EXPECT_EQ(ini.ReadString("Option", "Language", "langeng.ini"), "langeng.ini");
    EXPECT_EQ(ini.ReadInteger("Option", "History Records", 50), 50);
    EXPECT_TRUE(ini.ReadBool("Option", "Show Splash", true));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_TRUE(ini.ReadSection("Option").empty());
}

TEST_F(IniFileTest, LongValuesAreCutTo2047Bytes) {
    const std::string a2047(2047, 'a');
    struct Case {
        const char* name;
        std::string raw;
        std::string expected;
    };
    // In the quoted case the raw value has 2050 bytes. Stripping the quotes leaves 2048 and the
    // cut leaves 2047; cutting first would lose the closing quote and keep the opening one. In the
    // last case 2045 letters plus a two-byte character make exactly 2047, so the character stays.
    const Case cases[] = {
        {"exactly the limit", a2047, a2047},
        {"longer", std::string(5000, 'a'), a2047},
        {"quotes stripped before the cut", "\"" + a2047 + "b\"", a2047},
        // 2046 ASCII bytes, then a two-byte character straddling the limit: the cut drops it
        // whole rather than leave half a character behind.
        {"no split character", std::string(2046, 'a') + "\xC3\xA9xyz", std::string(2046, 'a')},
        {"whole character at the edge", std::string(2045, 'a') + "\xC3\xA9xyz",
         std::string(2045, 'a') + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TIniFile ini = Ini("[S]\nk=" + c.raw + "\n");
        EXPECT_EQ(ini.ReadString("S", "k", ""), c.expected) << c.name;
        // The limit covers the value alone: with "k=" in front, the longest entry here has 2049
        // bytes.
        EXPECT_EQ(ini.ReadSectionValues("S").at(0), "k=" + c.expected) << c.name;
    }
}

// Name lists hold at most 16384 bytes, each name counting one terminating zero; the
// first name that does not fit ends the list.
TEST_F(IniFileTest, NameListsStopAtTheByteBudget) {
    // Pads the number with k to exactly `length` bytes, which keeps the names distinct so that
    // none is dropped as a duplicate. `length` must not be below the number of digits, or the
    // unsigned subtraction wraps.
    const auto name = [](int i, size_t length) {
        std::string text = std::to_string(i);
        return text + std::string(length - text.size(), 'k');
    };
    std::string keys = "[S]\n";
    std::string sections;
    for (int i = 0; i < 200; ++i) {
        keys += name(i, 99) + "=v\n";  // 100 bytes each with its zero: 163 would need 16300+
        sections += "[" + name(i, 99) + "]\n";
    }
    // 163 names use 16300 bytes; one more would make 16400, past the budget of 16384.
    EXPECT_EQ(Ini(keys).ReadSection("S").size(), 163u);
    EXPECT_EQ(Ini(sections).ReadSections().size(), 163u);

    // Exactly the budget: 16 names of 1023 bytes plus their zeros fill 16384 bytes.
    std::string exact = "[S]\n";
    for (int i = 0; i < 16; ++i) exact += name(i, 1023) + "=v\n";
    // Filling the budget to the last byte is allowed; only going past it ends the list.
    EXPECT_EQ(Ini(exact).ReadSection("S").size(), 16u);

    // A name that does not fit hides the small names after it as well.
    std::string blocked = "[S]\n" + name(0, 16000) + "=v\n" + name(1, 400) + "=v\nsmall=v\n";
    // The first name uses 16001 bytes and leaves 383. The second needs 401 and ends the list,
    // although "small" would need only 6.
    EXPECT_EQ(Ini(blocked).ReadSection("S"), std::vector<std::string>{name(0, 16000)});
}

TEST_F(IniFileTest, IntegersAndBools) {
    struct Case {
        std::string raw;
        int expected;  // with default 77
    };
    // Decimal text must fit an int, so 2147483648 falls back to the default. Hex may fill all 32
    // bits and is then taken as signed, which makes $FFFFFFFF -1, while $100000000 needs a 33rd
    // bit and is refused. A sign goes before the prefix: -$10 is -16, but $-1 is malformed.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {" 42 ", 42},
        {"'5'", 5},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        // malformed: the whole trimmed value must be a number
        {"2147483648", 77},
        {"-2147483649", 77},
        {"$100000000", 77},
        {"12abc", 77},
        {"abc", 77},
        {"", 77},
        {"$", 77},
        {"0x", 77},
        {"1 2", 77},
        {"1.5", 77},
        {"--1", 77},
        {"$-1", 77},
    };
    // No valid case equals 77, so a fallback to the default cannot be mistaken for a parsed
    // number.
    for (const Case& c : cases) {
        TIniFile ini = Ini("[S]\nn=" + c.raw + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "n", 77), c.expected) << "value \"" << c.raw << "\"";
    }

    TIniFile bools = Ini("[B]\nzero=0\none=1\ntwo=2\nminus=-1\nword=yes\n");
    EXPECT_FALSE(bools.ReadBool("B", "zero", true));
    EXPECT_TRUE(bools.ReadBool("B", "one", false));
    EXPECT_TRUE(bools.ReadBool("B", "two", false)) << "any nonzero number is true";
    EXPECT_TRUE(bools.ReadBool("B", "minus", false));
    EXPECT_FALSE(bools.ReadBool("B", "word", false)) << "not a number: the default";
    // Asking for the same word with both defaults shows that the default itself comes back, not a
    // fixed false.
    EXPECT_TRUE(bools.ReadBool("B", "word", true));
    EXPECT_TRUE(bools.ReadBool("B", "missing", true));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineAndEndLinesWithCrLf) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A write turns every line end into CR LF. A new key goes after the section's last key, or
    // straight after the header when there is none, as with ";c=1". In the "about B" case c=3
    // lands before the blank line, so that line and the comment stay with the next section. The
    // last case stores the blanks around (x), though a later read would trim them.
    const Case cases[] = {
        {"first write creates the file", "", "Option", "Show Tips", "0",
         "[Option]\r\nShow Tips=0\r\n"},
        {"new section after a blank line", "[A]\r\na=1\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"no second blank line", "[A]\na=1\n\n", "B", "b", "2", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"new key after the last key, before blanks and the next section's comment",
         "; head\n[A]\na=1\n\n; about B\n[B]\nb=2\n", "a", "c", "3",
         "; head\r\n[A]\r\na=1\r\nc=3\r\n\r\n; about B\r\n[B]\r\nb=2\r\n"},
        {"new key in an empty section", "[A]\n\n[B]\n", "A", "k", "v", "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"replaced value keeps the file's key spelling", "[a]\n  Key = old \n", "A", "KEY", "new",
         "[a]\r\nKey=new\r\n"},
        {"only the first duplicate changes", "[A]\nk=1\nk=2\n", "A", "k", "3",
         "[A]\r\nk=3\r\nk=2\r\n"},
        {"unknown lines byte for byte", "junk \t line\n[A]\n;c=1\n  odd \x01 bytes \n", "A", "k",
         "v", "junk \t line\r\n[A]\r\nk=v\r\n;c=1\r\n  odd \x01 bytes \r\n"},
        {"last line without a line end", "[A]\na=1", "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
        {"value written as given", "", "S", "h", " (x) ", "[S]\r\nh= (x) \r\n"},
    };
    for (const Case& c : cases) {
        // An empty `before` stands for no file at all, so the kw.ini left by the previous case has
        // to go.
        if (c.before.empty()) {
            std::filesystem::remove(Path());
        } else {
            dir_.Write("kw.ini", c.before);
        }
        TIniFile(Path()).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(Bytes(), c.after) << c.name;
    }
}

TEST_F(IniFileTest, WrittenValuesReadBack) {
    TIniFile ini(Path());
    ini.WriteInteger("Viewer", "Color", -16777201);
    ini.WriteBool("Option", "Show Splash", false);
    ini.WriteBool("Option", "Menu Style", true);
    // Reads trim outer blanks, so a blank that must survive is kept inside the brackets, which
    // come back as part of the value.
    ini.WriteString("Search String", "1", "( leading blank)");
    EXPECT_EQ(ini.ReadInteger("viewer", "color", 0), -16777201);
    EXPECT_EQ(ini.ReadString("Option", "Show Splash", ""), "0");
    EXPECT_EQ(ini.ReadString("Option", "Menu Style", ""), "1");
    EXPECT_FALSE(ini.ReadBool("Option", "Show Splash", true));
    EXPECT_EQ(ini.ReadString("Search String", "1", ""), "( leading blank)");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    const std::string file =
        "[A]\na=1\n; inside A\nb=2\n\n; about B\n[B]\nx=1\n\n[C]\nc=3\n[b]\ny=2\n";
    TIniFile ini = Ini(file);
    // Both [B] and [b] go, although reads look only at the first section of a name; otherwise the
    // second would surface once the first was gone. The comment "; about B" stands above the
    // header, so it counts as part of the section before and stays.
    ini.EraseSection("b");
    EXPECT_EQ(Bytes(), "[A]\r\na=1\r\n; inside A\r\nb=2\r\n\r\n; about B\r\n[C]\r\nc=3\r\n")
        << "every section of the name goes, the separating blank lines with it";
    EXPECT_FALSE(ini.SectionExists("B"));

    // The key name ignores case too, so "A" removes a=1; b is still found beyond the comment line.
    ini.DeleteKey("A", "A");
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"b"});
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"C"});

    // Nothing to remove: the file is not rewritten (its LF line ends survive).
    TIniFile untouched = Ini("[A]\na=1\n");
    untouched.EraseSection("Missing");
    untouched.DeleteKey("A", "missing");
    untouched.DeleteKey("Missing", "a");
    // A rewrite would have turned the LF ends into CR LF, so unchanged bytes prove that nothing
    // was written.
    EXPECT_EQ(Bytes(), "[A]\na=1\n");
}

TEST_F(IniFileTest, ReplaceSectionRewritesItInPlace) {
    TIniFile ini =
        Ini("[Search String]\n1=(old)\n; note\n2=(older)\n\n; about options\n[Option]\nx=1\n"
            "[search string]\n9=(duplicate)\n");
    // The header keeps its place and spelling, while the old keys and "; note" are replaced. The
    // blank line and the comment above [Option] stay, and the later [search string] is removed. Of
    // the two entries named 1 the first wins, matching how duplicates are read.
    ini.ReplaceSection("Search String", {{"1", "(new)"}, {"2", "( two)"}, {"1", "(dropped)"}});
    EXPECT_EQ(Bytes(),
              "[Search String]\r\n1=(new)\r\n2=( two)\r\n\r\n; about options\r\n"
              "[Option]\r\nx=1\r\n");

    ini.ReplaceSection("Default Filter", {{"C files", "*.c;*.h"}});
    EXPECT_EQ(ini.ReadString("Default Filter", "c files", ""), "*.c;*.h");
    // An empty list leaves the bare header behind, unlike EraseSection, which removes the section
    // itself.
    ini.ReplaceSection("Default Filter", {});
    EXPECT_TRUE(ini.SectionExists("Default Filter"));
    EXPECT_TRUE(ini.ReadSection("Default Filter").empty());

    const std::string before = Bytes();
    // A good entry comes before the bad one on purpose: all entries must be checked before
    // anything is written.
    EXPECT_THROW(ini.ReplaceSection("Option", {{"ok", "1"}, {"bad=key", "2"}}), EIniFileError);
    EXPECT_THROW(ini.ReplaceSection("Option", {{"ok", "line\nbreak"}}), EIniFileError);
    EXPECT_EQ(Bytes(), before) << "a refused entry refuses the whole section";
}

TEST_F(IniFileTest, NoCacheBetweenObjectsOrAgainstOtherWriters) {
    TIniFile reader = Ini("[Internal Viewer]\nFont Size=10\n");
    EXPECT_EQ(reader.ReadInteger("Internal Viewer", "Font Size", 0), 10);

    // The reader existed before these writes, so it can see them only by going back to the file on
    // each call.
    TIniFile writer(Path());
    writer.WriteInteger("Internal Viewer", "Font Size", 12);
    writer.WriteString("Regular Expression Template", "Digits", "\\d+");
    EXPECT_EQ(reader.ReadInteger("Internal Viewer", "Font Size", 0), 12);
    EXPECT_EQ(reader.ReadSection("Regular Expression Template"),
              std::vector<std::string>{"Digits"});

    dir_.Write("kw.ini", "[Internal Viewer]\nFont Size=8\n");  // another program's edit
    EXPECT_EQ(reader.ReadInteger("Internal Viewer", "Font Size", 0), 8);
    // A write also starts from the file as it is now: Font Size stays 8, and the template section
    // dropped by the outside edit does not come back.
    reader.WriteString("Internal Viewer", "Zero Leading", "1");
    EXPECT_EQ(Bytes(), "[Internal Viewer]\r\nFont Size=8\r\nZero Leading=1\r\n");
}

TEST_F(IniFileTest, WriteKeepsPermissionBits) {
    TIniFile ini = Ini("[A]\na=1\n");
    ::chmod(Path().c_str(), 0640);
    // Replacing a file by renaming another over it brings in the new file's mode, so the old
    // permission bits have to be carried over.
    ini.WriteString("A", "a", "2");
    EXPECT_EQ(test::ModeOf(Path()), 0640u);
    EXPECT_EQ(ini.ReadString("A", "a", ""), "2");
}

// The owner write bit decides, so the refusal holds for root too (where access() says
// every file is writable).
TEST_F(IniFileTest, ReadOnlySettingsFileIsRefusedAndUnchanged) {
    const std::string before = "[Option]\nShow Tips=1\n";
    // Renaming over a file needs write permission on the folder, not on the file, so mode 0444
    // would not stop a replacement by itself; the write has to check the mode first.
    TIniFile ini = Ini(before);
    ::chmod(Path().c_str(), 0444);
    // A plain EXPECT_THROW would not let the test look at the error's Path and message.
    try {
        ini.WriteBool("Option", "Show Tips", false);
        FAIL() << "the write was accepted";
    } catch (const EIniFileError& error) {
        EXPECT_EQ(error.Path, Path());
        EXPECT_NE(std::string(error.what()).find("Cannot write settings file " + Path() + ": "),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(test::ModeOf(Path()), 0444u);
    EXPECT_TRUE(ini.ReadBool("Option", "Show Tips", false));
}

TEST_F(IniFileTest, OtherRefusedWritesChangeNothing) {
    // No folder to put the temporary file in.
    TIniFile nowhere(dir_.File("no/such/folder/kw.ini"));
    EXPECT_THROW(nowhere.WriteString("A", "k", "v"), EIniFileError);
    // The failed write must not create the missing folders on its way.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("no")));

    // A folder where the settings file should be: it cannot be read, so it is not replaced.
    std::filesystem::create_directory(dir_.File("folder.ini"));
    EXPECT_THROW(TIniFile(dir_.File("folder.ini")).WriteString("A", "k", "v"), EIniFileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.File("folder.ini")));

    // Texts that could not be read back as written.
    const std::string before = "[A]\na=1\n";
    TIniFile ini = Ini(before);
    // Each name would change meaning in the file: "k=x" would be split at its first equals sign, a
    // blank name trims to nothing, "[k" looks like a header and ";k" like a comment, "A]" puts a
    // second bracket in the header, and a CR or LF breaks the line in two.
    const std::pair<const char*, const char*> badNames[] = {
        {"A", "k=x"}, {"A", ""},   {"A", "  "},  {"A", "[k"},
        {"A", ";k"},  {"A]", "k"}, {"A\n", "k"}, {"A", "k\r"},
    };
    for (const auto& [section, key] : badNames) {
        EXPECT_THROW(ini.WriteString(section, key, "v"), EIniFileError) << section << "/" << key;
    }
    // Written as given, this value would end its line and add an [Option] section with a Language
    // key of its own.
    EXPECT_THROW(ini.WriteString("A", "a", "two\r\n[Option]\r\nLanguage=x"), EIniFileError);
    EXPECT_THROW(ini.WriteString("A", "a", "line\nbreak"), EIniFileError);
    EXPECT_EQ(Bytes(), before);

    // No temporary files are left behind by any of it.
    int entries = 0;
    // The iterator skips the dot entries, so a leftover temporary file would raise the count above
    // two.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // kw.ini and folder.ini
}

}  // namespace
}  // namespace kw
