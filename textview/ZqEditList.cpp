// The line list: shared file buffer, owned single lines, notifications and the rule
// that the list always keeps at least one line.
#include "textview/ZqEditList.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "textview/Utf8Text.h"

namespace kw {

// Stores the text as small line references and turns an index into bytes through Bytes, which the
// reading methods share. A reference points into the loaded buffer or names a slot in owned_, so
// editing a line never rewrites the loaded text. The public edits run between BeginUpdate and
// EndUpdate, drop the remembered line length and call the owner's callbacks at fixed points;
// PutQuietly alone skips the callbacks. Loading replaces all lines and slots at once. A new list
// starts with one empty line, which a default reference describes.
TZqEditList::TZqEditList() {
    lines_.push_back(LineRef{});
}

std::pair<const char*, qsizetype> TZqEditList::Bytes(int index) const {
    // A bad index yields an empty range with a valid pointer, so Get, Mid and Contains need no
    // check of their own.
    if (index < 0 || index >= Count()) return {"", 0};
    const LineRef& ref = lines_[index];
    if (ref.Own() >= 0) return {owned_[ref.Own()].constData(), owned_[ref.Own()].size()};
    return {shared_.constData() + ref.Start, ref.Size};
}

QString TZqEditList::Get(int index) const {
    auto [data, size] = Bytes(index);
    return DecodeUtf8(data, size);
}

int TZqEditList::Length(int index) const {
    if (index == measuredIndex_) return measuredLength_;
    auto [data, size] = Bytes(index);
    const qsizetype units = Utf16Length(data, size);
    measuredIndex_ = index;
    // The cap leaves callers room to add one for the column after the last character without
    // overflowing int.
    measuredLength_ = units > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int>(units);
    return measuredLength_;
}

QString TZqEditList::Mid(int index, int from, int count) const {
    auto [data, size] = Bytes(index);
    if (from < 0 || count <= 0) return {};
    // Exact to the unit even where a surrogate pair is cut at either end.
    int skip = 0, cut = 0;
    const qsizetype begin = Utf8OffsetOfUnit(data, size, from, &skip);
    const qsizetype units = qsizetype(count) + skip;
    qsizetype length = Utf8OffsetOfUnit(data + begin, size - begin, units, &cut);
    // If the end cuts a surrogate pair, the whole character is decoded and the surplus unit
    // trimmed below. With "a", a pair and "b", two units from 0 decode three and keep two.
    if (cut) length = Utf8OffsetOfUnit(data + begin, size - begin, units + 1);
    const QString text = DecodeUtf8(data + begin, length);
    return skip == 0 && text.size() <= count ? text : text.mid(skip, count);
}

bool TZqEditList::Contains(int index, char ascii) const {
    auto [data, size] = Bytes(index);
    // Bytes of multi-byte UTF-8 characters are 128 or more, so an ASCII match is a real character.
    return size > 0 && std::memchr(data, ascii, size) != nullptr;
}

QString TZqEditList::Text() const {
    QString text;
    for (int i = 0; i < Count(); ++i) {
        // Original breaks are not kept: "a\r\nb\n" once loaded comes back as "a\nb".
        if (i > 0) text += QLatin1Char('\n');
        text += Get(i);
    }
    return text;
}

TZqEditList::LineRef TZqEditList::MakeOwned(const QString& line) {
    LineRef ref;
    if (line.isEmpty()) return ref;  // an empty line needs no buffer
    int own;
    if (!freeOwned_.empty()) {
        own = freeOwned_.back();
        freeOwned_.pop_back();
        owned_[own] = line.toUtf8();
    } else {
        own = static_cast<int>(owned_.size());
        owned_.push_back(line.toUtf8());
    }
    // Slot 0 becomes -1 and slot 4 becomes -5, leaving 0 and above for offsets into shared_.
    ref.Start = -static_cast<qsizetype>(own) - 1;
    return ref;
}

void TZqEditList::ReleaseOwned(const LineRef& ref) {
    if (ref.Own() < 0) return;
    owned_[ref.Own()] = QByteArray();
    // The slot is emptied but kept in place, because other lines refer to theirs by number.
    // Releasing one twice would let two lines share it.
    freeOwned_.push_back(ref.Own());
}

void TZqEditList::BeginUpdate() {
    if (updateDepth_++ == 0) NotifyAll(OnChanging);
}

void TZqEditList::EndUpdate() {
    // The depth reaches zero before the callback runs, so a change made there opens a new update.
    // An unmatched call does nothing.
    if (updateDepth_ > 0 && --updateDepth_ == 0) NotifyAll(OnChanged);
}

void TZqEditList::EnsureOneLine() {
    if (lines_.empty() && keepLineCount_ == 0) lines_.push_back(LineRef{});
}

void TZqEditList::EndKeepLineCount() {
    // Going through Add tells the owner about the restored line, whereas EnsureOneLine adds one
    // silently.
    if (keepLineCount_ > 0 && --keepLineCount_ == 0 && lines_.empty()) Add(QString());
}

void TZqEditList::Add(const QString& line) {
    BeginUpdate();
    lines_.push_back(MakeOwned(line));
    // Even appending can make the remembered length wrong: asking for the line just past the end
    // stores 0 for an index that now exists.
    measuredIndex_ = -1;
    NotifyAll(AfterAppend);
    EndUpdate();
}

void TZqEditList::Insert(int index, const QString& line) {
    // Count() itself is accepted and appends. Throwing before BeginUpdate keeps the update depth
    // balanced.
    if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds");
    BeginUpdate();
    lines_.insert(lines_.begin() + index, MakeOwned(line));
    measuredIndex_ = -1;
    Notify(AfterInsert, index);
    EndUpdate();
}

void TZqEditList::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
    BeginUpdate();
    // The owner can still read the line here; by AfterRemove it is gone.
    Notify(BeforeRemove, index);
    // The count stays 1 in this case although both removal callbacks run. While keepLineCount_ is
    // above 0, the line is really erased.
    if (Count() == 1 && keepLineCount_ == 0) {
        ReleaseOwned(lines_[0]);  // the only line is emptied, never removed
        lines_[0] = LineRef{};
    } else {
        ReleaseOwned(lines_[index]);
        lines_.erase(lines_.begin() + index);
    }
    measuredIndex_ = -1;
    Notify(AfterRemove, index);
    EndUpdate();
}

