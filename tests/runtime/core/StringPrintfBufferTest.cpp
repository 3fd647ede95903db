/*
 * Checks a printf-style append buffer that starts in inline storage of the given size and grows
 * when a format no longer fits. The expected values show growth to at least double the old
 * capacity, rounded up to a multiple of 32. A format that fails leaves the text and length
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/StringPrintfBuffer.h"

using velmo::InlineStringPrintfBuffer;

TEST(StringPrintfBuffer, GrowsAndKeepsEarlierText) {
    // Ten characters fit the 16 inline bytes; the second append needs 115 bytes, which forces a
    // move with the earlier text kept.
    InlineStringPrintfBuffer<16> buf;
    buf.appendFormat("%s", "0123456789");
    EXPECT_EQ(buf.capacity(), 16u);
    std::string tail(100, 'y');
    buf.appendFormat("-%s-%d", tail.c_str(), 42);
    EXPECT_EQ(std::string(buf.c_str()), "0123456789-" + tail + "-42");
    EXPECT_EQ(buf.length(), 10u + 1 + 100 + 3);
    EXPECT_GE(buf.capacity(), buf.length() + 1);
    EXPECT_EQ(buf.capacity() % 32, 0u);
}

TEST(StringPrintfBuffer, ExactFitAndDoubling) {
    InlineStringPrintfBuffer<8> buf;
    buf.appendFormat("%s", "1234567");  // 7 bytes + NUL fill the inline buffer exactly
    EXPECT_EQ(buf.capacity(), 8u);
    buf.appendFormat("8");
    EXPECT_EQ(std::string(buf.c_str()), "12345678");
    EXPECT_EQ(buf.capacity(), 32u);  // max(8 * 2, roundup32(8 + 1 + 1))
}

// After a failed append, later appends still start from the kept text.
TEST(StringPrintfBuffer, UnrepresentableTextAppendsNothing) {
    InlineStringPrintfBuffer<16> buf;
    buf.appendFormat("kept");
    // In the C locale a wide character above 0x7F cannot be written: printf reports EILSEQ.
    buf.appendFormat("%ls", L"\u4E2D");
    EXPECT_EQ(std::string(buf.c_str()), "kept");
    EXPECT_EQ(buf.length(), 4u);
    buf.appendFormat("!");
    EXPECT_EQ(std::string(buf.c_str()), "kept!");
}
