// The library's default writers on real settings files, and loading the library from
// a program folder: what every caller sees when the library or an export is missing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "foundation/ResourceLibrary.h"
#include "platform/IniFile.h"
#include "platform/SharedLibrary.h"
#include "resources/DefaultTemplates.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

// The tests look the templates up under this name, so it must match the section DefRegExp writes.
constexpr const char* TemplateSection = "Regular Expression Template";

// Every test gets a new fixture object, and with it a freshly loaded library and its own folder,
// so a kw.ini written by one test is not seen by the next.
class ResourceDefaults : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = LoadResourceLibrary(test::BinFolder());
        ASSERT_NE(library_, nullptr) << "libZqRes.so not found in " << KW_BIN_DIR;
    }
    std::unique_ptr<TResourceLibrary> library_;
    test::TempFolder folder_;
};

TEST_F(ResourceDefaults, DefRegExpOverwritesItsOwnNamesAndKeepsTheUsersOthers) {
    // "real number" is in lower case on purpose: the default of that name has to replace its value
    // whatever the case, not add a second key.
    folder_.Write("kw.ini",
                  "[Option]\r\nLanguage=langeng.ini\r\n"
                  "[Regular Expression Template]\r\nMy Hex=(0x[0-9a-f]+)\r\nreal number=mine\r\n"
                  "Word=(\\w+)\r\n");
    library_->DefRegExp(folder_.File("kw.ini"));

    TIniFile ini(folder_.File("kw.ini"));
    // The replaced key keeps its place and the user's spelling, and the defaults that were not
    // there are added after the user's last key.
    EXPECT_EQ(ini.ReadSection(TemplateSection),
              (std::vector<std::string>{"My Hex", "real number", "Word", "Integer Number",
                                        "International Phone", "E-Mail Address", "Internet URL"}));
    EXPECT_EQ(ini.ReadString(TemplateSection, "My Hex", "?"), "(0x[0-9a-f]+)");
    EXPECT_EQ(ini.ReadString(TemplateSection, "Word", "?"), R"((\w+))");
    // Names are found whatever their case, so this also reads the new value under "real number".
    // The "?" default makes a missing key fail rather than pass for an empty expression.
    for (const auto& [name, expression] : res::DefaultTemplates)
        EXPECT_EQ(ini.ReadString(TemplateSection, name, "?"), expression) << name;
    EXPECT_EQ(ini.ReadString("Option", "Language", ""), "langeng.ini");
}

// With no file to begin with, the key order comes from the writer alone and must be that of
// DefaultTemplates.
TEST_F(ResourceDefaults, DefRegExpCreatesAMissingFileInOrder) {
    library_->DefRegExp(folder_.File("kw.ini"));
    std::vector<std::string> names;
    for (const auto& entry : res::DefaultTemplates) names.push_back(entry.Name);
    EXPECT_EQ(TIniFile(folder_.File("kw.ini")).ReadSection(TemplateSection), names);
}

TEST_F(ResourceDefaults, DefColorPaletteWritesTheFourPalettes) {
    library_->DefColorPalette(folder_.File("kw.ini"));
    TIniFile ini(folder_.File("kw.ini"));
    EXPECT_EQ(ini.ReadSectionValues("Viewer Color Palettes"),
              (std::vector<std::string>{"Defaults=0", "Classic=1", "Twilight=2", "Ocean=3"}));
    // The key count catches a missing or extra column, which the sample values below would not
    // notice.
    for (const char* palette : {"Defaults", "Classic", "Twilight", "Ocean"})
        EXPECT_EQ(ini.ReadSection(palette).size(), 12u) << palette;
    // One row per palette column, and the system colours' signed form.
    const std::tuple<const char*, const char*, int> values[] = {
        {"Defaults", "Normal Background", -2147483643},
        {"Defaults", "Normal Text Color", -2147483640},
        {"Defaults", "Selected Background", -2147483635},
        {"Defaults", "Selected Text Color", -2147483634},
        {"Defaults", "Line No. Background", -2147483633},
        {"Defaults", "Selected Replaced Text Color", 65280},
        {"Classic", "Normal Background", 8388608},
        {"Classic", "Replaced Text Color", 16711935},
        {"Twilight", "Focus Background", 8421376},
        {"Twilight", "Selected Matching Text Color", 16711935},
        {"Ocean", "Focus Background", 12632256},
        {"Ocean", "Normal Background", 16776960},
        {"Ocean", "Replaced Text Color", 0},
    };
    // The default of 1 is none of the expected values, so a missing key cannot pass; 0 would hide
    // a missing Ocean "Replaced Text Color". The negative values have the top bit set: -2147483643
    // is 0x80000005 as a signed 32-bit number.
    for (const auto& [palette, key, value] : values)
        EXPECT_EQ(ini.ReadInteger(palette, key, 1), value) << palette << "/" << key;
}

