// Bytes seen as text with a line index: a whole file viewed read-only (TMapFile)
// or a copy of a string (TMapString). Both answer which line holds an offset and
// what line n holds. The search and replace workers and the viewer read files
// through these classes.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/ObjectList.h"
#include "platform/KwException.h"
#include "platform/MappedView.h"

namespace kw {

// One line of the index. Length counts the line's break, when it has one.
struct TLineRec {
    int64_t Start = 0;
    int64_t Length = 0;
};

// Raised by the line look-ups and by TMapFile::Open. The messages are fixed
// texts of the program, not language texts, except the one for a folder.
class EMapFileError : public Exception {
  public:
    using Exception::Exception;
};

// Offsets, lengths and line numbers are 64-bit: a text may be as long as the address
// space allows. The index holds a record of 16 bytes per line, several times the size
// of a file of short lines, so the search and replace workers find lines without it.
class TMapBase {
  public:
    TMapBase() = default;
    TMapBase(const TMapBase&) = delete;
    TMapBase& operator=(const TMapBase&) = delete;
    virtual ~TMapBase() = default;  // each descendant closes itself

    const char* Data() const { return data_; }
    const std::vector<TLineRec>& Lines() const { return lines_; }
    std::string_view View() const;  // the Size() bytes at Data()

    virtual int64_t Size() const = 0;
    // Releases the text; the base part drops the line index.
    virtual void Close() { ResetIndex(); }
    // Splits the text into lines: CR LF, a lone CR and a lone LF each end a line
    // and belong to it. A final break starts no empty line; an empty text has none.
    virtual void BuildIndex();

    int64_t LineCount() const { return static_cast<int64_t>(lines_.size()); }
    const TLineRec& GetLine(int64_t i) const;  // raises EMapFileError outside 0..LineCount()-1
    int64_t LineEnd(int64_t i) const;          // just past line i's break
    // The last line whose Start is not greater than offset (offsets past the text
    // give the last line); -1 when there is none. O(log lines).
    int64_t LineOfOffset(int64_t offset) const;
    std::string LineText(int64_t i) const;  // line i without the CR and LF bytes at its end
    // LineOfOffset for offsets met in increasing order, as a search meets its matches:
    // the index is built only as far as offset needs (Lines() then holds the first
    // lines of BuildIndex's index), and the walk goes on from `line`, a line at or
    // before offset (0 for the first call). -1 for an empty text.
    int64_t LineOfOffsetFrom(int64_t offset, int64_t line);

  protected:
    // The index of BuildIndex, in the vector's present room.
    void IndexLines();
    void ResetIndex();
    // Indexes on until a line starts after offset or the text ends.
    void IndexUpTo(int64_t offset);

    const char* data_ = nullptr;
    std::vector<TLineRec> lines_;

  private:
    int64_t indexedTo_ = 0;  // lines_ covers the bytes before this offset
    int64_t nextCr_ = -1;    // the next CR at or after indexedTo_ once looked for
};

// Lines of offsets met in increasing order, as a search meets its matches, counted
// without an index: the line breaks between one offset and the next are counted (CR LF,
// a lone CR and a lone LF, as in the index), so a search pays one pass over the bytes
// before its last match and stores nothing per line.
class TLineCounter {
  public:
    // Starts over on `size` bytes at `data`, which stay readable while this is used.
    void Reset(const char* data, int64_t size);
    // The line TMapBase::LineOfOffset gives for offset over the whole index of the
    // text: offsets past the text give the last line, an empty text gives -1. Each
    // offset must be at least the one before.
    int64_t LineOf(int64_t offset);

  private:
    int64_t CountBreaks(int64_t from, int64_t to);

    const char* data_ = nullptr;
    int64_t size_ = 0;
    int64_t counted_ = 0;  // the breaks before this offset are in line_
    int64_t line_ = 0;
    int64_t nextCr_ = -1;  // the next CR at or after counted_ once looked for
};

// Just past the break that ends the line holding the byte at offset, under the rule of
// the index (LineEnd(LineOfOffset(offset))), found without one: text.size() when no
// break follows or offset is at or past the end; an offset before the text counts as 0.
int64_t LineEndAt(std::string_view text, int64_t offset);

// A whole file, read-only. Open raises for a missing or empty file, a folder, a file
// that reports no size and does not end within TMappedView::UnsizedLimit, and when the
// view fails (a file larger than the address space); a file that exists but cannot be
// read opens as empty.
class TMapFile : public TMapBase {
  public:
    explicit TMapFile(bool buildIndex = true) : buildIndex_(buildIndex) {}
    ~TMapFile() override { Close(); }

    // Does nothing when fileName is the file already in view; otherwise closes
    // and views fileName. FileName() is set even when this raises.
    void Open(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    // Why the last Open could not read the file, in words for the user (empty when the
    // language file lacks them); nothing when it read it, an empty file included. Set
    // also when Open raises.
    const std::optional<std::string>& Unreadable() const { return unreadable_; }
    // The view of the file in view, with the facts read when it was opened.
    const TMappedView& FileView() const { return view_; }
    // For a reader of many files in turn: see TMappedView::KeepFolderOpen.
    void KeepFolderOpen() { view_.KeepFolderOpen(); }

    int64_t Size() const override { return size_; }
    void Close() override;
    void BuildIndex() override;

  private:
    void Load();

    std::string fileName_;
    std::optional<std::string> unreadable_;
    int64_t size_ = 0;
    bool buildIndex_;
    TMappedView view_;
};

// A copy of a string held with its line index.
class TMapString : public TMapBase {
  public:
    TMapString() = default;
    ~TMapString() override { Close(); }

    void SetText(std::string_view text);
    std::string Text() const { return std::string(View()); }

    int64_t Size() const override { return size_; }
    void Close() override;

  private:
    std::unique_ptr<char[]> buffer_;
    int64_t size_ = 0;
};

// Owns its strings; the controller keeps its parsed replacement templates here.
class TMapStringList : public TObjectList<TMapString> {};

}  // namespace kw
