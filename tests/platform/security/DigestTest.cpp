/*
 * Checks that Md5::hex and Sha256::hex turn fixed inputs into known lowercase hex digests. The
 * inputs include the empty string, so a zero-length input must still give a full digest.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/security/Digest.h"

using namespace velmo::platform;

namespace {

TEST(Digest, Md5MatchesTheRfc1321TestSuite) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each failure message quotes its input, so the failing case can be read straight from the
    // test output.
    for (const Case& c : cases)
        EXPECT_EQ(Md5::hex(c.input), c.digest) << '"' << c.input << '"';
    // Bytes, not text: a NUL inside is digested like any other byte.
    EXPECT_EQ(Md5::hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(Digest, Sha256OfKnownTexts) {
    EXPECT_EQ(Sha256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
