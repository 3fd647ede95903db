// Decoding: every PNG layout through stb and through the libpng fallback alone, pixel-exact and
// identical for every channel count; JPEG, GIF and BMP files made by ffmpeg; premultiplying,
// flipping and 16-bit conversion on the way; header probes; bad and oversized input.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PngFixtures.h"
#include "TestTempDir.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/PngCodec.h"

namespace velmo::test {
namespace {

// A null buffer becomes an empty vector, so a failed decode compares as empty without its own
// isNull check.
std::vector<uint8_t> bytesOf(const ByteBuffer& buffer) {
    return buffer.isNull() ? std::vector<uint8_t>()
                           : std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// w and h are set to -1 before each decode so callers can see whether the decoder wrote them;
// everything else goes straight to decodeImagePixels with the chosen decoder.
std::vector<uint8_t> decode(const std::vector<uint8_t>& file, int channels, PixelDecoder decoder,
                            int32_t& w, int32_t& h, bool premultiply = false, bool flip = false,
                            GLenum type = GL_UNSIGNED_BYTE) {
    w = h = -1;
    return bytesOf(decodeImagePixels(file.data(), file.size(), w, h, type, channels, premultiply,
                                     flip, decoder));
}

TEST(ImageDecoderTest, EveryPngLayoutDecodesExactlyThroughStbAndThroughLibpngAlone) {
    for (const PngCase& c : pngLayoutCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        // ByKind picks the decoder from the file's kind, PngOnly forces the libpng path; both must
        // give the case's expected RGBA bytes and size.
        for (PixelDecoder decoder : {PixelDecoder::ByKind, PixelDecoder::PngOnly}) {
            int32_t w, h;
            EXPECT_EQ(decode(c.file, 4, decoder, w, h), c.expected)
                << (decoder == PixelDecoder::PngOnly ? "libpng" : "stb");
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        // Fewer channels: the fallback converts as stb does, so callers never see which decoder
        // ran (and never get fewer bytes than they asked for). stb takes the grey of a 16-bit
        // picture before dropping the low bytes, the fallback after: they may differ by 1.
        for (int channels = 1; channels <= 3; ++channels) {
            int32_t w1, h1, w2, h2;
            std::vector<uint8_t> viaStb = decode(c.file, channels, PixelDecoder::ByKind, w1, h1);
            std::vector<uint8_t> viaPng = decode(c.file, channels, PixelDecoder::PngOnly, w2, h2);
            // The size must be width × height × channels, e.g. a 3 × 2 picture at 2 channels gives
            // 12 bytes, whichever decoder ran.
            ASSERT_EQ(viaStb.size(), size_t(c.width) * size_t(c.height) * size_t(channels))
                << channels << " channels";
            ASSERT_EQ(viaPng.size(), viaStb.size()) << channels << " channels";
            // With 3 channels no grey is taken, so even 16-bit pictures must match exactly; only 1
            // or 2 channels of a 16-bit picture get a tolerance.
            int tolerance = c.sixteenBit && channels <= 2 ? 1 : 0;
            for (size_t i = 0; i < viaStb.size(); ++i)
                ASSERT_NEAR(viaPng[i], viaStb[i], tolerance) << channels << " channels, byte " << i;
        }
    }
}

TEST(ImageDecoderTest, GifBmpAndJpegFilesDecodeToTheirQuadrants) {
    // 16 × 16: red, green over blue, white (tests/data/images/make_images.sh).
    const uint8_t quadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    struct Case {
        const char* file;
        int tolerance;
    } cases[] = {{"quadrants.gif", 0}, {"quadrants.bmp", 0}, {"quadrants.jpg", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> file = imageFixture(c.file);
        ASSERT_FALSE(file.empty());
        int32_t w, h;
        std::vector<uint8_t> rgba = decode(file, 4, PixelDecoder::ByKind, w, h);
        ASSERT_EQ(rgba.size(), 16u * 16u * 4u);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The quadrant is (y / 8) × 2 + x / 8: pixel (10, 3) gives index 1, green, and (3,
                // 10) gives index 2, blue.
                const uint8_t* want = quadrants[(y / 8) * 2 + x / 8];
                const uint8_t* got = &rgba[size_t(y * 16 + x) * 4];
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], c.tolerance) << x << "," << y << " channel " << k;
                EXPECT_EQ(got[3], 255);
            }
        }
        ImageHeader header;
        std::string reason;
        // The probe reads only the header and must report the same 16 × 16 as the decode.
        EXPECT_TRUE(probeImageBytes(file.data(), file.size(), header, reason)) << reason;
        EXPECT_EQ(header.width, 16);
        EXPECT_EQ(header.height, 16);
    }
}

// A JPEG made here with libjpeg: w × h of one colour, RGB or grey, Huffman (baseline or
// progressive) or arithmetic coded.
enum class JpegCoding { Baseline, Progressive, Arithmetic };
std::vector<uint8_t> makeJpeg(int w, int h, int components, JpegCoding coding, const uint8_t colour[3]) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    // Quality 95 keeps a flat colour within the 3 levels the callers allow.
    jpeg_set_quality(&c, 95, TRUE);
    if (coding == JpegCoding::Progressive)
        jpeg_simple_progression(&c);
    // arith_code is set after jpeg_set_defaults, which would otherwise reset it; the progression
    // script is likewise added after the defaults.
    c.arith_code = coding == JpegCoding::Arithmetic;
    jpeg_start_compress(&c, TRUE);
    // Every row holds the same colour, so one row buffer serves each scanline and
    // jpeg_write_scanlines advances next_scanline until the height is reached.
    std::vector<uint8_t> row(size_t(w) * size_t(components));
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < components; ++k)
            row[size_t(x * components + k)] = colour[k];
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    // jpeg_mem_dest leaves its output buffer to the caller, so it is freed once the bytes are
    // copied.
    free(out);
    return file;
}

