// Folder text <-> folder editor rows.

#include "ui/FolderRows.h"

#include "escape/EscapeDecoder.h"
#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "patterns/FileMasks.h"

namespace kw {

namespace {

// The entries of a folder text, split at each ";" that is not written "\;".
std::vector<std::string> SplitEntries(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
            pieces.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == ';') {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

bool Parses(const std::string& text, TFolderRows& rows, std::vector<TFolderRow>& excluded) {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    try {
        ParseFolderList(text, include, exclude, false, false);
    } catch (const EFilterException&) {
        return false;
    }
    for (std::string& entry : include) rows.Rows.push_back({std::move(entry), true, false});
    for (std::string& entry : exclude) excluded.push_back({std::move(entry), false, false});
    return true;
}

// One entry the parser refuses, as typed: its leading blanks and "~" taken off.
TFolderRow RawRow(const std::string& piece) {
    const size_t start = piece.find_first_not_of(' ');
    std::string text = start == std::string::npos ? std::string() : piece.substr(start);
    const bool exclude = !text.empty() && text[0] == '~';
    if (exclude) text.erase(0, 1);
    return {text, !exclude, true};
}

// An exclusion entry as the list writes it. Inside "[...]" the parser copies everything
// as it stands, so a ";" there is written bare; elsewhere as EncodeListEntry writes it.
std::string EncodeExclusion(const std::string& entry) {
    std::string out;
    size_t i = 0;
    while (i < entry.size()) {
        if (entry[i] == '[') {
            const size_t close = entry.find(']', i + 1);
            const size_t end = close == std::string::npos ? entry.size() : close + 1;
            out += entry.substr(i, end - i);
            i = end;
            continue;
        }
        if (entry[i] == ';' || (entry[i] == '~' && i == 0)) out += '\\';
        out += entry[i++];
    }
    return out;
}

}  // namespace

TFolderRows FolderRowsOf(std::string_view text) {
    TFolderRows rows;
    std::vector<TFolderRow> excluded;
    try {
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        ParseFolderList(text, include, exclude, false, false);
    } catch (const EFilterException& error) {
        rows.Error = error.what();
    }
    if (rows.Error.empty()) {
        Parses(std::string(text), rows, excluded);
    } else {
        const std::vector<std::string> pieces = SplitEntries(text);
        for (size_t first = 0; first < pieces.size(); ++first) {
            // A ";" inside brackets belongs to the entry: join the pieces after it until
            // the entry reads, or take the piece alone as typed.
            std::string joined = pieces[first];
            size_t last = first;
            while (!Parses(joined, rows, excluded) && ++last < pieces.size()) {
                joined += ";" + pieces[last];
            }
            if (last == pieces.size()) {
                last = first;
                const TFolderRow raw = RawRow(pieces[first]);
                if (!raw.Text.empty()) (raw.Include ? rows.Rows : excluded).push_back(raw);
            }
            first = last;
        }
    }
    rows.Rows.insert(rows.Rows.end(), excluded.begin(), excluded.end());
    return rows;
}

std::string FolderTextOf(const std::vector<TFolderRow>& rows) {
    std::string include;
    std::string exclude;
    for (const TFolderRow& row : rows) {
        if (row.Include) {
            include += (row.Raw ? row.Text : EncodeListEntry(row.Text)) + ";";
        } else {
            exclude += "~" + (row.Raw ? row.Text : EncodeExclusion(row.Text)) + ";";
        }
    }
    std::string text = include + exclude;
    if (!text.empty()) text.pop_back();
    return text;
}

void CheckExclusion(const std::string& entry) {
    try {
        MatchMaskText("cc", entry);
    } catch (const EMaskException& error) {
        throw EFilterException(
            LangTextFmt(TextFolderExcludeInvalid, {entry, static_cast<int64_t>(error.Position)}),
            error.Position);
    }
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    ParseFolderList("~" + EncodeExclusion(entry), include, exclude, false, false);
}

}  // namespace kw
