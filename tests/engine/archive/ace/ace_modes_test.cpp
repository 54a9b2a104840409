// Tests of the ACE 2.0 modes and of the code tables, on the fixtures where they
// occur and on small streams built here for the cases no real archive shows: the
// delta filter over several blocks, 16-bit calls of the executable filter, sound with
// one and three channels, pictures, and the switches between them.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "engine/archive/ace/AceDecoder.h"
#include "engine/archive/ace/AceReader.h"
#include "tests/engine/archive/ace/AceStreamWriter.h"
#include "tests/engine/archive/ace/AceTestSupport.h"

namespace kw {
namespace {

using namespace acetest;
using TCodes = TStreamWriter::TCodes;

constexpr unsigned kModeSwitch = 283;
constexpr unsigned kSoundLeave = 288;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::vector<uint8_t> Decode(const TStreamWriter& w, uint64_t size,
                            size_t chunk = ace::TAceDecoder::kDefaultFlushChunk) {
    const std::vector<uint8_t> packed = w.Bytes();
    ace::TAceDecoder decoder(chunk);
    std::vector<uint8_t> out;
    decoder.Decode(packed.data(), packed.size(), size, 20, true,
                   [&](const char* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

TArchiveErrorKind DecodeError(const TStreamWriter& w, uint64_t size) {
    try {
        Decode(w, size);
    } catch (const EArchiveError& e) {
        return e.Kind;
    }
    ADD_FAILURE() << "decoded without an error";
    return TArchiveErrorKind::NotAnArchive;
}

struct TLz77Codes {
    TCodes Main, Lengths;
};

// Tables in which every symbol has a code, then the block's symbol count.
TLz77Codes Lz77Tables(TStreamWriter& w, uint32_t symbols) {
    TLz77Codes codes;
    codes.Main = w.Table(std::vector<uint8_t>(284, 9));
    codes.Lengths = w.Table(std::vector<uint8_t>(255, 8));
    w.Bits(15, symbols);
    return codes;
}

void Literals(TStreamWriter& w, const TLz77Codes& codes, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) w.Symbol(codes.Main, b);
}

// A copy of `length` bytes (3..257) from `distance` (1..256) bytes back.
void Match(TStreamWriter& w, const TLz77Codes& codes, unsigned distance, unsigned length) {
    const unsigned value = distance - 1;
    const unsigned width = std::bit_width(value);  // the top bit is implicit
    w.Symbol(codes.Main, 260 + width);
    if (width >= 2) w.Bits(width - 1, value - (1u << (width - 1)));
    w.Symbol(codes.Lengths, length - 2);
}

// ---- Code tables ---------------------------------------------------------------------------

TEST(AceTables, LoneSymbolHasAOneBitCode) {
    auto build = [](uint32_t bits) {
        TStreamWriter w;
        std::vector<uint8_t> widths(66, 0);
        widths['A'] = 5;  // whatever its width, a lone symbol is sent in one bit
        w.Table(widths);
        w.Table({3});
        w.Bits(15, 3);
        w.Bits(3, bits);
        return w;
    };
    EXPECT_EQ(Decode(build(0b000), 3), Bytes({'A', 'A', 'A'}));
    EXPECT_EQ(DecodeError(build(0b001), 3), TArchiveErrorKind::CorruptData);
}

TEST(AceTables, WidthsBeyondTheAlphabetStopAfterOne) {
    TStreamWriter w;
    std::vector<uint8_t> widths(284, 9);
    widths.push_back(0);                       // one surplus width is read ...
    const TCodes main = w.Table(widths, 400);  // ... though the count says 400
    w.Table(std::vector<uint8_t>(255, 8));
    w.Bits(15, 1);
    w.Symbol(main, 'Z');
    EXPECT_EQ(Decode(w, 1), Bytes({'Z'}));
}

// ---- Delta filter ----------------------------------------------------------------------------

// The running sum goes first, over the block in stream order and on into the next
// block; then the planes are woven together. The window keeps the bytes before the
// filter: the copy after the switch back repeats them.
TEST(AceDelta, SumFirstThenPlanesWithTheCarryAcrossBlocks) {
    TStreamWriter w;
    const TLz77Codes codes = Lz77Tables(w, 11);
    w.Symbol(codes.Main, kModeSwitch);
    w.Bits(8, 1);
    w.Bits(8, 2);   // two planes
    w.Bits(17, 4);  // of blocks of four bytes
    Literals(w, codes, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    w.Symbol(codes.Main, kModeSwitch);
    w.Bits(8, 0);
    Match(w, codes, 8, 3);
    const std::vector<uint8_t> expected = Bytes({1, 6, 3, 10, 15, 28, 21, 36, 1, 2, 3});
    for (size_t chunk : {1, 3, 4096}) EXPECT_EQ(Decode(w, 11, chunk), expected) << chunk;
}

TEST(AceDelta, BlocksThatDoNotFitAreErrors) {
    struct Case {
        const char* What;
        unsigned Distance, Length, Literals;
    };
    const Case cases[] = {
        {"a switch inside a block", 2, 4, 3},
        {"a block that does not divide into its planes", 3, 4, 4},
        {"no planes", 0, 4, 4},
    };
    for (const Case& c : cases) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, c.Literals + 3);
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 1);
        w.Bits(8, c.Distance);
        w.Bits(17, c.Length);
        Literals(w, codes, std::vector<uint8_t>(c.Literals, 7));
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 0);
        w.Symbol(codes.Main, 'x');
        EXPECT_EQ(DecodeError(w, c.Literals + 1), TArchiveErrorKind::CorruptData) << c.What;
    }
}

// ---- Executable filter -----------------------------------------------------------------------

// Call targets are 16-bit when the mode's parameter is 0 and 32-bit otherwise; jump
// targets are always 16-bit. Positions count from the member's start.
TEST(AceExe, OperandWidthsFollowTheOpcodeAndTheMode) {
    struct Case {
        unsigned Type;
        std::vector<uint8_t> In, Out;
    };
    const Case cases[] = {
        {0, Bytes({0xE8, 5, 0, 0xE8, 0, 1, 0x90, 0xE9, 9, 0, 0xE8, 1, 2, 3}),
         Bytes({0xE8, 3, 0, 0xE8, 0xFB, 0, 0x90, 0xE9, 0, 0, 0xE8, 1, 2, 3})},
        {1, Bytes({0xE8, 5, 0, 0, 0, 0xE9, 0x10, 0, 0xE9, 0, 0, 0, 0x11, 0x22}),
         Bytes({0xE8, 3, 0, 0, 0, 0xE9, 9, 0, 0xE9, 0xF6, 0xFF, 0, 0x11, 0x22})},
    };
    for (const Case& c : cases) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, static_cast<uint32_t>(c.In.size() + 3));
        Literals(w, codes, Bytes({'A', 'B'}));
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 2);
        w.Bits(8, c.Type);
        Literals(w, codes, c.In);
        std::vector<uint8_t> expected = Bytes({'A', 'B'});
        expected.insert(expected.end(), c.Out.begin(), c.Out.end());
        for (size_t chunk : {1, 5, 4096})
            EXPECT_EQ(Decode(w, expected.size(), chunk), expected)
                << "type " << c.Type << " chunk " << chunk;
    }
}