// Every JPEG goes to libjpeg-turbo, whatever its coding: stb's reader (which wrote past its Huffman
// table on a crafted file) is no longer built, and refused arithmetic coding besides.
TEST(ImageDecoderTest, JpegFilesOfEveryCodingDecodeThroughLibjpeg) {
    const uint8_t orange[3] = {250, 120, 30};
    struct Case {
        const char* name;
        int components;
        JpegCoding coding;
    } cases[] = {
        {"baseline", 3, JpegCoding::Baseline},
        {"progressive", 3, JpegCoding::Progressive},
        {"arithmetic", 3, JpegCoding::Arithmetic},
        {"grey", 1, JpegCoding::Baseline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 19 × 7 is not a multiple of JPEG's 8 or 16 pixel blocks, so partial blocks at the edges
        // are decoded too.
        std::vector<uint8_t> file = makeJpeg(19, 7, c.components, c.coding, orange);
        ImageHeader header;
        std::string reason;
        ASSERT_TRUE(probeImageBytes(file.data(), file.size(), header, reason)) << reason;
        EXPECT_EQ(header.width, 19);
        EXPECT_EQ(header.height, 7);
        EXPECT_EQ(header.channels, c.components);
        int32_t w, h;
        std::vector<uint8_t> rgba = decode(file, 4, PixelDecoder::ByKind, w, h);
        ASSERT_EQ(rgba.size(), 19u * 7u * 4u);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(rgba[i + size_t(k)], c.components == 1 ? orange[0] : orange[k], 3) << "pixel " << i / 4;
            ASSERT_EQ(rgba[i + 3], 255);
        }
    }
}

