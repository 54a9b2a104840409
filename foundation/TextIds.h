// Names for the language-text numbers of the program, one name per number, so code says
// TextMaskTildeInside rather than 434 and no number hides under two names. Message-box
// titles (411 to 414) are in LangText.h.
#pragma once

namespace kw {

enum : int {
    // The result list and the input panel.
    TextColumnCaption = 1,  // the column captions are texts 1 to 6
    TextGroupOptions = 7,
    TextLabelSearch = 8,
    TextComboHintFirst = 90,  // 90..93, one per combo box
    TextOptionsHint = 94,
    TextLengthHint = 117,
    TextSearchLength = 139,
    TextReplaceLength = 140,

    // Escape sequences in a search, replacement or language text (format: position).
    TextEscapeHexTooShort = 123,
    TextEscapeBadHex = 125,
    TextEscapeInvalidChar = 126,
    TextEscapeTrailing = 127,

    // The result log (170 to 199); 189 and 190 also say whether a job is running.
    TextJobLabel = 170,
    TextKindSearch = 171,
    TextKindNewReplace = 172,
    TextSearchLabel = 173,
    TextReplaceLabel = 174,
    TextFolderLabel = 175,
    TextFilterLabel = 176,
    TextOptionLine = 177,
    TextLabelValue = 186,
    TextStarted = 187,
    TextFinished = 188,
    TextOn = 189,
    TextOff = 190,
    TextOptionsHeading = 191,
    TextFileLine = 192,
    TextReplaceLine = 193,
    TextReplaced = 194,
    TextNotReplaced = 195,
    TextSearchSummary = 196,  // hits, files with hits, elapsed text, searched, replaced
    TextAborted = 197,
    TextKindReplaceListed = 198,
    TextReplaceSummary = 199,

    // Jobs and their reports.
    TextShowRelative = 201,
    TextShowFull = 202,
    TextFileLeftUnchanged = 206,
    TextSearchReport = 221,
    TextSearchAborted = 227,
    TextJobSummary = 228,
    TextDurationPattern = 229,
    TextSearchTextEmpty = 237,
    TextExcludedIncludeFolders = 239,
    TextJobRunning = 240,
    TextMemberFormat = 247,
    TextFileFormat = 248,
    TextSelectedFiles = 292,

    // Commands: their questions and results.
    TextCannotRestore = 121,
    TextRestoredCount = 233,
    TextBackupsDeleted = 236,
    TextReadOnlySkipped = 242,
    TextBackupFailed = 243,
    TextAskRestoreAll = 283,
    TextAskDeleteBackups = 284,
    TextAskRestoreSelected = 285,
    TextStartNewReplace = 286,
    TextStartSearch = 287,
    TextStartReplaceAll = 288,
    TextStartReplaceSelect = 289,

    // The buttons of message boxes (and of the replace prompt, which numbers them itself).
    TextButtonYes = 400,
    TextButtonNo = 401,
    TextButtonOk = 402,
    TextButtonCancel = 403,
    TextButtonAbort = 404,
    TextButtonRetry = 405,
    TextButtonIgnore = 406,

    // File filter line (format: position, or mask and position for 436).
    TextNoIncludeMask = 430,
    TextMaskTrailingBackslash = 431,
    TextMaskTildeEscapeInside = 432,
    TextMaskBadEscape = 433,
    TextMaskTildeInside = 434,
    TextMaskUnclosedBracket = 435,
    TextMaskExcludeInvalid = 436,
    TextMaskIncludeInvalid = 437,

    // Folder list (451: entry and position; 452: position).
    TextNoIncludeFolder = 450,
    TextFolderExcludeInvalid = 451,
    TextFolderUnclosedBracket = 452,

    // Regular expressions: an error code is its own text number; this one stands in for a
    // code without a text.
    TextExpressionError = 1000,

