// Listing and extraction of ACE archives: block walking, volumes, solid chains,
// passwords and the CRC check of every extracted member.
#include "engine/archive/ace/AceReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/archive/ace/AceCrypt.h"

namespace kw {

using namespace ace;

namespace {

// Open reads headers only: it finds the main header, then walks the blocks of one volume after
// another and records for each member where its packed pieces lie. Extract later joins those
// pieces, decrypts them if needed and feeds them to a decoder whose window carries over from one
// solid member to the next. solidNext_ and solidValid_ say which member that window is ready for,
// so going forward through a solid archive decodes nothing twice, while going back restarts the
// chain. Faults travel as EArchiveError; those met while listing are kept beside the members found
// so far, those met while extracting reach the caller.
[[noreturn]] void Fail(TArchiveErrorKind kind, const std::string& message) {
    throw EArchiveError(kind, message);
}

// Little-endian fields of one header, every read checked against its size.
class THeaderCursor {
  public:
    THeaderCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Builds the value from the lowest byte up, so the result does not depend on the byte order of
    // the machine. The bytes 34 12 give 0x1234.
    uint64_t Read(size_t bytes) {
        Need(bytes);
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i) v |= uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        return v;
    }
    std::string ReadText(size_t bytes) {
        Need(bytes);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), bytes);
        pos_ += bytes;
        return s;
    }
    void Skip(size_t bytes) {
        Need(bytes);
        pos_ += bytes;
    }
    size_t Left() const { return size_ - pos_; }

  private:
    void Need(size_t bytes) const {
        // pos_ never passes size_, so the subtraction cannot wrap. Testing pos_ + bytes instead
        // could overflow for a huge count.
        if (bytes > size_ - pos_)
            Fail(TArchiveErrorKind::BadHeader, "An archive header is too short.");
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// One block header as read: its type, flags and the bytes after the flags.
struct TBlock {
    uint8_t Type = 0;
    uint16_t Flags = 0;
    std::vector<uint8_t> Body;
    uint64_t End = 0;  // offset just behind the header
};

// Reads at an absolute offset, whatever was read before. The stream's error state is cleared
// first, because an earlier read that hit the end of the file would otherwise make the seek and
// the read fail.
bool ReadExactly(std::ifstream& in, uint64_t offset, void* to, size_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(to), static_cast<std::streamsize>(size));
    return in.good() || (in.gcount() == static_cast<std::streamsize>(size));
}

// The name of volume `number` (0 = .c00) beside the first one, in the case of its extension.
std::string VolumeName(const std::string& first, size_t number) {
    std::filesystem::path p(first);
    std::string ext = p.extension().string();
    bool upper = ext.size() > 1 && std::isupper(static_cast<unsigned char>(ext[1]));
    // Each hundred volumes moves the letter on by one, and the two digits hold the rest: number 7
    // gives .c07 and number 123 gives .d23.
    char letter = static_cast<char>((upper ? 'C' : 'c') + number / 100);
    char digits[3] = {char('0' + number / 10 % 10), char('0' + number % 10), 0};
    p.replace_extension(std::string(".") + letter + digits);
    return p.string();
}

}  // namespace

// Each volume stays open after listing, because ReadPacked comes back to it by its index in
// volumes_.
struct TAceArchive::TVolume {
    std::ifstream In;
    uint64_t Size = 0;
    uint64_t Start = 0;  // offset of the main header
};

// Constructor and destructor are defined here because the header only declares TVolume, and
// destroying the unique_ptrs to it needs the complete type.
TAceArchive::TAceArchive() = default;
TAceArchive::~TAceArchive() = default;