TEST(ImageDecoderTest, BadJpegsFailWithALineAndHugeOnesBeforeTheirPixels) {
    const uint8_t grey[3] = {128, 128, 128};
    std::vector<uint8_t> good = makeJpeg(16, 16, 3, JpegCoding::Baseline, grey);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 3));
    std::vector<uint8_t> huge = good;
    // The frame header (SOF0): height then width, 16 bits each, after marker, length and precision.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // 0x4000 is 16384 on each side, 2^28 pixels, four times the 2^26 the PNG case below
            // allows.
            huge[i + 5] = 0x40, huge[i + 6] = 0x00;  // 16384 rows
            huge[i + 7] = 0x40, huge[i + 8] = 0x00;  // 16384 columns
            break;
        }
    }
    LogCapture log;
    int32_t w, h;
    // Either outcome passes, but any output must be the full 16 × 16 × 4 = 1024 bytes.
    EXPECT_TRUE(decode(truncated, 4, PixelDecoder::ByKind, w, h).empty() ||
                decode(truncated, 4, PixelDecoder::ByKind, w, h).size() == 16u * 16u * 4u)
        << "a short file gives the rows libjpeg recovers, or nothing";
    // A start marker straight followed by an end marker: a valid frame never appears.
    std::vector<uint8_t> noImage = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_TRUE(decode(noImage, 4, PixelDecoder::ByKind, w, h).empty());
    // libjpeg's reader logs its own line, then the shared failure line follows.
    EXPECT_TRUE(log.contains("JpegReader: "));
    EXPECT_TRUE(log.contains("Could not load image "));
    log.clear();
    // Refused from the header, before any pixel memory for 2^28 pixels is asked for.
    EXPECT_TRUE(decode(huge, 4, PixelDecoder::ByKind, w, h).empty());
    EXPECT_TRUE(log.contains("too large")) << "refused from the header";
    ImageHeader header;
    std::string reason;
    EXPECT_FALSE(probeImageBytes(huge.data(), huge.size(), header, reason));
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
}

TEST(ImageDecoderTest, PremultiplyFlipAndConvertFollowTheDecode) {
    // Two rows: (255, 255, 255, 128) above (255, 128, 64, 0).
    std::vector<uint8_t> file = encodeRgbaPng(1, 2, {255, 255, 255, 128, 255, 128, 64, 0});
    int32_t w, h;
    // (255 × 129) >> 8 = 128; a clear pixel's colour becomes 0.
    EXPECT_EQ(decode(file, 4, PixelDecoder::ByKind, w, h, true),
              (std::vector<uint8_t>{128, 128, 128, 128, 0, 0, 0, 0}));
    // Without premultiplying, the clear pixel keeps its colour; flipping swaps the two rows.
    EXPECT_EQ(decode(file, 4, PixelDecoder::PngOnly, w, h, false, true),
              (std::vector<uint8_t>{255, 128, 64, 0, 255, 255, 255, 128}));
    // Premultiplying needs 4 channels: an RGB decode is left as it is.
    EXPECT_EQ(decode(file, 3, PixelDecoder::ByKind, w, h, true),
              (std::vector<uint8_t>{255, 255, 255, 255, 128, 64}));
    // 5_5_5_1 of the flipped rows: (255, 128, 64, 0) gives 0xFC10 first.
    std::vector<uint8_t> shorts =
        decode(file, 4, PixelDecoder::ByKind, w, h, false, true, GL_UNSIGNED_SHORT_5_5_5_1);
    // Two pixels of 16 bits each give 4 bytes.
    ASSERT_EQ(shorts.size(), 4u);
    uint16_t first = 0;
    std::memcpy(&first, shorts.data(), 2);
    // Read in native byte order: 255 >> 3 = 31 at bits 15–11 is 0xF800, 128 >> 3 = 16 at bits 10–6
    // is 0x400, 64 >> 3 = 8 at bits 5–1 is 0x10, alpha 0 adds nothing: 0xFC10.
    EXPECT_EQ(first, 0xFC10);
    // A type that needs another channel count fails the whole decode.
    EXPECT_TRUE(decode(file, 4, PixelDecoder::ByKind, w, h, false, false,
                       GL_UNSIGNED_SHORT_5_6_5)
                    .empty());
}

TEST(ImageDecoderTest, FlippingThreeRowsSwapsTheOuterOnes) {
    // One channel of three grey rows: flipping gives 3, 2, 1 and the middle row stays.
    std::vector<uint8_t> file = encodeRgbaPng(1, 3, {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255});
    int32_t w, h;
    EXPECT_EQ(decode(file, 1, PixelDecoder::ByKind, w, h, false, true),
              (std::vector<uint8_t>{3, 2, 1}));
}

// A PNG whose header claims the size, with nothing after it.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height) {
    // The PNG signature, then the IHDR chunk's length of 13 and its type.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(uint8_t(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace 0.
    file.insert(file.end(), {8, 6, 0, 0, 0});
    // The CRC covers the chunk type and data: 4 + 13 = 17 bytes from offset 12.
    uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(crc >> shift));
    return file;
}