// ---- Sound --------------------------------------------------------------------------------

// The WAV file of the fixtures is the one real sound member: two channels.
TEST(AceSound, FixtureDecodesToTheReference) {
    REQUIRE_FIXTURES();
    const std::vector<char> reference = ReadFile(kReference / "notification.wav");
    ASSERT_EQ(reference.size(), 11008u);
    for (const char* file : {"dir2.ace", "multivol2.ace"}) {
        TAceArchive archive;
        archive.Open((kFixtures / file).string());
        const std::string name = std::string(file).substr(0, std::string(file).find('.'));
        const int index = archive.IndexOf(name + "\\notification.wav");
        ASSERT_GE(index, 0) << file;
        EXPECT_EQ(archive.ExtractToVector(static_cast<size_t>(index)), reference) << file;
    }
}

// Sound tables for `channels` channels in which channel c only ever sends the error
// code `codes[c]`, or leaves the mode when `leave` is set.
std::vector<TCodes> SoundTables(TStreamWriter& w, const std::vector<unsigned>& errorCodes,
                                bool leave, uint32_t symbols) {
    std::vector<TCodes> tables;
    for (unsigned code : errorCodes) {
        std::vector<uint8_t> widths(289, 0);
        widths[32 + code] = 1;
        if (leave) widths[kSoundLeave] = 1;
        tables.push_back(w.Table(widths));
        tables.push_back(w.Table({1}));  // second and after-run tables: never used here
        tables.push_back(w.Table({1}));
    }
    w.Bits(15, symbols);
    return tables;
}

// With constant errors a channel's first samples climb in steps: the predictor has
// not learned anything yet and predicts the last sample. Which channel each byte
// belongs to is the mode's pattern.
TEST(AceSound, ChannelsFollowTheModesPattern) {
    struct Case {
        unsigned Mode;
        std::vector<unsigned> ErrorCodes;  // 2: +1, 4: +2, 1: -1
        std::vector<uint8_t> Out;
    };
    const Case cases[] = {
        {3, {2}, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {4, {2, 4}, Bytes({1, 2, 2, 4, 3, 6, 4, 8})},
        {5, {2, 4, 1}, Bytes({1, 2, 2, 255, 3, 4, 4, 254})},
        {6, {2, 4, 1}, Bytes({2, 1, 255, 2, 4, 3, 254, 4})},
    };
    for (const Case& c : cases) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, 1);
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, c.Mode);
        SoundTables(w, c.ErrorCodes, false, 8);
        w.Bits(8, 0);  // eight one-bit codes, each from its channel's lone-symbol table
        EXPECT_EQ(Decode(w, 8), c.Out) << "mode " << c.Mode;
    }
}

