// The lines of a text view. A whole file is held as one shared UTF-8 buffer plus the
// start and size of every line, so loading a file copies it once at most (not at all
// when the caller hands over a QByteArray); lines added or changed one by one get a
// buffer of their own. Lines are decoded only when asked for.
// Threads: the user-interface thread of the owning control.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kw {

class TZqEditList {
  public:
    // Set by the owning control; each may stay empty.
    std::function<void()> AfterAppend, BeforeClear, AfterSetText, AfterBulkLoad;
    std::function<void(int index)> BeforeRemove, AfterRemove, AfterInsert, AfterReplace;
    // The list starts changing (outermost BeginUpdate) and has changed (matching EndUpdate).
    std::function<void()> OnChanging, OnChanged;

    TZqEditList();

    int Count() const { return static_cast<int>(lines_.size()); }
    QString operator[](int index) const { return Get(index); }
    QString Get(int index) const;
    // Columns of line `index`; 0 for an index out of range.
    int Length(int index) const;
    // Columns `from` (0-based) .. `from` + `count` − 1 of a line, decoding nothing else.
    QString Mid(int index, int from, int count) const;
    QString Text() const;  // the lines joined by line feeds
    // The UTF-8 bytes of a line, valid until the list changes. A byte of 32 or less is
    // always a character of its own, so blanks can be found here without decoding.
    QByteArrayView Utf8(int index) const {
        auto [data, size] = Bytes(index);
        return QByteArrayView(data, size);
    }
    // Whether line `index` holds the ASCII character `ascii`, found without decoding.
    bool Contains(int index, char ascii) const;

    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Put(int index, const QString& line);
    void Clear();
    void SetText(const QString& text);
    void AddStrings(const QStringList& lines);
    // Takes the UTF-8 text as it is (shared, not copied) and splits it at CR, LF and
    // CR LF; a break at the very end starts no further line. Throws std::length_error,
    // changing nothing, for a text of a billion lines or more.
    void LoadFromUtf8(const QByteArray& text);
    // Reads a file once into the shared buffer; throws std::runtime_error when it cannot.
    void LoadFromFile(const QString& path);

    // Replaces a line without telling anyone: the control's own write-back of a
    // painted line, which has already accounted for the change.
    void PutQuietly(int index, const QString& line);

    void BeginUpdate();
    void EndUpdate();

    // While above 0, the list may be empty (assign, bulk loading).
    void BeginKeepLineCount() { ++keepLineCount_; }
    void EndKeepLineCount();
    int KeepLineCount() const { return keepLineCount_; }

  private:
    // A line is bytes [Start, Start + Size) of the shared buffer or, when Start is
    // negative, the whole buffer owned_[−Start − 1]. 16 bytes a line: a file of short
    // lines costs about as much again as its text.
    struct LineRef {
        qsizetype Start = 0;
        qsizetype Size = 0;
        int Own() const { return Start < 0 ? static_cast<int>(-Start - 1) : -1; }
    };

    std::pair<const char*, qsizetype> Bytes(int index) const;
    LineRef MakeOwned(const QString& line);
    void ReleaseOwned(const LineRef& ref);
    void SplitInto(const QByteArray& text, std::vector<LineRef>& out) const;
    void LoadBuffer(const QByteArray& text, const std::function<void()>& note);
    void EnsureOneLine();
    void NotifyAll(const std::function<void()>& note) const {
        if (note) note();
    }
    void Notify(const std::function<void(int)>& note, int index) const {
        if (note) note(index);
    }

    // The length of the line last measured: the caret asks for its line's length on
    // every move, which would otherwise rescan a very long line each time.
    mutable int measuredIndex_ = -1;
    mutable int measuredLength_ = 0;

    QByteArray shared_;
    std::vector<LineRef> lines_;
    std::vector<QByteArray> owned_;
    std::vector<int> freeOwned_;
    int updateDepth_ = 0;
    int keepLineCount_ = 0;
};

}  // namespace kw
