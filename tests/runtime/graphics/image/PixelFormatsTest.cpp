// The pixel format table, channel counts of GL formats, and the 16-bit conversions.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LogCapture.h"
#include "runtime/graphics/image/PixelFormats.h"

namespace velmo::test {
namespace {

// Channel counts 4, 3, 1 and 2 map to ids 1 to 4. Each id's entry is 8-bit, with matching internal
// and client formats, and its format reports the same channel count back. 0 and 5 channels give id
// 0, which finds no entry.
TEST(PixelFormatsTest, ChannelCountsGiveTheirFormatIds) {
    struct Case {
        int channels;
        uint32_t id;
        GLenum format;
    } cases[] = {{4, 1, GL_RGBA}, {3, 2, GL_RGB}, {1, 3, GL_LUMINANCE}, {2, 4, GL_LUMINANCE_ALPHA},
                 {0, 0, 0},       {5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PixelFormatTable::idForChannels(c.channels), c.id) << c.channels;
        const PixelFormatTable::Entry* entry = PixelFormatTable::find(c.id);
        if (c.id == 0) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->internalFormat, c.format);
        EXPECT_EQ(entry->format, c.format);
        EXPECT_EQ(entry->type, GLenum(GL_UNSIGNED_BYTE));
        EXPECT_EQ(componentsOfFormat(entry->format), c.channels);
    }
}

// GL_ALPHA counts one component. A format outside the handled ones gives 0 and logs a warning that
// names it by number.
TEST(PixelFormatsTest, ComponentsOfFormatWarnsForOthers) {
    LogCapture log;
    EXPECT_EQ(componentsOfFormat(GL_ALPHA), 1);
    EXPECT_EQ(componentsOfFormat(GL_DEPTH_COMPONENT), 0);
    EXPECT_TRUE(log.contains("Image: unhandled format 1902"));
}

// Reads the first 16-bit value in the host's byte order, or 0 for a null buffer.
uint16_t firstShort(const ByteBuffer& buffer) {
    uint16_t value = 0;
    if (!buffer.isNull())
        std::memcpy(&value, buffer.data(), 2);
    return value;
}

// For 5_5_5_1, 255, 128 and 64 keep their top five bits as 31, 16 and 8, packed as 31 << 11 | 16
// << 6 | 8 << 1 = 0xFC10. 4_4_4_4 keeps the high nibbles 1, 3, 5 and 7. 5_6_5 gives green 128 >> 2
// = 32, for 0xFC08.
TEST(PixelFormatsTest, SixteenBitConversionsPackEachChannel) {
    struct Case {
        std::vector<uint8_t> pixel;
        GLenum type;
        uint16_t expected;
    } cases[] = {
        // Red 31, green 16, blue 8; alpha 0 then 1 (any non-zero alpha sets the bit).
        {{255, 128, 64, 0}, GL_UNSIGNED_SHORT_5_5_5_1, 0xFC10},
        {{255, 128, 64, 1}, GL_UNSIGNED_SHORT_5_5_5_1, 0xFC11},
        {{0x12, 0x34, 0x56, 0x78}, GL_UNSIGNED_SHORT_4_4_4_4, 0x1357},
        {{255, 128, 64}, GL_UNSIGNED_SHORT_5_6_5, 0xFC08},
    };
    for (const Case& c : cases) {
        ByteBuffer out = convertPixels(c.pixel.data(), 1, 1, int(c.pixel.size()), c.type);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(firstShort(out), c.expected) << std::hex << c.type;
    }
}

// 5_6_5 is refused with four channels and 4_4_4_4 with three, each logging the type and the count
// it got.
TEST(PixelFormatsTest, AConversionWithTheWrongChannelCountFailsWithItsMessage) {
    LogCapture log;
    const uint8_t rgba[8] = {};
    EXPECT_TRUE(convertPixels(rgba, 2, 1, 4, GL_UNSIGNED_SHORT_5_6_5).isNull());
    EXPECT_TRUE(log.contains("convert_pixels failed: GL_UNSIGNED_SHORT_5_6_5 with 4 components"));
    EXPECT_TRUE(convertPixels(rgba, 2, 1, 3, GL_UNSIGNED_SHORT_4_4_4_4).isNull());
    EXPECT_TRUE(log.contains("convert_pixels failed: GL_UNSIGNED_SHORT_4_4_4_4 with 3 components"));
    log.clear();
    EXPECT_TRUE(convertPixels(rgba, 2, 1, 4, GL_FLOAT).isNull());
    EXPECT_TRUE(log.lines().empty()) << "another type fails without a message";
}

}  // namespace
}  // namespace velmo::test