TEST(ImageDecoderTest, BadBytesFailWithTheReasonAndNeverReadPastTheirEnd) {
    LogCapture log;
    std::vector<uint8_t> good = encodeRgbaPng(2, 2, std::vector<uint8_t>(16, 200));
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> badSignature = good;
    badSignature[1] = 'X';
    std::vector<uint8_t> corruptPixels = good;
    corruptPixels[good.size() - 20] ^= 0xFF;  // inside the compressed rows
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"truncated", truncated},
        {"bad signature", badSignature},
        {"corrupt rows", corruptPixels},
        {"header over the pixel limit", pngHeaderOnly(16384, 8192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (PixelDecoder decoder : {PixelDecoder::ByKind, PixelDecoder::PngOnly}) {
            log.clear();
            int32_t w, h;
            std::vector<uint8_t> pixels = decode(c.bytes, 4, decoder, w, h);
            // A corrupt stream may still give rows (stb and zlib do not all check); but never
            // a buffer of another size.
            if (!pixels.empty()) {
                EXPECT_EQ(pixels.size(), size_t(w) * size_t(h) * 4);
            } else {
                EXPECT_TRUE(log.contains("Could not load image ")) << "decoder " << int(decoder);
            }
        }
        ImageHeader header;
        std::string reason;
        // Truncated and corrupt-row files keep a valid header, so their probe may succeed; every
        // other case must fail with a reason.
        if (std::string(c.name) != "corrupt rows" && std::string(c.name) != "truncated") {
            EXPECT_FALSE(probeImageBytes(c.bytes.data(), c.bytes.size(), header, reason));
            EXPECT_FALSE(reason.empty());
        }
    }
    log.clear();
    int32_t w, h;
    // Through libpng alone the truncated file fails, and its reader logs reaching past the buffer
    // instead of reading beyond the bytes given.
    EXPECT_TRUE(decode(truncated, 4, PixelDecoder::PngOnly, w, h).empty());
    EXPECT_TRUE(log.contains("libpng_user_read_data past buffer"));
    ImageHeader header;
    std::string reason;
    // 33 bytes is the whole header-only file: 8 signature + 4 length + 4 type + 13 data + 4 CRC;
    // 16384 × 8192 is 2^27 pixels, over the limit.
    EXPECT_FALSE(probeImageBytes(pngHeaderOnly(16384, 8192).data(), 33, header, reason));
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
    EXPECT_TRUE(probeImageBytes(pngHeaderOnly(8192, 8192).data(), 33, header, reason))
        << "2^26 pixels exactly is allowed";
}

TEST(ImageDecoderTest, FilesAreProbedFromDiskAndDecodedWhole) {
    TempDir dir;
    std::vector<uint8_t> file = encodeRgbaPng(3, 1, {9, 9, 9, 255, 8, 8, 8, 255, 7, 7, 7, 255});
    std::string path = dir / "three.png";
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
    }
    ImageHeader header;
    std::string reason;
    // The probe reports the file's 4 channels, while the decode asks for 1 and gets one grey byte
    // per pixel: 9, 8, 7.
    ASSERT_TRUE(probeImageFile(path, header, reason)) << reason;
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.channels, 4);
    int32_t w, h;
    EXPECT_EQ(bytesOf(decodeImageFile(path, w, h, GL_UNSIGNED_BYTE, 1, false, false)),
              (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_FALSE(probeImageFile(dir / "missing.png", header, reason));
    // A missing file's reason is "can't fopen", and the decode logs that reason after "Could not
    // load image ".
    EXPECT_EQ(reason, "can't fopen");
    LogCapture log;
    EXPECT_TRUE(decodeImageFile(dir / "missing.png", w, h, GL_UNSIGNED_BYTE, 4, false, false).isNull());
    EXPECT_TRUE(log.contains("Could not load image can't fopen"));
    // An empty path also gives a null buffer.
    EXPECT_TRUE(decodeImageFile("", w, h, GL_UNSIGNED_BYTE, 4, false, false).isNull());
}

}  // namespace
}  // namespace velmo::test