namespace {

// Reads the block at `offset`; throws Truncated or BadHeader.
TBlock ReadBlock(std::ifstream& in, uint64_t offset, uint64_t fileSize) {
    // Four bytes stand before the block proper: its CRC, then its size, two bytes each. Neither is
    // counted in that size.
    uint8_t head[4];
    if (fileSize < offset + 4 || !ReadExactly(in, offset, head, 4))
        Fail(TArchiveErrorKind::Truncated, "The archive ends inside a header.");
    uint16_t crc = uint16_t(head[0] | head[1] << 8);
    size_t size = size_t(head[2] | head[3] << 8);
    // Three bytes are the least a block can have, one of type and two of flags. The reads of
    // bytes[0] to bytes[2] and the start of Body rely on this.
    if (size < 3) Fail(TArchiveErrorKind::BadHeader, "An archive header is too short.");
    // The first check proved that offset + 4 lies within the file, so this subtraction cannot
    // wrap. It also comes before the buffer is filled, so a block running past the end is reported
    // as truncated and not as a read error.
    if (fileSize - offset - 4 < size)
        Fail(TArchiveErrorKind::Truncated, "The archive ends inside a header.");
    std::vector<uint8_t> bytes(size);
    if (!ReadExactly(in, offset + 4, bytes.data(), size))
        Fail(TArchiveErrorKind::Io, "The archive could not be read.");
    if (HeaderCrc16(bytes.data(), size) != crc)
        Fail(TArchiveErrorKind::BadHeader, "An archive header is damaged (CRC mismatch).");
    TBlock block;
    block.Type = bytes[0];
    block.Flags = uint16_t(bytes[1] | bytes[2] << 8);
    block.Body.assign(bytes.begin() + 3, bytes.end());
    block.End = offset + 4 + size;
    return block;
}

// A candidate offset may point at arbitrary bytes, so a block that cannot be read just means "no".
// The length test must precede memcmp, since Body may be shorter than the magic.
bool IsMainHeaderAt(std::ifstream& in, uint64_t offset, uint64_t fileSize) {
    try {
        TBlock b = ReadBlock(in, offset, fileSize);
        return b.Type == btMain && b.Body.size() >= 7 && std::memcmp(b.Body.data(), kMagic, 7) == 0;
    } catch (const EArchiveError&) {
        return false;
    }
}

// Offset of the main header: at the start, or inside a self-extracting program.
std::optional<uint64_t> FindMainHeader(std::ifstream& in, uint64_t fileSize) {
    if (IsMainHeaderAt(in, 0, fileSize)) return 0;
    size_t scan = static_cast<size_t>(std::min<uint64_t>(fileSize, kSfxScanLimit));
    std::vector<char> head(scan);
    if (!ReadExactly(in, 0, head.data(), scan)) return std::nullopt;
    const std::string_view magic(kMagic, 7);
    std::string_view view(head.data(), scan);
    // The search starts at kMagicOffset so that at - kMagicOffset cannot go below zero. A program
    // may hold the magic as plain data; such a hit fails the header check and the search goes on
    // one byte further.
    for (size_t at = view.find(magic, kMagicOffset); at != std::string_view::npos;
         at = view.find(magic, at + 1)) {
        if (IsMainHeaderAt(in, at - kMagicOffset, fileSize)) return at - kMagicOffset;
    }
    return std::nullopt;
}

// The cursor reads in sequence, so the order of these lines is the layout of the header. Before
// the name come 28 bytes, or 36 with 64-bit sizes; bytes behind the name are ignored.
TAceMember ParseFileHeader(const TBlock& block) {
    THeaderCursor c(block.Body.data(), block.Body.size());
    size_t sizeBytes = block.Type == btFile64 ? 8 : 4;
    TAceMember m;
    m.Flags = block.Flags;
    m.PackedSize = c.Read(sizeBytes);
    m.OriginalSize = c.Read(sizeBytes);
    m.DosTime = static_cast<uint32_t>(c.Read(4));
    m.Attributes = static_cast<uint32_t>(c.Read(4));
    m.Crc = static_cast<uint32_t>(c.Read(4));
    m.Compression = static_cast<uint8_t>(c.Read(1));
    m.Quality = static_cast<uint8_t>(c.Read(1));
    m.Parameters = static_cast<uint16_t>(c.Read(2));
    c.Skip(2);
    m.Name = c.ReadText(static_cast<size_t>(c.Read(2)));
    return m;
}

}  // namespace

int TAceArchive::Detect(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    in.seekg(0, std::ios::end);
    uint64_t size = static_cast<uint64_t>(in.tellg());
    std::optional<uint64_t> start = FindMainHeader(in, size);
    if (!start) return 0;
    TBlock main = ReadBlock(in, *start, size);
    return (*start != 0 || (main.Flags & mfSfx)) ? atAceExe : atAce;
}

