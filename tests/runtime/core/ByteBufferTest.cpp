/*
 * Checks ByteBuffer's null state, copying, moving, shifting and fastSet against the sizes and
 * strings they leave.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/ByteBuffer.h"

using velmo::ByteBuffer;

TEST(ByteBuffer, CopyMoveShift) {
    ByteBuffer a;
    EXPECT_TRUE(a.isNull());
    ASSERT_TRUE(a.copy("hello", 5));
    EXPECT_EQ(a.size(), 5u);
    EXPECT_STREQ(a.c_str(), "hello");
    ByteBuffer b(std::move(a));
    EXPECT_TRUE(a.isNull());
    EXPECT_STREQ(b.c_str(), "hello");
    b.shift(0);
    EXPECT_STREQ(b.c_str(), "hello");
    // shift(n) drops the first n bytes: "hello" shifted by 2 is "llo", of size 3. Shifting off the
    // rest, or copying 0 bytes, leaves the buffer null.
    b.shift(2);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_STREQ(b.c_str(), "llo");
    b.shift(3);
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(b.copy("x", 0));
    EXPECT_TRUE(b.isNull());
}

TEST(ByteBuffer, FastSetTakesOwnership) {
    ByteBuffer a;
    a.copy("abc", 3);
    uint8_t* block = static_cast<uint8_t*>(malloc(4));
    memcpy(block, "xyz", 4);
    a.fastSet(block, 3);
    EXPECT_EQ(a.data(), block);
    EXPECT_STREQ(a.c_str(), "xyz");
}