void TZqEditList::Put(int index, const QString& line) {
    if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
    BeginUpdate();
    PutQuietly(index, line);
    Notify(AfterReplace, index);
    EndUpdate();
}

void TZqEditList::PutQuietly(int index, const QString& line) {
    if (index < 0 || index >= Count()) return;
    measuredIndex_ = -1;
    // Releasing first lets MakeOwned take the same slot again, so repeated edits of one line do
    // not grow owned_.
    ReleaseOwned(lines_[index]);
    lines_[index] = MakeOwned(line);
}

void TZqEditList::Clear() {
    BeginUpdate();
    NotifyAll(BeforeClear);
    // These go together: lines_ and freeOwned_ hold slot numbers that mean nothing once owned_ is
    // emptied.
    lines_.clear();
    owned_.clear();
    freeOwned_.clear();
    shared_ = QByteArray();
    measuredIndex_ = -1;
    EnsureOneLine();
    EndUpdate();
}

void TZqEditList::SplitInto(const QByteArray& text, std::vector<LineRef>& out) const {
    const char* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        // memchr finds the next LF fast; a lone CR before it also ends a line.
        const void* lf = std::memchr(data + start, '\n', size - start);
        const qsizetype limit = lf ? static_cast<const char*>(lf) - data : size;
        const void* cr = std::memchr(data + start, '\r', limit - start);
        end = cr ? static_cast<const char*>(cr) - data : limit;
        out.push_back(LineRef{start, end - start});
        // CR LF counts as one break: "a\r\nb\rc" gives lines starting at 0, 3 and 5, each of size
        // 1.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

void TZqEditList::LoadFromUtf8(const QByteArray& text) {
    LoadBuffer(text, AfterBulkLoad);
}

void TZqEditList::LoadBuffer(const QByteArray& text, const std::function<void()>& note) {
    // Lines are numbered with int; every line but the last ends in a CR or an LF.
    const qsizetype feeds = text.count('\n'), returns = text.count('\r');
    // CR LF pairs count twice, so the sum is an upper bound. It is checked before anything is
    // touched.
    if (feeds + returns >= INT32_MAX / 2)
        throw std::length_error("The text has too many lines to be shown");
    BeginUpdate();
    // Empty text produces no lines, so the load callback may see a count of 0; EndKeepLineCount
    // then adds the one required line.
    BeginKeepLineCount();
    NotifyAll(BeforeClear);
    lines_.clear();
    owned_.clear();
    freeOwned_.clear();
    shared_ = text;
    // One line per LF (and a few more for lone CRs): reserving avoids growing the
    // index by copies while a large file is split.
    lines_.reserve(static_cast<std::size_t>(std::max(feeds, returns)) + 1);
    SplitInto(shared_, lines_);
    measuredIndex_ = -1;
    NotifyAll(note);
    EndKeepLineCount();
    EndUpdate();
}

void TZqEditList::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            ("Cannot open file " + path + ": " + file.errorString()).toStdString());
    LoadFromUtf8(file.readAll());
}

void TZqEditList::SetText(const QString& text) {
    LoadFromUtf8(text.toUtf8());
}

void TZqEditList::AddStrings(const QStringList& lines) {
    BeginUpdate();
    for (const QString& line : lines) lines_.push_back(MakeOwned(line));
    measuredIndex_ = -1;
    // One callback covers the whole batch instead of one per line. Existing lines stay, and breaks
    // inside a string do not split it.
    NotifyAll(AfterBulkLoad);
    EndUpdate();
}

}  // namespace kw
