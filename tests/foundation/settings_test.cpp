// The start-up step: paths beside the program, the two settings it reads, and the
// language file it opens (a missing one is no error).
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/LangText.h"
#include "foundation/Settings.h"
#include "platform/ProgramPath.h"
#include "tests/support/TestSettings.h"

namespace kw {
namespace {

// The tests check the start-up step through the namespace's global paths, files and limit, which
// InitSettings fills and DoneSettings clears. TestProgramFolder gives a test its own program
// folder with the settings already opened in it, so a test that writes kw.ini afterwards has to
// call InitSettings again to have it read. Because the globals outlive a test, each one ends with
// DoneSettings, run by the fixture's destructor or called directly where no fixture is used.
TEST(InitSettings, BuildsThePathsInTheProgramFolder) {
    test::TestProgramFolder program;
    const std::string folder = program.Folder();
    // The expected paths below are made by plain joining, so without the final '/' the later
    // comparisons would mean nothing.
    ASSERT_EQ(folder.back(), '/');
    EXPECT_EQ(ProgramFolder, folder);
    EXPECT_EQ(ResultLogPath, folder + "KWResult.Txt");
    EXPECT_EQ(SettingsPath, folder + "kw.ini");
    EXPECT_EQ(OptionsPath, folder + "kw.dat");
    EXPECT_EQ(BackupListPath, folder + "Backup.lst");
    EXPECT_EQ(HelpFolder, folder + "help/");
    EXPECT_EQ(LanguagePath, folder + "lang/langeng.ini");
    // Asserted, not expected: the next line dereferences the pointer.
    ASSERT_NE(SettingsFile, nullptr);
    EXPECT_EQ(SettingsFile->FileName(), SettingsPath);
    ASSERT_NE(LanguageFile, nullptr);
    EXPECT_EQ(LanguageFile->FileName(), LanguagePath);
    // Opening does not create the settings file; the first write does.
    EXPECT_FALSE(std::filesystem::exists(SettingsPath));
}

TEST(InitSettings, AddsTheTrailingSeparatorAndMakesTheFolderAbsolute) {
    test::TempFolder folder;
    InitSettings(folder.Path().string());  // no trailing separator
    EXPECT_EQ(ProgramFolder, folder.Folder());
    DoneSettings();

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    InitSettings(".");
    // The working folder belongs to the whole process, so it is put back at once. The checks then
    // run from elsewhere, where a ProgramFolder still relative would no longer lead to the
    // temporary folder.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::path(ProgramFolder).is_absolute()) << ProgramFolder;
    // Compares the folders themselves and not their spelling, since the current path may come back
    // with symbolic links resolved.
    EXPECT_TRUE(std::filesystem::equivalent(ProgramFolder, folder.Path()));
    DoneSettings();
}

TEST(InitSettings, ReadsHistoryLimitAndLanguage) {
    const struct {
        const char* name;
        std::string ini;
        int historyLimit;
        std::string languageFile;
    } cases[] = {
        {"no settings file", "", 50, "langeng.ini"},
        {"both set", "[Option]\r\nHistory Records=20\r\nLanguage=deutsch.ini\r\n", 20,
         "deutsch.ini"},
        {"names in other case", "[option]\r\nhistory records=7\r\nLANGUAGE=fr.ini\r\n", 7,
         "fr.ini"},
        {"empty language", "[Option]\r\nLanguage=\r\n", 50, "langeng.ini"},
        {"malformed number", "[Option]\r\nHistory Records=many\r\n", 50, "langeng.ini"},
        {"other section", "[Editor]\r\nHistory Records=9\r\nLanguage=x.ini\r\n", 50, "langeng.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgramFolder program;
        // An empty text writes no file, so the first case covers a missing kw.ini and not an empty
        // one.
        if (!c.ini.empty()) program.Write("kw.ini", c.ini);
        InitSettings(program.Folder());
        EXPECT_EQ(HistoryLimit, c.historyLimit);
        EXPECT_EQ(LanguagePath, program.Folder() + "lang/" + c.languageFile);
    }
}

TEST(InitSettings, MissingLanguageFileGivesEmptyTexts) {
    test::TestProgramFolder program({{8, "Text to find"}});
    EXPECT_EQ(LangText(8), "Text to find");
    program.Write("kw.ini", "[Option]\r\nLanguage=missing.ini\r\n");
    InitSettings(program.Folder());
    // Text 8 was there before the second InitSettings, so an empty answer also shows that the
    // earlier language's texts are gone.
    EXPECT_EQ(LangText(8), "");
    EXPECT_EQ(LangText(412), "");
}

TEST(InitSettings, WithoutAFolderUsesTheRunningProgramsFolder) {
    InitSettings();
    EXPECT_EQ(ProgramFolder, ExecutableFolder());
    EXPECT_EQ(ProgramFolder.back(), '/');
    DoneSettings();
}

TEST(OpenLanguageFile, SwitchesTheTexts) {
    test::TestProgramFolder program({{8, "Text to find"}});
    program.Write("lang/other.ini", "[String]\r\n0008=Suchtext\r\n");
    OpenLanguageFile("other.ini");
    EXPECT_EQ(LanguagePath, program.Folder() + "lang/other.ini");
    EXPECT_EQ(LangText(8), "Suchtext");
    // An empty name goes back to the default language file, the same rule as for an empty Language
    // setting.
    OpenLanguageFile("");
    EXPECT_EQ(LangText(8), "Text to find");
}

TEST(DoneSettings, ClearsEverything) {
    {
        test::TestProgramFolder program({{8, "Text to find"}});
        program.Write("kw.ini", "[Option]\r\nHistory Records=9\r\n");
        InitSettings(program.Folder());
        // The limit must have left its default of 50 here, or the check for 50 after the block
        // would prove nothing.
        ASSERT_EQ(HistoryLimit, 9);
    }  // runs DoneSettings
    for (const std::string* path : {&ProgramFolder, &ResultLogPath, &SettingsPath, &OptionsPath,
                                    &BackupListPath, &HelpFolder, &LanguagePath}) {
        EXPECT_EQ(*path, "");
    }
    EXPECT_EQ(SettingsFile, nullptr);
    EXPECT_EQ(LanguageFile, nullptr);
    EXPECT_EQ(HistoryLimit, 50);
    EXPECT_EQ(LangText(8), "");
}

}  // namespace
}  // namespace kw
