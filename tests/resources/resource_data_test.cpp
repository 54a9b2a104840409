// Pictures and sounds of the built resource library: every number the program asks
// for is there, of the kind and size its window expects, with the mask colour where
// the window takes it from.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "foundation/ResourceLibrary.h"
#include "platform/SharedLibrary.h"
#include "tests/resources/ResourceTestSupport.h"

namespace kw {
namespace {

using test::TPictureSize;

// One library object serves the whole suite: it is loaded before the first test, deleted after the
// last, and only read in between. Each test asks it for raw bytes by kind and number, then lets
// the header readers or fixed offsets judge them.
class ResourceData : public ::testing::Test {
  protected:
    // release() gives the object up to the raw static pointer, so TearDownTestSuite has to delete
    // it. A failed load leaves null here, which SetUp reports for each test instead of letting its
    // body dereference it.
    static void SetUpTestSuite() { library_ = LoadResourceLibrary(test::BinFolder()).release(); }
    static void TearDownTestSuite() { delete library_; }
    void SetUp() override {
        ASSERT_NE(library_, nullptr) << "libZqRes.so not found in " << KW_BIN_DIR;
    }
    static TResourceLibrary* library_;
};
TResourceLibrary* ResourceData::library_ = nullptr;

// Every 16 x 16 bitmap: action pictures, results list, the two tool bars, folder editor,
// and the four that are present but unused.
constexpr int SmallBitmaps[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
                                114, 115, 124, 126, 132, 135, 136, 149, 150, 127, 128, 130,
                                129, 139, 134, 133, 140, 141, 142, 131, 125, 138, 137, 145,
                                119, 143, 116, 123, 121, 144, 151, 152, 117, 118, 120, 122};

// A number is unique only within its kind: 101 is both a 48 x 48 Jpeg and a 16 x 16 Bitmap, so
// each case needs the pair.
TEST_F(ResourceData, PicturesHaveTheirSizes) {
    struct TCase {
        TResourceKind Kind;
        int Id;
        TPictureSize Size;
    };
    std::vector<TCase> cases = {
        {TResourceKind::Bitmap, 113, {28, 16}},  // busy and idle squares of side 14
        {TResourceKind::Bitmap, 146, {160, 40}},
        {TResourceKind::Bitmap, 147, {32, 32}},
        {TResourceKind::Bitmap, 148, {340, 210}},
        {TResourceKind::Jpeg, 106, {231, 16}},  // the word glyph ends at 189 + 42
        {TResourceKind::Jpeg, 113, {80, 23}},
        {TResourceKind::Jpeg, 114, {80, 23}},
        {TResourceKind::Jpeg, 101, {48, 48}},
        {TResourceKind::Jpeg, 103, {48, 48}},
        {TResourceKind::Jpeg, 104, {48, 48}},
        {TResourceKind::Jpeg, 105, {48, 48}},
    };
    for (int id : SmallBitmaps) cases.push_back({TResourceKind::Bitmap, id, {16, 16}});
    for (const TCase& c : cases) {
        auto data = library_->LoadData(c.Kind, c.Id);
        ASSERT_TRUE(data.has_value()) << "kind " << int(c.Kind) << " number " << c.Id;
        // Data of the Bitmap kind is stored as PNG, hence PngSize for everything that is not a
        // Jpeg.
        auto size = c.Kind == TResourceKind::Jpeg ? test::JpegSize(*data) : test::PngSize(*data);
        ASSERT_TRUE(size.has_value()) << "number " << c.Id << " is not a readable picture";
        EXPECT_EQ(*size, c.Size) << "number " << c.Id;
    }
}

TEST_F(ResourceData, MaskColourPixelIsBackgroundAndTheRarPictureUsesTheOppositeCorner) {
    for (int id : SmallBitmaps) {
        auto pixels = test::StoredPngPixels(*library_->LoadData(TResourceKind::Bitmap, id));
        ASSERT_TRUE(pixels.has_value()) << id;
        // Four bytes a pixel, row by row, alpha last: (0, 0) reads byte 3 and (15, 15) reads (15 *
        // 16 + 15) * 4 + 3 = 1023, the last byte of a 16 x 16 picture.
        auto alpha = [&](int x, int y) { return (*pixels)[(y * 16 + x) * 4 + 3]; };
        // The mask pixel is the top-left corner, except for 141, whose drawing covers that corner
        // and leaves the bottom-right one as background.
        int maskX = id == 141 ? 15 : 0, maskY = id == 141 ? 15 : 0;
        EXPECT_EQ(alpha(maskX, maskY), 0)
            << "picture " << id << " has no background at its mask pixel";
        if (id == 141) {
            EXPECT_EQ(alpha(0, 0), 255) << "the RAR picture must cover its top-left pixel";
        }
        // Only fully opaque pixels count, so a picture needs at least 21 of its 256 at alpha 255;
        // half-transparent edges do not help it.
        int opaque = 0;
        for (int i = 0; i < 256; ++i) opaque += (*pixels)[i * 4 + 3] == 255;
        EXPECT_GT(opaque, 20) << "picture " << id << " is nearly empty";
    }
}

TEST_F(ResourceData, DistinctPicturesForDistinctRoles) {
    std::set<std::string> seen;
    // insert gives false when the same bytes are already in the set, so two numbers sharing one
    // picture fail at the second. The stored files are compared, not their decoded pixels.
    for (int id : SmallBitmaps)
        EXPECT_TRUE(seen.insert(*library_->LoadData(TResourceKind::Bitmap, id)).second) << id;
    EXPECT_NE(library_->LoadData(TResourceKind::Jpeg, 113),
              library_->LoadData(TResourceKind::Jpeg, 114));
}

TEST_F(ResourceData, SoundsAreShortPcmWaves) {
    for (int id : {101, 102}) {
        auto wave = library_->LoadData(TResourceKind::Wave, id);
        ASSERT_TRUE(wave.has_value()) << id;
        // The reads below use fixed offsets up to byte 43, so a shorter wave must stop the test
        // here.
        ASSERT_GE(wave->size(), 44u);
        EXPECT_EQ(wave->compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(wave->compare(8, 8, "WAVEfmt "), 0);
        uint32_t riffSize, rate, dataSize;
        uint16_t format, bits;
        std::memcpy(&riffSize, wave->data() + 4, 4);
        std::memcpy(&format, wave->data() + 20, 2);
        std::memcpy(&rate, wave->data() + 24, 4);
        std::memcpy(&bits, wave->data() + 34, 2);
        std::memcpy(&dataSize, wave->data() + 40, 4);
        // The RIFF size leaves out its own 8-byte chunk header; the data size leaves out all 44
        // header bytes. Together they show that nothing follows the samples.
        EXPECT_EQ(riffSize, wave->size() - 8);
        EXPECT_EQ(format, 1);  // PCM
        EXPECT_EQ(dataSize, wave->size() - 44);
        // Bytes per second for one channel: at 8000 Hz and 8 bits, 400 data bytes last 0.05 s.
        double seconds = double(dataSize) / (rate * bits / 8);
        EXPECT_GT(seconds, 0.01);
        EXPECT_LT(seconds, 0.5);
    }
}

TEST_F(ResourceData, MissingNumbersAndKindsGiveNone) {
    // 100 and 153 lie just outside the bitmap numbers 101 to 152, so a lookup that is off by one
    // at either end shows here.
    EXPECT_FALSE(library_->LoadData(TResourceKind::Bitmap, 100));
    EXPECT_FALSE(library_->LoadData(TResourceKind::Bitmap, 153));
    EXPECT_FALSE(library_->LoadData(TResourceKind::Jpeg, 102));
    EXPECT_FALSE(library_->LoadData(TResourceKind::Wave, 103));
    // 101 exists as a bitmap, a jpeg and a wave, so only the kind can be the reason for getting
    // nothing.
    EXPECT_FALSE(library_->LoadData(static_cast<TResourceKind>(4), 101));
}

TEST(ResourceDataExport, NullOutputsAreRefused) {
    auto shared =
        TSharedLibrary::Open(test::BinFolder() + SharedLibraryFileName(ResourceLibraryName));
    ASSERT_NE(shared, nullptr);
    // The cast must repeat the exported signature exactly, as the compiler cannot check it against
    // the library.
    auto data =
        reinterpret_cast<int (*)(int, int, const void**, unsigned*)>(shared->Symbol("ZqResData"));
    ASSERT_NE(data, nullptr);
    const void* bytes = nullptr;
    unsigned size = 0;
    // Kind and number stay the same in all three calls, so the first two can return 0 only because
    // of the null output.
    EXPECT_EQ(data(1, 109, nullptr, &size), 0);
    EXPECT_EQ(data(1, 109, &bytes, nullptr), 0);
    EXPECT_EQ(data(1, 109, &bytes, &size), 1);
    EXPECT_NE(bytes, nullptr);
    EXPECT_GT(size, 0u);
}

}  // namespace
}  // namespace kw
