// Names for the language-text numbers the engine and its front ends use, so code says
// TextMaskTildeInside rather than 434. Message-box titles are in LangText.h.
#pragma once

namespace kw {

enum : int {
    // Escape sequences in a search, replacement or language text (format: position).
    TextEscapeHexTooShort = 123,
    TextEscapeBadHex = 125,
    TextEscapeInvalidChar = 126,
    TextEscapeTrailing = 127,

    // File filter line (format: position, or mask and position for 436).
    TextNoIncludeMask = 430,
    TextMaskTrailingBackslash = 431,
    TextMaskTildeEscapeInside = 432,
    TextMaskBadEscape = 433,
    TextMaskTildeInside = 434,
    TextMaskUnclosedBracket = 435,
    TextMaskExcludeInvalid = 436,

    // Folder list (451: entry and position; 452: position).
    TextNoIncludeFolder = 450,
    TextFolderExcludeInvalid = 451,
    TextFolderUnclosedBracket = 452,

    // Jobs.
    TextFileLeftUnchanged = 206,
    TextDurationPattern = 229,
    TextSearchTextEmpty = 237,
    TextExcludedIncludeFolders = 239,
    TextJobRunning = 240,
    TextMemberFormat = 247,
    TextFileFormat = 248,
};

}  // namespace kw