// Symbol 288 leaves the sound mode; LZ77 goes on with its own tables and count, and
// can copy the sound bytes from the window. A switch inside a group of four is refused.
TEST(AceSound, LeavesForLz77WhichCopiesTheSoundBytes) {
    auto build = [](unsigned soundBytes) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, 3);
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 3);
        const std::vector<TCodes> tables = SoundTables(w, {4}, true, soundBytes + 1);
        for (unsigned i = 0; i < soundBytes; ++i) w.Symbol(tables[0], 32 + 4);
        w.Symbol(tables[0], kSoundLeave);
        w.Bits(8, 0);
        w.Symbol(codes.Main, 'x');
        Match(w, codes, 9, 3);
        return w;
    };
    EXPECT_EQ(Decode(build(8), 12), Bytes({2, 4, 6, 8, 10, 12, 14, 16, 'x', 2, 4, 6}));
    EXPECT_EQ(DecodeError(build(6), 10), TArchiveErrorKind::CorruptData);
}

// A switch that names the sound mode in force keeps its tables, count and predictors.
TEST(AceSound, NamingTheSameModeAgainKeepsItsState) {
    TStreamWriter w;
    const TLz77Codes codes = Lz77Tables(w, 1);
    w.Symbol(codes.Main, kModeSwitch);
    w.Bits(8, 3);
    const std::vector<TCodes> tables = SoundTables(w, {4}, true, 10);
    for (int i = 0; i < 4; ++i) w.Symbol(tables[0], 32 + 4);
    w.Symbol(tables[0], kSoundLeave);
    w.Bits(8, 3);
    for (int i = 0; i < 4; ++i) w.Symbol(tables[0], 32 + 4);
    EXPECT_EQ(Decode(w, 8), Bytes({2, 4, 6, 8, 10, 12, 14, 16}));
}

// ---- Pictures --------------------------------------------------------------------------------

void PicHeader(TStreamWriter& w, unsigned width, unsigned planes) {
    w.Bits(12, width);
    w.Bits(1, 0);
    w.Bits(2, planes);
    w.Bits(1, 0);
}

// A picture of two rows of two one-byte pixels, worked out by hand through the
// contexts and predictors; then the mode is left and LZ77 copies the picture.
TEST(AcePic, RowsDecodeFromTheirNeighbours) {
    TStreamWriter w;
    const TLz77Codes codes = Lz77Tables(w, 2);
    w.Symbol(codes.Main, kModeSwitch);
    w.Bits(8, 7);
    PicHeader(w, 2, 1);
    // Each error: three low bits and a unary rest (fresh contexts use parameter 3).
    w.Bits(1, 1);        // a row
    w.Bits(5, 0b01010);  // +5 over the prediction 0
    w.Bits(4, 0b1010);   // -3, in the context of a falling left edge
    w.Bits(1, 1);
    w.Bits(4, 0b0000);  // 0 over the byte above, 5
    w.Bits(4, 0b0100);  // +1 over the byte above, 253
    w.Bits(1, 0);       // the picture ends
    w.Bits(8, 0);
    Match(w, codes, 4, 3);
    EXPECT_EQ(Decode(w, 7), Bytes({5, 253, 5, 254, 5, 253, 5}));
}

// One pixel of two bytes: the second plane is coded on its own (kind 0), as a
// difference to the first (1), or as a difference to 11/16 of it (2); the related
// kinds start from 128.
TEST(AcePic, SecondPlaneFollowsItsKind) {
    const struct {
        unsigned Kind;
        uint8_t Second;
    } cases[] = {{0, 2}, {1, 5 + 130 - 128}, {2, (11 * 5 >> 4) + 130 - 128}};
    for (const auto& c : cases) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, 1);
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 7);
        PicHeader(w, 2, 2);
        w.Bits(1, 1);
        w.Bits(5, 0b01010);  // plane 0: +5 over 0
        w.Bits(2, c.Kind);
        w.Bits(4, 0b1000);  // plane 1: +2 over its start value
        EXPECT_EQ(Decode(w, 2), Bytes({5, c.Second})) << "kind " << c.Kind;
    }
}

TEST(AcePic, UnknownCasesAreErrors) {
    struct Case {
        const char* What;
        unsigned Width, Planes;
        uint32_t RowBits;
        unsigned RowWidth;
    };
    const Case cases[] = {
        {"a plane coding of 3", 2, 2, 0b1'0000'11, 7},
        {"no bytes per row", 0, 1, 0b1, 1},
        {"no bytes per pixel", 2, 0, 0b1, 1},
    };
    for (const Case& c : cases) {
        TStreamWriter w;
        const TLz77Codes codes = Lz77Tables(w, 1);
        w.Symbol(codes.Main, kModeSwitch);
        w.Bits(8, 7);
        PicHeader(w, c.Width, c.Planes);
        w.Bits(c.RowWidth, c.RowBits);
        EXPECT_EQ(DecodeError(w, 4), TArchiveErrorKind::CorruptData) << c.What;
    }
}

}  // namespace
}  // namespace kw
