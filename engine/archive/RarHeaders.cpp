// RAR header walking: the block chain of RAR 1.5-4.x and the vint headers of RAR5,
// every read bounded by the header's own size and the file's size.
#include "engine/archive/RarHeaders.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Crc32.h"

namespace kw::rar {

namespace {

// Recognizes RAR archives and reads their block headers without unpacking data. FindRarStart
// locates a signature followed by a header with a matching CRC, at the file's start or inside a
// program; ReadRarVolume walks the blocks from that offset, hopping over packed data, and fills a
// TRarVolume; NextRarVolumeName derives the name of the file to continue with. TFile bounds reads
// by the file and TCursor by the header, and both answer a read past the end with a failure value.
// A broken header sets Damaged and ends the walk, while files collected before it stay listed.
constexpr char kRar4Sig[] = "Rar!\x1a\x07\x00";      // 7 bytes
constexpr char kRar5Sig[] = "Rar!\x1a\x07\x01\x00";  // 8 bytes
// How far into a program file an embedded archive is searched for; a signature beyond the first
// MiB is not found.
constexpr size_t kProgramScan = 1024 * 1024;
constexpr uint32_t kMaxHeader = 2 * 1024 * 1024;  // RAR5 limits headers to 2 MiB

// Random access to one file with its size taken at opening. A file that cannot be opened has size
// 0 and Ok() false.
class TFile {
  public:
    explicit TFile(const std::string& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<uint64_t>(in_.tellg());
        }
    }
    bool Ok() const { return static_cast<bool>(in_); }
    uint64_t Size() const { return size_; }
    // Exactly `size` bytes at `offset`, or nothing.
    std::optional<std::vector<uint8_t>> Read(uint64_t offset, size_t size) {
        // Compared by subtraction, since offset + size could wrap around for offsets taken from a
        // damaged header.
        if (offset > size_ || size > size_ - offset) return std::nullopt;
        std::vector<uint8_t> bytes(size);
        // A short read leaves the stream in a failed state, in which later reads would fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (in_.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
        return bytes;
    }