// Everything learned from an earlier archive is dropped first, including its password. The decoder
// object may stay, because clearing solidValid_ makes the next extraction reset it.
void TAceArchive::Open(const std::string& path) {
    volumes_.clear();
    volumeNames_.clear();
    members_.clear();
    listError_.reset();
    lastContinues_ = false;
    password_.reset();
    solidValid_ = false;
    auto volume = std::make_unique<TVolume>();
    volume->In.open(path, std::ios::binary);
    if (!volume->In) Fail(TArchiveErrorKind::Io, "The archive could not be opened.");
    volume->In.seekg(0, std::ios::end);
    volume->Size = static_cast<uint64_t>(volume->In.tellg());
    std::optional<uint64_t> start = FindMainHeader(volume->In, volume->Size);
    if (!start) Fail(TArchiveErrorKind::NotAnArchive, "The file is not an ACE archive.");
    volume->Start = *start;
    TBlock main = ReadBlock(volume->In, *start, volume->Size);
    mainFlags_ = main.Flags;
    sfx_ = *start != 0 || (main.Flags & mfSfx);
    // The byte behind the seven of the magic is compared only if it is there; a body that ends
    // with the magic is accepted.
    if (main.Body.size() > 7 && main.Body[7] > 20)
        Fail(TArchiveErrorKind::Unsupported, "The archive needs a newer ACE version than 2.0.");
    // The volume must be in the list before ListVolume runs, which finds it by index.
    volumes_.push_back(std::move(volume));
    volumeNames_.push_back(path);
    try {
        ListVolume(0);
        while (IsMultiVolume() && OpenNextVolume()) ListVolume(volumes_.size() - 1);
    } catch (const EArchiveError& e) {
        listError_ = std::make_unique<EArchiveError>(e);
    }
}

// offset never passes v.Size: ReadBlock returns an end inside the file, and dataSize is checked
// against what is left before it is added. The subtractions below rely on that.
void TAceArchive::ListVolume(size_t index) {
    TVolume& v = *volumes_[index];
    uint64_t offset = ReadBlock(v.In, v.Start, v.Size).End;
    bool first = true;
    while (offset < v.Size) {
        TBlock block = ReadBlock(v.In, offset, v.Size);
        offset = block.End;
        uint64_t dataSize = 0;
        if (block.Type == btFile32 || block.Type == btFile64) {
            TAceMember m = ParseFileHeader(block);
            dataSize = m.PackedSize;
            if (dataSize > v.Size - offset)
                Fail(TArchiveErrorKind::Truncated,
                     "The data of member \"" + m.Name + "\" is cut short.");
            m.Pieces.push_back({index, offset, dataSize});
            // Only the first member of a later volume may continue an earlier one. Other blocks
            // before it do not clear the flag.
            AddMember(std::move(m), first && index > 0);
            first = false;
        } else if (block.Flags & bfAddSize) {
            // Recovery records and blocks we do not know are skipped by their size.
            THeaderCursor c(block.Body.data(), block.Body.size());
            // The size of the data behind such a block is the first four bytes of its body.
            dataSize = c.Read(4);
            if (dataSize > v.Size - offset)
                Fail(TArchiveErrorKind::Truncated, "The archive is cut short.");
        }
        offset += dataSize;
    }
}

// Joins the pieces of a split member into one entry. A member over three volumes arrives three
// times: the first call adds it, the second and third append their piece and packed size, and
// Complete turns true with the third.
void TAceArchive::AddMember(TAceMember m, bool firstInVolume) {
    if (m.Flags & ffContinuedFrom) {
        if (!firstInVolume || !lastContinues_ || members_.empty() || members_.back().Name != m.Name)
            Fail(TArchiveErrorKind::BadHeader, "A member continues a piece that is not there.");
        TAceMember& whole = members_.back();
        whole.Pieces.push_back(m.Pieces.front());
        whole.PackedSize += m.PackedSize;
        whole.Crc = m.Crc;  // the last piece carries the CRC of the whole member
        // The flags of the first piece stay, except ffContinuedTo, which follows the newest piece.
        whole.Flags =
            static_cast<uint16_t>((whole.Flags & ~ffContinuedTo) | (m.Flags & ffContinuedTo));
        whole.Complete = (m.Flags & ffContinuedTo) == 0;
    } else {
        if (lastContinues_)
            Fail(TArchiveErrorKind::BadHeader, "A member split across volumes is not continued.");
        m.Complete = (m.Flags & ffContinuedTo) == 0;
        members_.push_back(std::move(m));
    }
    // Taken from the stored entry, because m may have been moved from by now.
    lastContinues_ = (members_.back().Flags & ffContinuedTo) != 0;
}

