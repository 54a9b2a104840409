// The string tables of the built resource library, read the way the character table
// reads them: entity names at 1000 + code, character names and formats at 2000 + code.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "foundation/ResourceLibrary.h"
#include "platform/SharedLibrary.h"
#include "platform/TextFormat.h"
#include "tests/resources/ResourceTestSupport.h"

namespace kw {
namespace {

// Checks the texts of the resource library by number through the loader class, then through the
// raw exported function. The fixture loads the library once for its tests and shares it through a
// static pointer that Text reads. Fixed samples come first, then sweeps over the codes up to 255
// check the tables as a whole. The last test stands outside the fixture and opens the library
// itself, to check buffer sizes and return values.
class ResourceStrings : public ::testing::Test {
  protected:
    // The raw pointer takes over ownership here, so TearDownTestSuite has to delete it; deleting
    // null after a failed load does nothing.
    static void SetUpTestSuite() { library_ = LoadResourceLibrary(test::BinFolder()).release(); }
    static void TearDownTestSuite() { delete library_; }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so Text does not dereference
        // a null library_.
        ASSERT_NE(library_, nullptr) << "libZqRes.so not found in " << KW_BIN_DIR;
    }
    static std::string Text(int id) { return library_->LoadString(id); }
    static TResourceLibrary* library_;
};
TResourceLibrary* ResourceStrings::library_ = nullptr;

TEST_F(ResourceStrings, NumberedTexts) {
    // The first code of each group is the slot of its format: 2065 is 2000 + 65, the code of 'A',
    // while 2090, for 'Z', is empty.
    const std::pair<int, const char*> cases[] = {
        {1000, "(Unused)"},
        {1034, "quot"},
        {1038, "amp"},
        {1060, "lt"},
        {1062, "gt"},
        {1160, "nbsp"},
        {1169, "copy"},
        {1198, "AElig"},
        {1215, "times"},
        {1247, "divide"},
        {1255, "yuml"},
        {1128, ""},  // no entity for the euro sign's code
        {1065, ""},
        {2000, "NUL"},
        {2009, "Horizontal tab"},
        {2034, "Quotation mark"},
        {2046, "Period (fullstop)"},
        {2092, "Reverse solidus (backslash)"},
        {2128, "Euro sign"},
        {2198, "Capital AE dipthong (ligature)"},
        {2255, "Small y, dieresis or umlaut mark"},
        {2048, "Digit %s"},
        {2065, "Latin capital letter %s"},
        {2097, "Latin small letter %s"},
        {2049, ""},  // digits, letters: the caller formats the group's text
        {2090, ""},
        {2122, ""},
        {2127, ""},  // codes without a name
        {2129, ""},
        {2157, ""},
        {999, ""},  // outside the tables
        {2256, ""},
        {0, ""},
        {2, ""},
        {-1, ""},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(Text(id), text) << "string " << id;
}

// String 1 is the version the About box shows beside the program's.
TEST_F(ResourceStrings, TheLibraryNamesItsVersion) {
    const std::string version = Text(1);
    int major = -1, minor = -1, patch = -1;
    EXPECT_EQ(std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &patch), 3) << version;
    EXPECT_GE(major, 0);
}

TEST_F(ResourceStrings, EntityNamesExistForExactlyTheHtml4Latin1Codes) {
    // Starts at 1 because 1000 + 0 holds the "(Unused)" text, which would pass for an entity name.
    for (int code = 1; code <= 255; ++code) {
        bool expected = code == 34 || code == 38 || code == 60 || code == 62 || code >= 160;
        EXPECT_EQ(!Text(1000 + code).empty(), expected) << "code " << code;
    }
    // 160 to 255 are 96 codes, so a name given twice would leave fewer than 96 in the set.
    std::set<std::string> distinct;
    for (int code = 160; code <= 255; ++code) distinct.insert(Text(1000 + code));
    EXPECT_EQ(distinct.size(), 96u);
}

TEST_F(ResourceStrings, EveryCodeGetsANameOrTheUnusedText) {
    // The character table's rule: group formats for digits and letters, else 2000 + code,
    // and "(Unused)" when that is empty.
    const std::set<int> unnamed = {127, 129, 141, 143, 144, 157};
    for (int code = 0; code <= 255; ++code) {
        std::string letter(1, static_cast<char>(code));
        std::string name;
        if (code >= '0' && code <= '9')
            name = FormatText(Text(2048), {letter});
        else if (code >= 'A' && code <= 'Z')
            name = FormatText(Text(2065), {letter});
        else if (code >= 'a' && code <= 'z')
            name = FormatText(Text(2097), {letter});
        else
            name = Text(2000 + code);
        if (name.empty()) name = Text(1000);
        // Compared both ways: code 127 must end as "(Unused)", and a code outside the set must
        // not.
        EXPECT_EQ(name == "(Unused)", unnamed.count(code) == 1) << "code " << code;
    }
    // The loop only tells named codes from unnamed ones, so the formatted wording is checked here.
    EXPECT_EQ(FormatText(Text(2065), {std::string("A")}), "Latin capital letter A");
    EXPECT_EQ(FormatText(Text(2048), {std::string("7")}), "Digit 7");
    EXPECT_EQ(FormatText(Text(2097), {std::string("z")}), "Latin small letter z");
}

TEST(ResourceStringExport, CopiesOnlyWhatFitsAndRefusesNoBuffer) {
    // load points into this library, so shared has to live until the last call.
    auto shared =
        TSharedLibrary::Open(test::BinFolder() + SharedLibraryFileName(ResourceLibraryName));
    ASSERT_NE(shared, nullptr);
    auto load = reinterpret_cast<int (*)(int, char*, int)>(shared->Symbol("ZqResString"));
    ASSERT_NE(load, nullptr);
    // Filled beforehand, so a terminator found later was written by the call.
    char buffer[8] = "xxxxxxx";
    // The size counts the terminator but the result does not: 4 bytes hold "amp" and its NUL,
    // giving 3.
    EXPECT_EQ(load(1038, buffer, 4), 3);
    EXPECT_STREQ(buffer, "amp");
    EXPECT_EQ(load(1038, buffer, 3), 2);  // cut, still terminated
    EXPECT_STREQ(buffer, "am");
    EXPECT_EQ(load(1038, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(load(1038, buffer, 0), 0);
    EXPECT_EQ(load(1038, nullptr, 8), 0);
    EXPECT_EQ(load(1128, buffer, 8), 0);
}

}  // namespace
}  // namespace kw
