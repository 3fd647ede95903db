/*
 * Checks base64 encoding, with a line length that wraps the text or 0 for one unbroken line, and
 * strict decoding that skips only the characters a Base64Skip value names. Each table row is one
 * call; the round trip feeds the encoder's wrapped output back to the decoder with line ends
 * skipped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Base64.h"

using namespace velmo::platform;

namespace {

// Rows with a line length of 0 never wrap; "{}" encodes to 4 characters, shorter than a
// 64-character line, so wrapping adds nothing there.
TEST(Base64, EncodesWithThePlatformsLineOption) {
    struct Case {
        std::string bytes;
        size_t lineLength;
        std::string text;
    } cases[] = {
        {"", 0, ""},
        {"f", 0, "Zg=="},
        {"fo", 0, "Zm8="},
        {"foo", 0, "Zm9v"},
        {"{}", 64, "e30="},
        {std::string(3, '\xFF'), 0, "////"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64EncodedString(c.bytes.data(), c.bytes.size(), c.lineLength), c.text) << c.bytes;
    // 48 bytes make exactly one 64-character line: no line end after the last line.
    std::string line = base64EncodedString(std::string(48, 'a').data(), 48, 64);
    EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // 49 bytes need 17 groups, 68 characters: 64 on the first line, then CR LF, then the last 4.
    std::string two = base64EncodedString(std::string(49, 'a').data(), 49, 64);
    ASSERT_EQ(two.size(), 70u) << "64 characters, CR, LF, 4 more";
    EXPECT_EQ(two.substr(64, 2), "\r\n");
    // 96 bytes are 32 groups, 128 characters, exactly two lines; the line end goes only between
    // them, for 130.
    std::string three = base64EncodedString(std::string(96, 'a').data(), 96, 64);
    EXPECT_EQ(three.size(), 128u + 2u) << "two full lines, one line end between them";
}

// Only whole 4-character groups decode, with "=" only at the end of the last group; Nothing
// refuses CR LF, LineEnds skips CR and LF but not a space, and WhiteSpace also skips space and
// tab.
TEST(Base64, DecodingIsStrict) {
    struct Case {
        const char* text;
        Base64Skip skip;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"Zm9v", Base64Skip::Nothing, true, "foo"},
        {"Zm8=", Base64Skip::Nothing, true, "fo"},
        {"Zg==", Base64Skip::Nothing, true, "f"},
        {"", Base64Skip::Nothing, true, ""},
        {"Zm9", Base64Skip::Nothing, false, ""},        // not a whole group
        {"Zg", Base64Skip::Nothing, false, ""},         // padding left out
        {"Z===", Base64Skip::Nothing, false, ""},       // "=" too early in its group
        {"Zg==Zm9v", Base64Skip::Nothing, false, ""},   // text after the padding
        {"Zg=a", Base64Skip::Nothing, false, ""},
        {"Zm9v\r\nZm9v", Base64Skip::Nothing, false, ""},
        {"Zm9v\r\nZm9v", Base64Skip::LineEnds, true, "foofoo"},
        {"Zm9v Zm9v", Base64Skip::LineEnds, false, ""},
        {" Zm9v\tZm\n9v ", Base64Skip::WhiteSpace, true, "foofoo"},
        {"Zm9v-_", Base64Skip::WhiteSpace, false, ""},  // the URL alphabet is another one
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(base64Decode(c.text, out, c.skip), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << '"' << c.text << '"';
        }
    }
    std::string sink;
    EXPECT_FALSE(base64Decode("Zm9v\xC3\xA9Zm9v", sink, Base64Skip::WhiteSpace)) << "a byte beyond ASCII";
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    // Prefix lengths 0, 37, 74 and so on up to 222, so inputs needing no, two and one padding
    // characters all occur.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::string in = all.substr(0, n);
        std::string text = base64EncodedString(in.data(), in.size(), 64);
        std::string out;
        ASSERT_TRUE(base64Decode(text, out, Base64Skip::LineEnds)) << n;
        EXPECT_EQ(out, in) << n;
    }
}

}  // namespace