// The first volume is the file given to Open, so the second one gets number 0. A file that cannot
// be opened is the normal end of the set, unless the last member still waits for its next piece.
bool TAceArchive::OpenNextVolume() {
    std::string name = VolumeName(volumeNames_.front(), volumes_.size() - 1);
    auto volume = std::make_unique<TVolume>();
    volume->In.open(name, std::ios::binary);
    if (!volume->In) {
        if (lastContinues_)
            Fail(TArchiveErrorKind::MissingVolume, "The volume \"" + name + "\" is missing.");
        return false;
    }
    volume->In.seekg(0, std::ios::end);
    volume->Size = static_cast<uint64_t>(volume->In.tellg());
    std::optional<uint64_t> start = FindMainHeader(volume->In, volume->Size);
    if (!start)
        Fail(TArchiveErrorKind::BadHeader,
             "The volume \"" + name + "\" is not part of this archive.");
    volume->Start = *start;
    volumes_.push_back(std::move(volume));
    volumeNames_.push_back(name);
    return true;
}

// When several members share a name the first one wins; the others can be reached by index only.
int TAceArchive::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].Name == name) return static_cast<int>(i);
    return -1;
}

// Joins the pieces in volume order in one buffer. AddMember keeps PackedSize equal to the sum of
// the piece sizes, so the copies fill the buffer exactly.
std::vector<uint8_t> TAceArchive::ReadPacked(const TAceMember& m) {
    if (!m.Complete)
        Fail(TArchiveErrorKind::MissingVolume,
             "Member \"" + m.Name + "\" continues in a missing volume.");
    std::vector<uint8_t> data(static_cast<size_t>(m.PackedSize));
    size_t at = 0;
    for (const TAcePiece& piece : m.Pieces) {
        if (!ReadExactly(volumes_[piece.Volume]->In, piece.Offset, data.data() + at,
                         static_cast<size_t>(piece.Size)))
            Fail(TArchiveErrorKind::Io, "The archive could not be read.");
        at += static_cast<size_t>(piece.Size);
    }
    return data;
}

// Asks once and keeps the answer for later members, until FailDecoding or Open drops it.
const std::string& TAceArchive::PasswordFor(const TAceMember& m) {
    if (!password_) {
        std::optional<std::string> answer;
        if (passwordRequest_) answer = passwordRequest_(m);
        if (!answer || answer->empty())
            Fail(TArchiveErrorKind::PasswordCancelled,
                 "Member \"" + m.Name + "\" needs a password.");
        password_ = std::move(answer);
    }
    return *password_;
}

// Nothing checks a password before decoding, so damage and a wrong password look alike; for an
// encrypted member the password is blamed.
void TAceArchive::FailDecoding(const TAceMember& m) {
    if (m.IsEncrypted()) {
        password_.reset();
        Fail(TArchiveErrorKind::WrongPassword, "The password of \"" + m.Name + "\" is wrong.");
    }
    Fail(TArchiveErrorKind::BadCrc, "Member \"" + m.Name + "\" is damaged (CRC mismatch).");
}