    // Archives.
    TextPasswordCaption = 25000,
    TextPasswordPrompt = 25001,      // member, archive
    TextMissingVolume = 25002,       // volume id, archive, volume name
    TextDamagedHeader = 25003,       // archive
    TextArchiveError = 25004,        // file, archive, volume id, reason
    TextArchiveNotReplaced = 25005,  // archive

    // Replacing, and reading files.
    TextBackupNotListed = 25620,  // backup, reason
    TextIsAFolder = 25621,        // path

    // Files and folders a job could not search.
    TextNotSearched = 25006,     // path, reason
    TextSkippedSummary = 25007,  // count
    TextChangedWhileRead = 25008,
    TextFileNotRead = 25009,
    TextNotARegularFile = 25011,
    TextSkippedMore = 25012,     // count left out
    TextTooManyMatches = 25080,  // the match memory limit in MB
    TextUnsizedTooLong = 25622,  // the limit in MB

    // Files a replace left alone.
    TextChangedSinceSearch = 25070,
    TextWrittenMeanwhileKept = 25071,  // copy
    TextWrittenMeanwhileLost = 25072,  // reason
    TextLinkLeadsOutside = 25073,      // the link's target

    // Archive members a job could not search.
    TextMemberNeedsPassword = 25090,
    TextMemberWrongPassword = 25091,
    TextMemberUnreadable = 25092,  // reason
    TextMemberTooLarge = 25093,    // limit in MB
    TextMemberNoRoom = 25094,      // temporary folder
    TextMemberNotWritten = 25095,
    TextMemberNoTempFile = 25096,  // reason
    TextMemberMoved = 25097,
    TextMemberNotExtracted = 25098,
    TextListingCancelled = 25099,

    // The window.
    TextDesktopCannotOpen = 25020,  // path or address
    TextProgramNotStarted = 25534,  // program

    // The advanced options.
    TextTemplateNeedsName = 85,
    TextLogViewerMissing = 114,  // path
    TextHistoryTooShort = 290,
    TextHistoryTooLong = 291,
    TextSizeBoundsCrossed = 244,
    TextDatesCrossed = 245,
    TextTemplateAdd = 25500,
    TextTemplateDelete = 25501,
    TextTemplateBadName = 25502,    // name
    TextTemplateNameTaken = 25503,  // name
    TextSearchWorkersLabel = 25504,
    TextSearchWorkersHint = 25505,
    TextSearchWorkersRange = 25506,  // minimum, maximum
    TextSizeBoundRange = 25507,      // minimum, maximum
    TextChooseLogViewer = 25508,
    TextProgramFilter = 25509,
    TextFollowLinksOut = 25540,

    // The small dialogs.
    TextPreviousTip = 25510,
    TextSplashLink = 25511,
    TextAboutCaption = 25512,
    TextAboutVersion = 25513,
    TextAboutLibrary = 25514,
    TextAboutLicences = 25515,
    TextPropertiesCaption = 25516,
    TextPropertyMember = 25517,
    TextPropertyName = 25518,
    TextPropertyFolder = 25519,
    TextPropertyKind = 25520,
    TextPropertyTarget = 25521,
    TextPropertySize = 25522,
    TextPropertyBytes = 25523,
    TextPropertyModified = 25524,
    TextPropertyRead = 25525,
    TextPropertyAttributes = 25526,
    TextPropertyPermissions = 25527,
    TextPropertyOwner = 25528,
    TextKindFile = 25529,
    TextKindFolder = 25530,
    TextKindLink = 25531,
    TextKindOther = 25532,
    TextPropertiesGone = 25533,

    // The colour boxes: "Custom...", then the names of the listed colours in order.
    TextCustomColor = 25029,
    TextColorNameFirst = 25030,
    TextNotAnArchive = 25242,

    // The text, folder and filter editors.
    TextApply = 25100,
    TextFileSystemRoot = 25101,
    TextHomeFolder = 25102,
    TextFilterNeedsName = 25103,
    TextFilterNameTaken = 25104,         // name
    TextFilterNameInvalid = 25105,       // name
    TextFilterMasksParenthesis = 25106,  // name
};

}  // namespace kw
