#include <gtest/gtest.h>

#include <string>

#include "TestTempDir.h"
#include "platform/security/DesEcb.h"

using namespace velmo;
using platform::DesEcb;

namespace {

std::string fixture(const std::string& name) {
    return test::fileContents(std::string(getenv("VELMO_TEST_DATA")) + "/platform/plist/" + name);
}

std::string bytes(std::initializer_list<uint8_t> list) {
    return std::string(list.begin(), list.end());
}

// The fixtures' key: "vlmcfg" with zero bytes to 8.
constexpr DesEcb::Key kFixtureKey = {'v', 'l', 'm', 'c', 'f', 'g', 0, 0};

TEST(DesEcb, DecryptsTheNistKnownAnswer) {
    // Key 133457799BBCDFF1 turns 0123456789ABCDEF into 85E813540F0AB405 (the classic worked
    // example of the DES standard); the second block is that key's full PKCS7 padding block.
    const DesEcb::Key key = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    auto plain = DesEcb::decrypt(key, bytes({0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05, 0xFD, 0xF2, 0xE1, 0x74,
                                             0x49, 0x29, 0x22, 0xF8}));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
}

TEST(DesEcb, ReadsWhatOpensslEncWrites) {
    // pkcs7-N.des: the first N bytes of "abcdefghi", from `openssl enc -des-ecb`.
    for (int n : {0, 1, 7, 8, 9}) {
        auto plain = DesEcb::decrypt(kFixtureKey, fixture("pkcs7-" + std::to_string(n) + ".des"));
        ASSERT_TRUE(plain.has_value()) << n;
        EXPECT_EQ(*plain, std::string("abcdefghi").substr(0, size_t(n)));
    }
}

TEST(DesEcb, RefusesWhatIsNotWholeAndProperlyPadded) {
    std::string good = fixture("pkcs7-9.des");
    ASSERT_EQ(good.size(), 16u);
    EXPECT_FALSE(DesEcb::decrypt(kFixtureKey, "").has_value()) << "empty";
    EXPECT_FALSE(DesEcb::decrypt(kFixtureKey, good.substr(0, 15)).has_value()) << "not whole blocks";
    DesEcb::Key other = kFixtureKey;
    other[0] ^= 0x02;  // not a parity bit: another key
    EXPECT_FALSE(DesEcb::decrypt(other, good).has_value()) << "the wrong key leaves no valid padding";
    std::string corrupted = good;
    corrupted[15] ^= 0x55;
    EXPECT_FALSE(DesEcb::decrypt(kFixtureKey, corrupted).has_value()) << "a damaged last block";
}

}  // namespace
