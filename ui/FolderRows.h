// The folder editor's rows and the folder text they stand for: a folder text split into
// include and exclusion rows as the job reads it, and the rows joined back into a
// folder text that reads as the same two lists. Plain functions; main thread (the list
// parser words its errors with language texts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

struct TFolderRow {
    std::string Text;     // the entry as the job reads it (escapes resolved)
    bool Include = true;  // a folder to walk; else an exclusion entry
    // An entry the list parser refuses, kept as it was typed (without its "~") so that
    // nothing of the user's text is lost; it is written back unchanged.
    bool Raw = false;
};

struct TFolderRows {
    std::vector<TFolderRow> Rows;  // include folders, then exclusion entries, in text order
    std::string Error;             // the parser's message when part of the text was refused
};

// Splits `text` with ParseFolderList. When the parser refuses it, each ";"-separated
// entry is read on its own (an entry whose "[...]" holds a ";" is joined up again), and
// the entries it still refuses become raw rows.
TFolderRows FolderRowsOf(std::string_view text);

// Include rows (each EncodeListEntry + ";") then exclusion rows ("~" + entry + ";", a
// ";" inside "[...]" left bare, as the parser reads it there),
// without the final ";"; a raw row goes in as it was typed. Empty for no rows.
std::string FolderTextOf(const std::vector<TFolderRow>& rows);

// Refuses an exclusion entry the job would refuse: its mask must compile (language text
// 451 with the entry and the position in it), and the job's own parser must accept it.
// Raises EFilterException.
void CheckExclusion(const std::string& entry);

}  // namespace kw