// Needs decoder_ to exist and, for a solid member, its window to hold the members before it;
// PrepareSolidChain sees to that. solidValid_ is false during the work and turns true only at a
// good end, so a failure leaves the window marked unusable.
void TAceArchive::DecodeMember(size_t index, const TByteSink& sink) {
    const TAceMember& m = members_[index];
    solidValid_ = false;
    solidNext_ = index + 1;
    if (m.IsDirectory()) {
        solidValid_ = true;
        return;
    }
    // Decode tests this too, but inside the try block, where an encrypted member's Unsupported
    // error would be reported as a wrong password.
    if (m.Compression != ctStored && m.DictionaryBits() > kMaxDictBits)
        Fail(TArchiveErrorKind::Unsupported,
             "Member \"" + m.Name + "\" needs a dictionary larger than this reader supports.");
    std::vector<uint8_t> data = ReadPacked(m);
    if (m.IsEncrypted()) {
        // The pieces of a split member are joined first: one cipher chain runs over
        // all of them, so a volume may end inside a cipher block.
        if (data.size() % 8 != 0)
            Fail(TArchiveErrorKind::CorruptData,
                 "The encrypted data of \"" + m.Name + "\" is not whole blocks.");
        TAceCipher(PasswordFor(m)).Decrypt(data.data(), data.size());
    }
    uint32_t crc = kCrc32Start;
    uint64_t produced = 0;
    // Counts and sums the bytes on their way out. The sink therefore gets them before the CRC is
    // known to match.
    TByteSink checked = [&](const char* bytes, size_t n) {
        crc = Crc32Update(crc, bytes, n);
        produced += n;
        sink(bytes, n);
    };
    try {
        if (m.Compression == ctStored) {
            // Encrypted data is filled up to whole 8-byte blocks, so 13 stored bytes occupy 16 and
            // the surplus is ignored. Without encryption both sizes must be equal.
            if (data.size() < m.OriginalSize || (!m.IsEncrypted() && data.size() != m.OriginalSize))
                Fail(TArchiveErrorKind::BadHeader,
                     "The sizes of stored member \"" + m.Name + "\" disagree.");
            checked(reinterpret_cast<const char*>(data.data()),
                    static_cast<size_t>(m.OriginalSize));
            // Stored bytes bypass the decoder, yet a later solid member may refer back to them, so
            // they are put into its window.
            decoder_->AddStored(data.data(), static_cast<size_t>(m.OriginalSize));
        } else if (m.Compression == ctLz77 || m.Compression == ctBlocked) {
            decoder_->Decode(data.data(), data.size(), m.OriginalSize, m.DictionaryBits(),
                             m.Compression == ctBlocked, checked);
        } else {
            Fail(TArchiveErrorKind::Unsupported,
                 "Member \"" + m.Name + "\" uses an unknown compression type.");
        }
    } catch (const EArchiveError& e) {
        // Data decrypted with a wrong password may also ask for a mode we do not
        // decode: with no password check value that is one more sign of a wrong password.
        bool decodingFault = e.Kind == TArchiveErrorKind::CorruptData ||
                             e.Kind == TArchiveErrorKind::Truncated ||
                             (m.IsEncrypted() && e.Kind == TArchiveErrorKind::Unsupported);
        if (!decodingFault) throw;
        FailDecoding(m);
    }
    if (produced != m.OriginalSize || crc != m.Crc) FailDecoding(m);
    solidValid_ = true;
}

// Brings the window to the state member index needs. If member 0 is not solid and 1 to 4 are,
// extracting 3 first resets, walks back to 0 and decodes 0, 1 and 2. Extracting 4 next goes
// straight on, since solidNext_ is 4, but extracting 2 after that starts again at 0.
void TAceArchive::PrepareSolidChain(size_t index) {
    const TAceMember& m = members_[index];
    bool continues = m.IsSolid() && solidValid_ && solidNext_ <= index;
    if (!continues) {
        decoder_->Reset();
        solidValid_ = false;
        solidNext_ = index;
        if (m.IsSolid())
            while (solidNext_ > 0 && members_[solidNext_].IsSolid()) --solidNext_;
    }
    // The skipped members are decoded in full, CRC check included, so a fault or a password
    // question in one of them can stop the extraction of the member asked for.
    const TByteSink discard = [](const char*, size_t) {};
    while (solidNext_ < index) DecodeMember(solidNext_, discard);
}

void TAceArchive::Extract(size_t index, const TByteSink& sink) {
    if (index >= members_.size())
        Fail(TArchiveErrorKind::NoSuchMember, "The archive has no such member.");
    // Created at the first extraction, because the decoder allocates its whole window at once and
    // listing does not need it.
    if (!decoder_) decoder_ = std::make_unique<TAceDecoder>();
    try {
        PrepareSolidChain(index);
        DecodeMember(index, sink);
    } catch (...) {
        // After a failure the window may hold half a member, so the next call has to start from a
        // reset.
        solidValid_ = false;
        throw;
    }
}

void TAceArchive::Extract(const std::string& name, const TByteSink& sink) {
    int index = IndexOf(name);
    if (index < 0)
        Fail(TArchiveErrorKind::NoSuchMember, "The archive has no member \"" + name + "\".");
    Extract(static_cast<size_t>(index), sink);
}

// If Extract throws, the vector is lost with the bytes gathered so far, so the caller gets a
// checked member or nothing.
std::vector<char> TAceArchive::ExtractToVector(size_t index) {
    std::vector<char> out;
    Extract(index, [&](const char* bytes, size_t n) { out.insert(out.end(), bytes, bytes + n); });
    return out;
}

}  // namespace kw
