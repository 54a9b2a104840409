#include "viewer/MatchLayout.h"

#include <algorithm>

#include "engine/search/MappedText.h"
#include "textview/Utf8Text.h"
#include "textview/ZqCustomEdit.h"

namespace kw {

namespace {

// The bytes of line `line` without its break.
struct TLineBytes {
    const char* Data = nullptr;
    int64_t Start = 0;
    int64_t Length = 0;
};

// "ab\r\n" with length 4 gives 2. Data points into the mapped text, which must stay mapped while
// the result is used.
TLineBytes LineBytes(const TMapBase& text, int64_t line) {
    const TLineRec& rec = text.GetLine(line);
    TLineBytes bytes{text.Data() + rec.Start, rec.Start, rec.Length};
    if (bytes.Length > 0 && bytes.Data[bytes.Length - 1] == '\n') --bytes.Length;
    if (bytes.Length > 0 && bytes.Data[bytes.Length - 1] == '\r') --bytes.Length;
    return bytes;
}

// Whether byte `at` of the line begins a character (or is the line's end), so counting
// from there gives the same units as counting the line from its start.
bool StartsCharacter(const TLineBytes& line, int64_t at) {
    return at <= 0 || at >= line.Length ||
           (static_cast<unsigned char>(line.Data[at]) & 0xC0) != 0x80;
}

class TLayout {
  public:
    TLayout(TZqCustomEdit& view, const TMapBase& text, const TLayoutMode& mode)
        : view_(view), text_(text), mode_(mode) {}

    void Add(const TMatchPlace& place) {
        if (mode_.LineOnly && mode_.LinesAround > 0) ContextBefore(place.FirstLine);
        for (int64_t j = place.FirstLine; j <= place.LastLine; ++j) {
            // A line shared by two matches, or already shown as context, is added once but still
            // gets a fragment for each match.
            if (mode_.LineOnly && j > lastShown_) {
                AddLine(j);
                lastShown_ = j;
            }
            AddFragment(place, j);
        }
        if (mode_.LineOnly && mode_.LinesAround > 0) ContextAfter(place.LastLine);
    }

    // Without any matches the count stays 1 and the empty line remains.
    void Finish() {
        // A reset view keeps one empty line; the lines added follow it.
        if (mode_.LineOnly && view_.Lines().Count() > 1) view_.Lines().Delete(0);
    }

  private:
    // The view counts columns in UTF-16 units of the decoded line; a match may reach into
    // the line break, which has no column. Along one line the count goes on from the
    // place before, so a long line of many matches is decoded once, not once per match.
    int ColumnOf(const TLineBytes& line, int64_t j, int64_t byteInLine) {
        const int64_t bytes = std::clamp<int64_t>(byteInLine, 0, line.Length);
        int64_t from = 0;
        int64_t units = 0;
        if (j == countLine_ && bytes >= countByte_ && StartsCharacter(line, countByte_)) {
            from = countByte_;
            units = countUnits_;
        }
        units += Utf16Length(line.Data + from, bytes - from);
        countLine_ = j;
        countByte_ = bytes;
        countUnits_ = units;
        return static_cast<int>(units);
    }

    void AddLine(int64_t line) {
        const TLineBytes bytes = LineBytes(text_, line);
        view_.Lines().Add(DecodeUtf8(bytes.Data, bytes.Length));
        view_.LineNumbers().Add(static_cast<int>(line));
    }

    void AddSeparator() {
        view_.Lines().Add(QString());
        // -1 stands for no file line and keeps the numbers in step with the rows.
        view_.LineNumbers().Add(-1);
    }

    void ContextBefore(int64_t firstLine) {
        const int64_t s = firstLine - mode_.LinesAround;
        int64_t from = lastShown_ + 1;
        if (s > lastShown_) {
            AddSeparator();
            from = s;
        }
        for (int64_t j = from; j < firstLine; ++j) AddLine(j);
    }

    void ContextAfter(int64_t lastLine) {
        // Stops at the last line of the text. With two lines around, a match on 20 adds 21 and 22;
        // a following match on 22 then finds its line already present.
        const int64_t to = std::min(lastLine + mode_.LinesAround, text_.LineCount() - 1);
        for (int64_t j = std::max(lastLine + 1, lastShown_ + 1); j <= to; ++j) AddLine(j);
        lastShown_ = std::max(lastShown_, to);
    }

    void AddFragment(const TMatchPlace& place, int64_t j) {
        const TLineBytes line = LineBytes(text_, j);
        int column = 0;
        if (j == place.FirstLine) column = ColumnOf(line, j, place.Start - line.Start);
        const int endColumn = j == place.LastLine ? ColumnOf(line, j, place.End - line.Start)
                                                  : ColumnOf(line, j, line.Length);
        view_.AddFragment(static_cast<int>(j), column, std::max(0, endColumn - column),
                          j != prevItemLine_, j == place.FirstLine,
                          mode_.BackupShown || place.Replaced);
        prevItemLine_ = j;
    }

    TZqCustomEdit& view_;
    const TMapBase& text_;
    const TLayoutMode& mode_;
    int64_t lastShown_ = -1;
    int64_t prevItemLine_ = -1;
    int64_t countLine_ = -1;  // where the last column count ended
    int64_t countByte_ = 0;
    int64_t countUnits_ = 0;
};

}  // namespace

TMatchPlace TMatchPlaces::Next(const TFoundMatch& match) {
    TMatchPlace place;
    place.Replaced = match.NewLength >= 0;
    if (!shifted_) {
        place.Start = match.Offset;
        place.End = match.Offset + match.Length;
        place.FirstLine = match.StartLine;
        place.LastLine = match.EndLine;
        return place;
    }
    place.Start = match.Offset + shiftAccum_;
    place.End = place.Start + (place.Replaced ? match.NewLength : match.Length);
    place.FirstLine = text_.LineOfOffset(place.Start);
    place.LastLine = text_.LineOfOffset(place.End);
    if (place.Replaced) shiftAccum_ += match.NewLength - match.Length;
    return place;
}

void LayOutMatches(TZqCustomEdit& view, const TMapBase& text, const TMatchList& result,
                   const TLayoutMode& mode) {
    TMatchPlaces places(text, mode.Shifted);
    TLayout layout(view, text, mode);
    struct TFinish {
        TLayout& layout;
        ~TFinish() { layout.Finish(); }
    } finish{layout};
    for (const TFoundMatch& match : result.Matches()) layout.Add(places.Next(match));
}

}  // namespace kw