  private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

// Little-endian fields and RAR5 vints inside one header; a read past its end fails.
class TCursor {
  public:
    TCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Fixed(size_t bytes, uint64_t& v) {
        // pos_ never exceeds size_, so the subtraction cannot wrap. A refused read leaves the
        // position where it was.
        if (bytes > size_ - pos_) return false;
        v = 0;
        for (size_t i = 0; i < bytes; ++i) v |= uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        return true;
    }
    // Seven bits per byte, lowest group first, with the top bit meaning that more follow: 0x96
    // 0x01 gives 22 + (1 << 7) = 150. Fails when the header ends before the last byte, or after
    // ten bytes without one.
    bool Vint(uint64_t& v) {
        v = 0;
        for (unsigned shift = 0; shift < 64 && pos_ < size_; shift += 7) {
            uint8_t b = data_[pos_++];
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(uint64_t bytes) {
        if (bytes > size_ - pos_) return false;
        pos_ += static_cast<size_t>(bytes);
        return true;
    }
    size_t Pos() const { return pos_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// ---- RAR 1.5-4.x

constexpr uint8_t kMainHead = 0x73, kFileHead = 0x74, kEndHead = 0x7B;
// Set in a block's flags when a four-byte size of the data behind the header follows the seven
// common bytes.
constexpr uint16_t kLongBlock = 0x8000;

// `at` is the block's own position, just past the seven signature bytes. The stored 16-bit CRC is
// the low half of a CRC-32 over the header from its type byte on.
bool Rar4MainHeaderOk(TFile& f, uint64_t at) {
    auto head = f.Read(at, 7);
    if (!head || (*head)[2] != kMainHead) return false;
    size_t size = size_t((*head)[5] | (*head)[6] << 8);
    // Below 7 the size would not even cover the common fields, and below 2 the length given to
    // Crc32 would wrap.
    if (size < 7) return false;
    auto bytes = f.Read(at, size);
    if (!bytes) return false;
    uint16_t crc = uint16_t((*bytes)[0] | (*bytes)[1] << 8);
    return (Crc32(bytes->data() + 2, size - 2) & 0xFFFF) == crc;
}

// `h` is the whole block and must hold at least the seven common bytes, which are skipped. With
// `ok` false the result is incomplete and the caller drops it.
TRarFileHeader Rar4File(const std::vector<uint8_t>& h, uint16_t flags, bool& ok) {
    TRarFileHeader f;
    TCursor c(h.data() + 7, h.size() - 7);
    uint64_t pack, unp, host, crc, time, ver, method, nameSize, attr;
    ok = c.Fixed(4, pack) && c.Fixed(4, unp) && c.Fixed(1, host) && c.Fixed(4, crc) &&
         c.Fixed(4, time) && c.Fixed(1, ver) && c.Fixed(1, method) && c.Fixed(2, nameSize) &&
         c.Fixed(4, attr);
    if (!ok) return f;
    // Large files carry the upper halves of both sizes in eight more bytes: a high half of 1 and a
    // low half of 0 make 4 GiB.
    if (flags & 0x0100) {
        uint64_t highPack = 0, highUnp = 0;
        ok = c.Fixed(4, highPack) && c.Fixed(4, highUnp);
        unp |= highUnp << 32;
    }
    f.Size = unp;
    f.SplitBefore = flags & 0x01;
    f.SplitAfter = flags & 0x02;
    f.Encrypted = flags & 0x04;
    f.Solid = flags & 0x10;
    // All three bits must be set; other combinations of them belong to ordinary files.
    f.Directory = (flags & 0xE0) == 0xE0;
    f.Stored = method == 0x30;
    f.UnpackVersion = static_cast<unsigned>(ver);
    return f;
}

// Needs Rar4MainHeaderOk to have accepted this main header first, as ReadRarVolume does, because
// the read below is dereferenced without a test.
void WalkRar4(TFile& f, uint64_t at, TRarVolume& v) {
    auto main = f.Read(at + 7, 7);
    uint16_t mainFlags = uint16_t((*main)[3] | (*main)[4] << 8);
    v.IsVolume = mainFlags & 0x0001;
    v.NewNumbering = mainFlags & 0x0010;
    v.HeadersEncrypted = mainFlags & 0x0080;
    // The first-volume flag is consulted only for volumes with new numbering; single archives and
    // old-numbered volumes count as first.
    v.FirstVolume = !v.IsVolume || !v.NewNumbering || (mainFlags & 0x0100);
    // The blocks after the main header are encrypted too, so walking on would only report damage.
    if (v.HeadersEncrypted) return;
    uint64_t pos = at + 7 + size_t((*main)[5] | (*main)[6] << 8);
    while (pos < f.Size()) {
        auto head = f.Read(pos, 7);
        if (!head) break;
        uint8_t type = (*head)[2];
        uint16_t flags = uint16_t((*head)[3] | (*head)[4] << 8);
        size_t size = size_t((*head)[5] | (*head)[6] << 8);
        // The minimum of 7 also keeps the walk moving: each round advances by at least that much,
        // even with no data.
        auto bytes = size >= 7 ? f.Read(pos, size) : std::nullopt;
        if (!bytes || (Crc32(bytes->data() + 2, size - 2) & 0xFFFF) !=
                          uint16_t((*bytes)[0] | (*bytes)[1] << 8)) {
            v.Damaged = true;
            return;
        }
        uint64_t data = 0;
        if (flags & kLongBlock || type == kFileHead) {
            TCursor c(bytes->data() + 7, size - 7);
            if (!c.Fixed(4, data)) {
                v.Damaged = true;
                return;
            }
        }
        if (type == kFileHead) {
            bool ok = true;
            v.Files.push_back(Rar4File(*bytes, flags, ok));
            if (!ok) {
                v.Files.pop_back();
                v.Damaged = true;
                return;
            }
            // The last file decides: if its data goes on, so does the set. The end block can only
            // add a continuation, not take one away.
            v.ContinuesNext = v.Files.back().SplitAfter;
        } else if (type == kEndHead) {
            if (flags & 0x0001) v.ContinuesNext = true;
            return;
        }
        // Header and packed data are passed over together: a 50-byte header at 20 with 1000 bytes
        // of data puts the next block at 1070.
        pos += size + data;
    }
}

// ---- RAR5

// The header at `pos`: its bytes from the type on, checked against its CRC.
std::optional<std::vector<uint8_t>> Rar5Header(TFile& f, uint64_t pos, uint64_t& next) {
    // Four CRC bytes and up to three of the size. Three vint bytes hold 21 bits, at most 2097151,
    // so a longer size field fails. The inner min keeps the subtraction from wrapping when pos
    // lies beyond the end.
    auto head = f.Read(pos, std::min<uint64_t>(7, f.Size() - std::min(pos, f.Size())));
    if (!head || head->size() < 5) return std::nullopt;
    TCursor c(head->data() + 4, head->size() - 4);
    uint64_t size;
    if (!c.Vint(size) || size == 0 || size > kMaxHeader) return std::nullopt;
    size_t sizeBytes = c.Pos();
    // The CRC covers the size field as well, so that field is read again with the header and cut
    // off after the check. With a one-byte size of 13, 14 bytes are checked, 13 are returned, and
    // `next` is pos + 18.
    auto bytes = f.Read(pos + 4, sizeBytes + static_cast<size_t>(size));
    if (!bytes) return std::nullopt;
    uint32_t crc =
        uint32_t((*head)[0] | (*head)[1] << 8 | (*head)[2] << 16 | uint32_t((*head)[3]) << 24);
    if (Crc32(bytes->data(), bytes->size()) != crc) return std::nullopt;
    next = pos + 4 + bytes->size();
    bytes->erase(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(sizeBytes));
    return bytes;
}

bool Rar5MainHeaderOk(TFile& f, uint64_t at) {
    uint64_t next = 0, type = 0;
    auto h = Rar5Header(f, at + 8, next);
    if (!h) return false;
    TCursor c(h->data(), h->size());
    return c.Vint(type) && (type == 1 || type == 4);  // main, or encryption before it
}

// Walks the extra records of a file header for the encryption record. A malformed record ends the
// search with false, like an area without that record.
bool Rar5Encrypted(const uint8_t* extra, size_t size) {
    TCursor c(extra, size);
    while (c.Pos() < size) {
        uint64_t recordSize, type;
        if (!c.Vint(recordSize)) return false;
        size_t start = c.Pos();
        if (!c.Vint(type)) return false;
        if (type == 0x01) return true;
        // The record size counts from the type on: with size 5 and a one-byte type, 4 bytes are
        // skipped. A size smaller than the type itself would wrap the subtraction, hence the first
        // test.
        if (recordSize < c.Pos() - start || !c.Skip(recordSize - (c.Pos() - start))) return false;
    }
    return false;
}

// Parses from the type again, as optional fields shift whatever follows them. `flags` is the block
// flag word the caller has already read; the split bits come from there, not from the file's own
// flags.
bool Rar5File(const std::vector<uint8_t>& h, uint64_t flags, TRarFileHeader& f) {
    TCursor c(h.data(), h.size());
    uint64_t type, hflags, extraSize = 0, dataSize = 0, fileFlags, unp, attr, skip, comp, host,
                           nameLen;
    if (!c.Vint(type) || !c.Vint(hflags)) return false;
    if ((hflags & 1) && !c.Vint(extraSize)) return false;
    if ((hflags & 2) && !c.Vint(dataSize)) return false;
    if (!c.Vint(fileFlags) || !c.Vint(unp) || !c.Vint(attr)) return false;
    if ((fileFlags & 2) && !c.Fixed(4, skip)) return false;
    if ((fileFlags & 4) && !c.Fixed(4, skip)) return false;
    if (!c.Vint(comp) || !c.Vint(host) || !c.Vint(nameLen) || !c.Skip(nameLen)) return false;
    // The extra area is the tail of the header and is found by counting back from its end; a
    // larger size would point before the buffer.
    if (extraSize > h.size()) return false;
    f.Size = unp;
    f.Directory = fileFlags & 1;
    f.SplitBefore = flags & 0x08;
    f.SplitAfter = flags & 0x10;
    f.Solid = comp & 0x40;
    // Bits 7 to 9 hold the method: 0x180 gives 3, which is compressed, and 0 means stored.
    f.Stored = ((comp >> 7) & 7) == 0;
    f.Encrypted = Rar5Encrypted(h.data() + h.size() - extraSize, static_cast<size_t>(extraSize));
    return true;
}

void WalkRar5(TFile& f, uint64_t at, TRarVolume& v) {
    uint64_t pos = at + 8;
    while (pos < f.Size()) {
        uint64_t next = 0;
        auto h = Rar5Header(f, pos, next);
        if (!h) {
            v.Damaged = true;
            return;
        }
        TCursor c(h->data(), h->size());
        uint64_t type = 0, flags = 0, extra = 0, data = 0;
        if (!c.Vint(type) || !c.Vint(flags) || ((flags & 1) && !c.Vint(extra)) ||
            ((flags & 2) && !c.Vint(data))) {
            v.Damaged = true;
            return;
        }
        if (type == 1) {
            uint64_t arcFlags = 0, number = 0;
            if (c.Vint(arcFlags)) {
                v.IsVolume = arcFlags & 1;
                v.NewNumbering = true;
                // The number is present only when its flag is set; without it FirstVolume keeps
                // its default.
                if ((arcFlags & 2) && c.Vint(number)) v.FirstVolume = number == 0;
            }
        } else if (type == 4) {
            // What follows is encrypted, the main header included, so the volume fields stay at
            // their defaults.
            v.HeadersEncrypted = true;
            return;
        } else if (type == 2) {
            TRarFileHeader file;
            if (!Rar5File(*h, flags, file)) {
                v.Damaged = true;
                return;
            }
            v.Files.push_back(file);
            v.ContinuesNext = file.SplitAfter;
        } else if (type == 5) {
            uint64_t endFlags = 0;
            if (c.Vint(endFlags) && (endFlags & 1)) v.ContinuesNext = true;
            return;
        }
        // Checked before the addition, since a huge data size could wrap pos back to an earlier
        // block and repeat the walk.
        if (data > f.Size() - std::min(next, f.Size())) {
            v.Damaged = true;
            return;
        }
        pos = next + data;
    }
}

// `bytes` and `left` are the scanned buffer at `at`, while the header behind the signature is read
// from the file and may lie past that buffer. Requiring a valid header rejects a program that
// merely contains the signature as text.
std::optional<TRarStart> StartAt(TFile& f, uint64_t at, const uint8_t* bytes, size_t left) {
    if (left >= 8 && std::memcmp(bytes, kRar5Sig, 8) == 0 && Rar5MainHeaderOk(f, at))
        return TRarStart{at, true};
    if (left >= 7 && std::memcmp(bytes, kRar4Sig, 7) == 0 && Rar4MainHeaderOk(f, at + 7))
        return TRarStart{at, false};
    return std::nullopt;
}

}  // namespace

std::optional<TRarStart> FindRarStart(const std::string& path, bool scanPrograms) {
    TFile f(path);
    if (!f.Ok()) return std::nullopt;
    size_t scan = static_cast<size_t>(std::min<uint64_t>(f.Size(), kProgramScan));
    auto head = f.Read(0, scan);
    if (!head || head->size() < 7) return std::nullopt;
    if (auto start = StartAt(f, 0, head->data(), head->size())) return start;
    bool program = (*head)[0] == 'M' && (*head)[1] == 'Z';
    // Split in two because E is a hex digit and would otherwise be taken into the \x escape.
    program = program || std::memcmp(head->data(),
                                     "\x7F"
                                     "ELF",
                                     4) == 0;
    if (!scanPrograms || !program) return std::nullopt;
    // Starts at 1 because offset 0 has been tried, and stops while the seven bytes of the shorter
    // signature still fit.
    for (size_t at = 1; at + 7 <= head->size(); ++at) {
        if ((*head)[at] != 'R') continue;
        if (auto start = StartAt(f, at, head->data() + at, head->size() - at)) return start;
    }
    return std::nullopt;
}

// Reports trouble through Damaged instead of throwing. `start` is not checked against the
// signature, so a later volume of another kind is noticed by its first header failing.
TRarVolume ReadRarVolume(const std::string& path, const TRarStart& start) {
    TRarVolume v;
    TFile f(path);
    if (!f.Ok()) {
        v.Damaged = true;
        return v;
    }
    if (start.Rar5) {
        WalkRar5(f, start.Offset, v);
    } else if (Rar4MainHeaderOk(f, start.Offset + 7)) {
        WalkRar4(f, start.Offset, v);
    } else {
        v.Damaged = true;
    }
    return v;
}

// Works on the file name alone and does not look whether the result exists. The folder is kept.
std::string NextRarVolumeName(const std::string& current, bool newNumbering) {
    std::filesystem::path p(current);
    std::string name = p.filename().string();
    if (newNumbering) {
        // The last run of digits before the extension counts up, keeping its width.
        size_t end = name.rfind('.');
        if (end == std::string::npos) end = name.size();
        size_t digitsEnd = end;
        while (digitsEnd > 0 && !std::isdigit(static_cast<unsigned char>(name[digitsEnd - 1])))
            --digitsEnd;
        size_t i = digitsEnd;
        while (i > 0) {
            char& d = name[i - 1];
            if (!std::isdigit(static_cast<unsigned char>(d))) {
                // The carry ran out of digits, so the number grows by one: part9.rar has become
                // part0.rar by now and turns into part10.rar.
                name = name.substr(0, i) + std::string(1, '1') + name.substr(i);
                break;
            }
            if (d != '9') {
                ++d;
                break;
            }
            d = '0';
            --i;
        }
        return (p.parent_path() / name).string();
    }
    // Old naming: .rar, then .r00, .r01 ... .r99, .s00 ...
    std::string ext = p.extension().string();
    bool upper = ext.size() > 1 && std::isupper(static_cast<unsigned char>(ext[1]));
    // An extension without two digits, such as .rar or .exe, stays at -1 and so leads to .r00.
    int number = -1;
    if (ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[2])) &&
        std::isdigit(static_cast<unsigned char>(ext[3])))
        number = (std::tolower(static_cast<unsigned char>(ext[1])) - 'r') * 100 +
                 (ext[2] - '0') * 10 + (ext[3] - '0');
    ++number;
    // Each hundred moves on one letter: .r99 is 99, the next is 100, giving .s00. The case of the
    // current extension is kept.
    char letter = static_cast<char>((upper ? 'R' : 'r') + number / 100);
    char next[5] = {'.', letter, char('0' + number / 10 % 10), char('0' + number % 10), 0};
    p.replace_extension(next);
    return p.string();
}

}  // namespace kw::rar
