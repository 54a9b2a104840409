// kwcli --json end to end: every line one JSON object that a strict reader takes, for a
// search, a replace and an archive search; names that need escaping and names that are
// not UTF-8 come back byte for byte; offsets, lines and groups agree with the text output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/cli/KwcliRunner.h"
#include "tests/cli/KwcliTexts.h"
#include "tests/support/JsonReader.h"

namespace kw::test {
namespace {

// Drives kwcli with --json and reads its standard output back as data. The tests that expect JSON
// write their files into tree_ first, run kwcli over Root(), and pass the output to JsonLines;
// OfType then picks the lines of one kind in output order, and NameBytes recovers the exact name.
// Because order is kept, a test can pair matches with files by index and expect the summary at the
// back. Size checks that guard indexing are ASSERTs, so a short result ends the test before
// anything reads past the end.
const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Each line of `out` read as one object; a line that is not one fails the test.
std::vector<TJson> JsonLines(const std::string& out) {
    std::vector<TJson> objects;
    std::istringstream in(out);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // A bad line is recorded as a failure and dropped, so the lines after it are still
        // checked. An ASSERT is not possible here, since it returns no value and this function
        // must return the objects.
        try {
            objects.push_back(TJsonReader::Parse(line));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "line " << number << ": " << error.what() << "\n" << line;
            continue;
        }
        EXPECT_EQ(objects.back().Kind, TJson::Object) << line;
        EXPECT_TRUE(objects.back().Has("type")) << line;
    }
    // getline returns an unterminated last line like any other, so a missing final line break is
    // caught only here.
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    return objects;
}

std::vector<TJson> OfType(const std::vector<TJson>& objects, const std::string& type) {
    std::vector<TJson> found;
    for (const TJson& object : objects) {
        // JsonLines reports a missing type without stopping, so such an object can still arrive
        // here and must be passed over.
        if (object.Has("type") && object["type"].Text == type) found.push_back(object);
    }
    return found;
}

// The exact bytes a name field stands for: its base64 twin when there is one.
std::string NameBytes(const TJson& object, const std::string& field) {
    // The base64 field goes first: when it is present, the plain field holds U+FFFD in place of
    // the bad bytes and cannot give the name back.
    if (object.Has(field + "_base64")) return DecodeBase64(object[field + "_base64"].Text);
    return object[field].Text;
}

class KwcliJson : public KwcliTest {
  protected:
    std::string Root() const { return tree_.Folder(); }
    TempFolder tree_;
};

TEST_F(KwcliJson, SearchGivesFilesMatchesAndTheSummaryWithEveryNameIntact) {
    // The first five names are valid UTF-8 and differ in what JSON must escape. The last three are
    // not: 0xFF and 0xFE never occur in UTF-8, 0xC3 announces a second byte but a dot follows, and
    // ED A0 80 would encode a surrogate.
    const std::vector<std::string> names = {
        "plain.txt",       "quote\"and\\backslash.txt", "tab\tand\nline break.txt",
        "\x01control.txt", "caf\xC3\xA9.txt",           "bad\xFF\xFE bytes.txt",
        "cut\xC3.txt",     "surrogate\xED\xA0\x80.txt",
    };
    // The first line takes 11 bytes and the second 15, so the needles start at 0 + 4, 11 + 4 and
    // 26 + 0, one on each line.
    const std::string text = "one needle\nand needle two\nneedle\n";
    for (const std::string& name : names) tree_.Write(name, text);
    const TKwcliRun run = RunKwcli({"--json", "--matches", "--sort", "needle", Root()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<TJson> lines = JsonLines(run.Out);

    const std::vector<TJson> files = OfType(lines, "file");
    ASSERT_EQ(files.size(), names.size());
    std::multiset<std::string> found;
    for (const TJson& file : files) {
        const std::string path = NameBytes(file, "path");
        found.insert(path.substr(Root().size()));
        EXPECT_EQ(file["hits"].Int(), 3);
        EXPECT_FALSE(file.Has("status")) << "a search has no status";
        // Valid names are the text itself; the others show U+FFFD and carry their bytes.
        const bool valid = path.find('\xFF') == std::string::npos &&
                           path.find("cut\xC3.") == std::string::npos &&
                           path.find('\xED') == std::string::npos;
        EXPECT_EQ(file.Has("path_base64"), !valid) << path;
        if (valid) {
            EXPECT_EQ(file["path"].Text, path);
        } else {
            EXPECT_NE(file["path"].Text.find(Replacement), std::string::npos);
        }
    }
    EXPECT_EQ(found, std::multiset<std::string>(names.begin(), names.end()));

    // Three matches after each file line: byte offsets and 0-based lines.
    const std::vector<TJson> matches = OfType(lines, "match");
    ASSERT_EQ(matches.size(), 3 * names.size());
    const int64_t offsets[] = {4, 15, 26};
    for (size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(NameBytes(matches[i], "path"), NameBytes(files[i / 3], "path"));
        EXPECT_EQ(matches[i]["offset"].Int(), offsets[i % 3]);
        EXPECT_EQ(text.substr(static_cast<size_t>(offsets[i % 3]), 6), "needle");
        EXPECT_EQ(matches[i]["length"].Int(), 6);
        EXPECT_EQ(matches[i]["start_line"].Int(), static_cast<int64_t>(i % 3));
        EXPECT_EQ(matches[i]["end_line"].Int(), static_cast<int64_t>(i % 3));
        EXPECT_FALSE(matches[i].Has("groups")) << "plain text has no groups";
    }

    const TJson& summary = lines.back();
    ASSERT_EQ(summary["type"].Text, "summary");
    EXPECT_EQ(summary["hits"].Int(), static_cast<int64_t>(3 * names.size()));
    EXPECT_EQ(summary["files"].Int(), static_cast<int64_t>(names.size()));
    EXPECT_EQ(summary["searched"].Int(), static_cast<int64_t>(names.size()));
    EXPECT_EQ(summary["replaced"].Int(), 0);
    EXPECT_EQ(summary["skipped"].Int(), 0);
    EXPECT_EQ(summary["aborted"].Kind, TJson::Bool);
    EXPECT_FALSE(summary["aborted"].Flag);
    EXPECT_EQ(summary["elapsed_seconds"].Kind, TJson::Number);
    EXPECT_GE(summary["elapsed_seconds"].Value, 0.0);
}

// Groups and lines of an expression match, checked against the text output's numbers.
TEST_F(KwcliJson, ExpressionMatchesAgreeWithTheTextOutput) {
    tree_.Write("e.txt", "x then\ny and x\nlast y\nz");
    const std::vector<std::string> args = {"-e", "--matches", "(x)|(y)( and)?|\\nz", Root()};
    std::vector<std::string> json = args;
    json.insert(json.begin(), "--json");
    const TKwcliRun text = RunKwcli(args);
    const TKwcliRun run = RunKwcli(json);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(text.Status, 0) << text.Err;

    // The text form: PATH<TAB>HITS, then <TAB>OFFSET<TAB>LENGTH<TAB>START<TAB>END and
    // <TAB>START,LENGTH per group; rebuild it from the JSON and compare.
    std::string rebuilt;
    for (const TJson& line : JsonLines(run.Out)) {
        if (line["type"].Text == "file") {
            rebuilt += line["path"].Text + "\t" + line["hits"].Text + "\n";
        } else if (line["type"].Text == "match") {
            for (const char* field : {"offset", "length", "start_line", "end_line"})
                rebuilt += "\t" + line[field].Text;
            // A group that took no part is null in the JSON and -1,-1 in the text; any other is a
            // start and length pair. at() throws on a shorter array, so a malformed group fails
            // the test.
            for (const TJson& group : line["groups"].Items) {
                rebuilt += group.Kind == TJson::Null
                               ? "\t-1,-1"
                               : "\t" + group.Items.at(0).Text + "," + group.Items.at(1).Text;
            }
            rebuilt += "\n";
        }
    }
    EXPECT_EQ(rebuilt, text.Out);
    EXPECT_NE(text.Out.find("\t-1,-1"), std::string::npos) << "an unset group was tried";
    EXPECT_NE(text.Out.find("\t21\t2\t2\t3"), std::string::npos) << "a match over a line break";
}

TEST_F(KwcliJson, ReplaceGivesEachFileItsStatus) {
    tree_.Write("a.txt", "one x two x\n");
    tree_.Write("ro.txt", "x\n");
    tree_.Write("none.txt", "nothing\n");
    FileSetReadOnly(tree_.File("ro.txt"), true);
    const TKwcliRun run = RunKwcli({"--json", "--sort", "--replace", "y", "x", Root()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<TJson> lines = JsonLines(run.Out);
    const std::vector<TJson> files = OfType(lines, "file");
    // none.txt is absent because a file without hits gets no line. --sort puts a.txt before
    // ro.txt, which the indexes below rely on.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["path"].Text, tree_.File("a.txt"));
    EXPECT_EQ(files[0]["hits"].Int(), 2);
    EXPECT_EQ(files[0]["status"].Int(), 1);
    EXPECT_EQ(files[1]["path"].Text, tree_.File("ro.txt"));
    EXPECT_EQ(files[1]["status"].Int(), 5);
    EXPECT_EQ(tree_.Read("a.txt"), "one y two y\n");
    EXPECT_EQ(tree_.Read("ro.txt"), "x\n");
    ASSERT_EQ(lines.back()["type"].Text, "summary");
    // This counts files, not occurrences: a.txt counts once for its two. The hits below do include
    // the one in ro.txt, which was found but left unchanged.
    EXPECT_EQ(lines.back()["replaced"].Int(), 1);
    EXPECT_EQ(lines.back()["hits"].Int(), 3);
}

TEST_F(KwcliJson, ArchiveMembersNameTheirArchiveAndWhatWasSkippedIsListed) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zip program";
    tree_.Write("in/guide \"one\".txt", "a needle inside\n");
    tree_.Write("in/other.txt", "nothing\n");
    // Changing into the folder first keeps "in/" out of the member names. The single quotes carry
    // the double quotes through the shell, so Root() itself must hold no single quote.
    const std::string zip =
        "cd '" + Root() + "in' && zip -q ../docs.zip 'guide \"one\".txt' other.txt";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    const std::string missing = Root() + "missing";
    // Without -r the loose files under in/ are not searched, so the hit has to come from the
    // archive. The *.txt mask is applied to the member names, as docs.zip does not fit it.
    const TKwcliRun run =
        RunKwcli({"--json", "--matches", "-z", "zip", "needle", Root() + ";" + missing, "*.txt"});
    EXPECT_EQ(run.Status, 2) << run.Err;  // the missing folder
    const std::vector<TJson> lines = JsonLines(run.Out);

    std::vector<TJson> members;
    for (const TJson& file : OfType(lines, "file")) {
        if (file.Has("member")) members.push_back(file);
    }
    ASSERT_EQ(members.size(), 1u) << run.Out;
    EXPECT_EQ(members[0]["archive"].Text, Root() + "docs.zip");
    EXPECT_EQ(members[0]["member"].Text, "guide \"one\".txt");
    EXPECT_EQ(members[0]["path"].Text, Root() + "docs.zip!/guide \"one\".txt");
    int memberMatches = 0;
    for (const TJson& match : OfType(lines, "match")) {
        if (match["path"].Text != members[0]["path"].Text) continue;
        ++memberMatches;
        // The offset counts within the member's unpacked contents, not within the archive.
        EXPECT_EQ(match["offset"].Int(), 2);
    }
    EXPECT_EQ(memberMatches, 1);

    const std::vector<TJson> skipped = OfType(lines, "skipped");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0]["path"].Text, missing + "/");
    EXPECT_FALSE(skipped[0]["reason"].Text.empty());
    EXPECT_EQ(lines.back()["skipped"].Int(), 1);
}

TEST_F(KwcliJson, VersionAndTheNulSeparatorConflict) {
    const TKwcliRun version = RunKwcli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("kwcli (Seekwright) ", 0), 0u) << version.Out;
    // The first line break must be the last byte, so the version is a single line. Empty output
    // would pass here, as size() - 1 wraps round to npos, but the prefix check above rules it out.
    EXPECT_EQ(version.Out.find('\n'), version.Out.size() - 1);

    const TKwcliRun both = RunKwcli({"--json", "-0", "x", Root()});
    EXPECT_EQ(both.Status, 2);
    EXPECT_TRUE(both.Out.empty());
    EXPECT_NE(both.Err.find("--json and -0"), std::string::npos) << both.Err;
}

}  // namespace
}  // namespace kw::test
