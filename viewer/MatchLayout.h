// Puts one result's matches into the text view: a fragment per line of every match
// and, when only the lines with matches are shown, those lines (with the lines of
// context around them and separator rows between the blocks) with their file line
// numbers. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/search/MatchList.h"

namespace kw {

class TMapBase;
class TZqCustomEdit;

struct TLayoutMode {
    bool LineOnly = false;  // only the lines holding matches (the view's lines are added here)
    int LinesAround = 0;    // 0..9 lines of context around each match in LineOnly mode
    // The file was replaced and its current text is shown: the stored positions are those
    // of the searched text, so they are shifted by the length changes of the matches before.
    bool Shifted = false;
    bool BackupShown = false;  // every match shows in the replaced colours
};

// Where a match lies in the displayed text: byte offsets and 0-based lines.
struct TMatchPlace {
    int64_t Start = 0;
    int64_t End = 0;
    int64_t FirstLine = 0;
    int64_t LastLine = 0;
    bool Replaced = false;
};

// The places of `matches` in `text`, in match order (see TLayoutMode::Shifted).
class TMatchPlaces {
  public:
    TMatchPlaces(const TMapBase& text, bool shifted) : text_(text), shifted_(shifted) {}
    TMatchPlace Next(const TFoundMatch& match);

  private:
    const TMapBase& text_;
    bool shifted_;
    int64_t shiftAccum_ = 0;
};

// Adds the fragments (and in LineOnly mode the lines) of the matches of `result` to
// `view`, whose content was reset. `text` is the displayed file with its line index. A line outside
// the text raises EMapFileError; what was added until then stays.
void LayOutMatches(TZqCustomEdit& view, const TMapBase& text, const TMatchList& result,
                   const TLayoutMode& mode);

}  // namespace kw
