// The encoders: PNG data URLs (round trip, flip, when they resize), image files (JPEG quality
// rules, resizing, layouts other than RGBA), data-URL parsing, and the photo album.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PngFixtures.h"
#include "TestTempDir.h"
#include "platform/foundation/PhotoAlbum.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/PngCodec.h"

namespace velmo::test {
namespace {

// Size and pixels of a decoded picture; both sides stay 0 and rgba stays empty when the bytes do
// not decode.
struct Decoded {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes through the runtime's own PNG reader, asking for 4 channels so that every layout comes
// back as RGBA.
Decoded decodeBytes(const std::string& bytes) {
    Decoded d;
    ByteBuffer pixels = PngReader::decode(bytes.data(), bytes.size(), 4, d.width, d.height);
    // A null buffer is a failed decode, and rgba is then left empty.
    if (!pixels.isNull())
        d.rgba.assign(pixels.data(), pixels.data() + pixels.size());
    return d;
}

Decoded decodeDataUrlPicture(const std::string& url) {
    // Strips the prefix by its length alone, so this only fits URLs that begin with exactly that
    // prefix.
    std::string payload = url.substr(std::string(kPngDataUrlPrefix).size());
    return decodeBytes(base64Decode(payload.data(), payload.size()));
}

TEST(ImageEncoderTest, OneRedPixelRoundTripsThroughAPngDataUrl) {
    const uint8_t red[4] = {255, 0, 0, 255};
    // The arguments after the pixels are width, height, flip, and an output size where 0 × 0 keeps
    // the picture's own size.
    std::string url = encodeDataUrl(red, 1, 1, false, 0, 0);
    ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u) << url;
    // 22 is the length of "data:image/png;base64,", which leaves the base64 payload alone.
    std::string payload = url.substr(22);
    std::string png = base64Decode(payload.data(), payload.size());
    ASSERT_GE(png.size(), 8u);
    // The first eight bytes must be the PNG signature.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    Decoded d = decodeBytes(png);
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.height, 1);
    EXPECT_EQ(d.rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(ImageEncoderTest, FlipWritesTheLastRowFirst) {
    const uint8_t rows[8] = {255, 0, 0, 255, 0, 0, 255, 255};  // red over blue
    // With flip set, the decoded rows come back in reverse order: blue on top, then red.
    Decoded d = decodeDataUrlPicture(encodeDataUrl(rows, 1, 2, true, 0, 0));
    EXPECT_EQ(d.rgba, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST(ImageEncoderTest, ADataUrlIsResizedOnlyWhenBothSidesDiffer) {
    std::vector<uint8_t> grey(2 * 2 * 4, 90);
    // Each case gives the output size asked for and the size expected. 0 × 0, 4 × 2 and 2 × 4
    // leave the 2 × 2 picture as it is, while 4 × 4 and 1 × 3, where both sides differ from 2,
    // resize it.
    struct Case {
        int32_t outWidth, outHeight, width, height;
    } cases[] = {{0, 0, 2, 2}, {4, 2, 2, 2}, {2, 4, 2, 2}, {4, 4, 4, 4}, {1, 3, 1, 3}};
    for (const Case& c : cases) {
        Decoded d = decodeDataUrlPicture(encodeDataUrl(grey.data(), 2, 2, false, c.outWidth,
                                                       c.outHeight));
        EXPECT_EQ(d.width, c.width) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(d.height, c.height) << c.outWidth << "x" << c.outHeight;
    }
    EXPECT_EQ(encodeDataUrl(grey.data(), 0, 0, false, 0, 0), kPngDataUrlPrefix)
        << "nothing to encode: the prefix alone";
}

// Writes files into a fresh temporary folder, and files numbers the JPEGs so that each one gets
// its own name.
class ImageFileTest : public ::testing::Test {
protected:
    // 16 × 16 of a gradient, so that JPEG qualities differ in their bytes.
    std::vector<uint8_t> picture(int channels) const {
        std::vector<uint8_t> p;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < channels; ++c)
                    p.push_back(uint8_t(c == 3 ? 255 : x * 16 + y * (c + 1)));
        return p;
    }
    // Saves the 16 × 16 RGBA picture at its own size as a JPEG at the given quality and returns
    // the file's bytes, so two qualities can be compared byte for byte.
    std::string jpeg(float quality) {
        std::string path = dir / ("q" + std::to_string(files++) + ".jpg");
        std::vector<uint8_t> p = picture(4);
        EXPECT_TRUE(saveImageFile(path, p.data(), 16, 16, false, 16, 16, 4, true, quality));
        return fileContents(path);
    }
    TempDir dir;
    int files = 0;
};

// Each quality is compared with the file of the quality it should map to. 0 and 0.4 both become 90
// once truncated, 150 is clamped to 100, -20 ends at 1, and 90.9 truncates to 90. 89 must differ,
// which shows that the quality reaches the encoder at all.
TEST_F(ImageFileTest, JpegQualityIsTruncatedWithZeroMeaningNinetyAndClampedToAHundred) {
    std::string q90 = jpeg(90), q100 = jpeg(100), q1 = jpeg(1);
    ASSERT_GT(q90.size(), 100u);
    // A JPEG file starts with these three marker bytes.
    EXPECT_EQ(q90.substr(0, 3), std::string("\xFF\xD8\xFF", 3));
    EXPECT_EQ(jpeg(0), q90);
    EXPECT_EQ(jpeg(0.4f), q90) << "0.4 truncates to 0";
    EXPECT_EQ(jpeg(150), q100);
    EXPECT_EQ(jpeg(-20), q1);
    EXPECT_EQ(jpeg(90.9f), q90);
    EXPECT_NE(jpeg(89), q90);
}

TEST_F(ImageFileTest, FilesAreResizedWhenEitherSideDiffers) {
    std::vector<uint8_t> p = picture(4);
    // Only the width differs here (32 against 16), yet the file still comes out 32 × 16, unlike a
    // data URL.
    ASSERT_TRUE(saveImageFile(dir / "wide.png", p.data(), 16, 16, false, 32, 16, 4, false, 1));
    ImageHeader header;
    std::string reason;
    ASSERT_TRUE(probeImageFile(dir / "wide.png", header, reason)) << reason;
    EXPECT_EQ(header.width, 32);
    EXPECT_EQ(header.height, 16);
    // Both sides differ, shrinking the picture to 8 × 4 in a JPEG.
    ASSERT_TRUE(saveImageFile(dir / "small.jpg", p.data(), 16, 16, false, 8, 4, 4, true, 50));
    ASSERT_TRUE(probeImageFile(dir / "small.jpg", header, reason)) << reason;
    EXPECT_EQ(header.width, 8);
    EXPECT_EQ(header.height, 4);
}

TEST_F(ImageFileTest, APngOfFewerChannelsIsWidenedToRgba) {
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    // Three channels, 2 × 1, written as PNG. Flip is set, but a single row reads the same either
    // way, and each pixel gains an alpha of 255.
    ASSERT_TRUE(saveImageFile(dir / "rgb.png", rgb, 2, 1, true, 2, 1, 3, false, 0));
    Decoded d = decodeBytes(fileContents(dir / "rgb.png"));
    EXPECT_EQ(d.rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST_F(ImageFileTest, RefusedArgumentsWriteNoFile) {
    std::vector<uint8_t> p = picture(4);
    // Each case breaks one rule while its other values stay those of a good call: five or zero
    // channels, a zero output width, no pixels, or a folder that does not exist.
    struct Case {
        const uint8_t* pixels;
        int32_t outWidth, outHeight;
        int channels;
        std::string path;
    } cases[] = {
        {p.data(), 16, 16, 5, dir / "five.jpg"},
        {p.data(), 16, 16, 0, dir / "zero.png"},
        {p.data(), 0, 16, 4, dir / "empty.jpg"},
        {nullptr, 16, 16, 4, dir / "none.png"},
        {p.data(), 16, 16, 4, dir / "no/such/folder.jpg"},
    };
    for (const Case& c : cases) {
        // The format follows the extension: .jpg paths ask for JPEG and the rest for PNG.
        EXPECT_FALSE(saveImageFile(c.path, c.pixels, 16, 16, false, c.outWidth, c.outHeight,
                                   c.channels, c.path.ends_with(".jpg"), 90))
            << c.path;
        // A refused call must also leave no partial file behind.
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

// The cases pin down decodeDataUrl. Text starting with "data:image" yields what follows
// ";base64,", or everything from index 7 on when there is no ";". "data:image/png;x" yields
// nothing. Other text yields what precedes a "?", or nothing without one.
TEST(ImageEncoderTest, DataUrlPayloads) {
    struct Case {
        std::string text, payload;
    } cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", "iVBORw0KGgo="},
        {"data:image/jpeg;base64,/9j/4AAQ", "/9j/4AAQ"},
        {"data:image/png;base64,", ""},
        {"iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB", ""},  // no "data:image" and no "?"
        {"abc?def", "abc"},
        {"data:image/png", "age/png"},  // no ";": from index 7 on
        {"data:image", "age"},
        {"", ""},
        {"data:image/png;x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeDataUrl(c.text), c.payload) << c.text;
}

TEST(ImageEncoderTest, SaveToFileAddsThePictureToThePhotoAlbum) {
    std::vector<uint8_t> png = encodeRgbaPng(1, 1, {1, 2, 3, 255});
    std::string url = "data:image/png;base64," + base64Encode(png.data(), png.size());
    std::error_code ec;
    // Empties the photo album folder so the count below sees only this test's picture; an error,
    // such as a missing folder, goes into ec instead of throwing.
    std::filesystem::remove_all(platform::PhotoAlbum::folder(), ec);
    // The name passed in is not used as a location: the picture lands in the photo album, and the
    // last check confirms nothing was written at that path.
    EXPECT_TRUE(saveDataUrlToFile("ignored/name.png", url));
    // A payload the decoder rejects returns false and must add nothing to the album.
    EXPECT_FALSE(saveDataUrlToFile("x.png", "data:image/png;base64,bm90IGFuIGltYWdl"));
    size_t files = 0;
    // With ec, a missing folder gives an empty iteration instead of an exception, so the count
    // stays 0 and the check fails.
    for (const auto& entry : std::filesystem::directory_iterator(platform::PhotoAlbum::folder(), ec))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(std::filesystem::exists("ignored/name.png"));
}

}  // namespace
}  // namespace velmo::test
