// Writing results, skipped files and the job's summary as JSON lines.

#include "cli/JsonFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/JsonText.h"

namespace kw {

namespace {

// Builds one JSON object per line for a file, a match, a skipped path or the job's summary,
// appending straight to the caller's buffer. Each object opens with its "type" member, which lets
// every later member, from AppendNumber or AppendJsonName, begin with a comma. Member names are
// written unescaped, so they must be plain literals; paths, reasons and error texts go through
// AppendJsonName, which escapes them. The class keeps no state between calls except the fixed
// group count.
void AppendNumber(std::string& out, std::string_view name, int64_t value) {
    out += ",\"";
    out += name;
    out += "\":";
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

class TJsonFormat : public TResultFormat {
  public:
    explicit TJsonFormat(int groupCount) : groupCount_(groupCount) {}

    void File(std::string& out, const TPrintedFile& file) override {
        out += "{\"type\":\"file\"";
        AppendJsonName(out, "path", file.Path);
        // The length test keeps the unsigned subtraction below from wrapping when the path is too
        // short to hold the member and its "!/". For "a.zip!/b.txt" (12 bytes, MemberLength 5)
        // archiveLength is 12 - 5 - 2 = 5, giving "a.zip", and the member starts at byte 7.
        if (file.MemberLength > 0 && file.MemberLength + 2 <= file.Path.size()) {
            const std::string_view path(file.Path);
            const size_t archiveLength = path.size() - file.MemberLength - 2;  // before "!/"
            AppendJsonName(out, "archive", path.substr(0, archiveLength));
            AppendJsonName(out, "member", path.substr(archiveLength + 2));
        }
        AppendNumber(out, "hits", file.Count);
        // A negative status means the job did not replace, so neither "status" nor "error"
        // appears.
        if (file.Status >= 0) {
            AppendNumber(out, "status", file.Status);
            if (!file.Error.empty()) AppendJsonName(out, "error", file.Error);
        }
        out += "}\n";
    }

    void Match(std::string& out, const TPrintedFile& file, const TFoundMatch& match) override {
        out += "{\"type\":\"match\"";
        AppendJsonName(out, "path", file.Path);
        AppendNumber(out, "offset", match.Offset);
        AppendNumber(out, "length", match.Length);
        AppendNumber(out, "start_line", match.StartLine);
        AppendNumber(out, "end_line", match.EndLine);
        if (groupCount_ > 0) AppendGroups(out, match.SubMatches);
        out += "}\n";
    }

    void Skipped(std::string& out, const std::string& path, const std::string& reason) override {
        out += "{\"type\":\"skipped\"";
        AppendJsonName(out, "path", path);
        AppendJsonName(out, "reason", reason);
        out += "}\n";
    }

    void Summary(std::string& out, const TJobSummary& summary) override {
        out += "{\"type\":\"summary\"";
        AppendNumber(out, "hits", summary.Hits);
        AppendNumber(out, "files", summary.Files);
        AppendNumber(out, "searched", summary.Searched);
        AppendNumber(out, "replaced", summary.Replaced);
        AppendNumber(out, "skipped", summary.Skipped);
        // Milliseconds are plenty; to_chars writes the same in every locale.
        out += ",\"elapsed_seconds\":";
        char digits[32];
        // A negative time is raised to 0 first; 1.23456 becomes 1234.56, rounds to 1235 and prints
        // as 1.235.
        const double seconds = std::round(std::max(summary.ElapsedSeconds, 0.0) * 1000) / 1000;
        out.append(digits, std::to_chars(digits, digits + sizeof digits, seconds,
                                         std::chars_format::fixed, 3)
                               .ptr);
        out += summary.Aborted ? ",\"aborted\":true" : ",\"aborted\":false";
        if (!summary.Error.empty()) AppendJsonName(out, "error", summary.Error);
        out += "}\n";
    }

  private:
    void AppendGroups(std::string& out, TSubMatchSpan groups) const {
        out += ",\"groups\":[";
        for (int g = 0; g < groupCount_; ++g) {
            if (g > 0) out += ',';
            const size_t at = static_cast<size_t>(g);
            const TSubMatchRec group = at < groups.size() ? groups[at] : TSubMatchRec{};
            if (group.Start < 0) {
                out += "null";  // the group took no part in the match
                continue;
            }
            char digits[48];
            char* end = std::to_chars(digits, digits + 24, group.Start).ptr;
            *end++ = ',';
            end = std::to_chars(end, digits + sizeof digits, group.Length).ptr;
            out += '[';
            out.append(digits, end);
            out += ']';
        }
        out += ']';
    }

    const int groupCount_;
};

}  // namespace

std::unique_ptr<TResultFormat> MakeJsonFormat(int groupCount) {
    return std::make_unique<TJsonFormat>(groupCount);
}

}  // namespace kw