TEST_F(ResourceDefaults, DefColorPaletteTwiceGivesTheSameFileAsOnce) {
    // The file starts with one palette key holding another value and one key of the user's, so the
    // first run has something to replace and something to keep.
    folder_.Write("kw.ini", "[Ocean]\r\nNormal Background=1\r\nMy Key=7\r\n");
    library_->DefColorPalette(folder_.File("kw.ini"));
    std::string once = folder_.Read("kw.ini");
    library_->DefColorPalette(folder_.File("kw.ini"));
    // The whole text is compared, so a second run that repeated a key or added a blank line would
    // fail even if every value still read the same.
    EXPECT_EQ(folder_.Read("kw.ini"), once);
    EXPECT_EQ(TIniFile(folder_.File("kw.ini")).ReadInteger("Ocean", "My Key", 0), 7);
}

TEST_F(ResourceDefaults, UnwritableSettingsFailSilentlyAndChangeNothing) {
    // The old value "mine" is one that a successful DefRegExp would replace, so unchanged text
    // shows that no write took place.
    const std::string original = "[Regular Expression Template]\r\nReal Number=mine\r\n";
    folder_.Write("kw.ini", original);
    chmod(folder_.File("kw.ini").c_str(), 0444);
    library_->DefRegExp(folder_.File("kw.ini"));
    library_->DefColorPalette(folder_.File("kw.ini"));
    EXPECT_EQ(folder_.Read("kw.ini"), original);

    // The folder itself is missing, and the writers must neither create it nor report an error;
    // the empty path gets the same silence.
    const std::string inMissingFolder = folder_.File("no such folder/kw.ini");
    library_->DefRegExp(inMissingFolder);
    library_->DefColorPalette(inMissingFolder);
    library_->DefRegExp("");
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
    // The default-made second iterator marks the end of the listing. One entry means kw.ini alone,
    // so a temporary file left by a failed write would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1)
        << "a failed write left a file behind";
}

TEST(ResourceDefaultsExport, NullPathIsIgnored) {
    auto shared =
        TSharedLibrary::Open(test::BinFolder() + SharedLibraryFileName(ResourceLibraryName));
    ASSERT_NE(shared, nullptr);
    for (const char* name : {"DefRegExp", "DefColorPalette"}) {
        auto write = reinterpret_cast<void (*)(const char*, void*)>(shared->Symbol(name));
        ASSERT_NE(write, nullptr) << name;
        // There is no result to check: the test passes if the call returns without crashing.
        write(nullptr, nullptr);
    }
}

TEST(LoadResourceLibrary, FromTheProgramFolder) {
    test::TestProgramFolder settings;
    EXPECT_EQ(LoadResourceLibrary(), nullptr) << "a program folder without the library";
    // Without an argument the loader goes by ProgramFolder, so the call that gave null above now
    // finds the library.
    ProgramFolder = test::BinFolder();
    auto library = LoadResourceLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->LoadString(1038), "amp");
}

TEST(LoadResourceLibrary, MissingOrBrokenLibraryGivesNoneAndCallersGetEmptyTexts) {
    test::TempFolder folder;
    EXPECT_EQ(LoadResourceLibrary(folder.Folder()), nullptr);
    // The file has the right name but cannot be loaded, which is a different failure from the
    // missing file before it.
    folder.Write(SharedLibraryFileName(ResourceLibraryName), "not a library at all");
    EXPECT_EQ(LoadResourceLibrary(folder.Folder()), nullptr);
    // Callers may pass on a failed load unchecked: a null library gives an empty text. Number 1038
    // does exist, as the last line shows, so the empty text comes from the null alone.
    EXPECT_EQ(LoadResourceString(nullptr, 1038), "");
    auto library = LoadResourceLibrary(test::BinFolder());
    EXPECT_EQ(LoadResourceString(library.get(), 1038), "amp");
}

TEST(LoadResourceLibrary, ALibraryWithoutTheExportsGivesNone) {
    // A real shared library, but not ours: it loads and has none of the four exports.
    const char* candidates[] = {"/lib/x86_64-linux-gnu/libm.so.6",
                                "/usr/lib/x86_64-linux-gnu/libm.so.6", "/lib64/libm.so.6",
                                "/usr/lib/libm.so.6"};
    for (const char* path : candidates) {
        if (!std::filesystem::exists(path)) continue;
        test::TempFolder folder;
        // copy_file follows a symbolic link and copies the library it points to, under the name
        // the loader looks for.
        std::filesystem::copy_file(path, folder.File(SharedLibraryFileName(ResourceLibraryName)));
        // Proves that the copy loads, so the null below can only come from the exports it lacks.
        ASSERT_NE(TSharedLibrary::Open(folder.File(SharedLibraryFileName(ResourceLibraryName))),
                  nullptr);
        EXPECT_EQ(LoadResourceLibrary(folder.Folder()), nullptr);
        // One library is enough, and returning here keeps a finished test from reaching the skip,
        // which is for systems with none of the paths.
        return;
    }
    GTEST_SKIP() << "no system math library found to stand in for a foreign library";
}

}  // namespace
}  // namespace kw
