/*
 * Checks the URLEncode helpers against fixed cases: hashing and hex, the address and number tests,
 * money arithmetic, order numbers and time stamps, trimming, the validators, percent-encoding,
 * bundle paths and the device id, plus DeveicePlatform's machine-name table. Most are plain TESTs
 * that touch no files. The bundle-path and device-id tests use the URLEncodeTest fixture and
 * change its bundle directory, settings and keychain. Time and randomness are passed in as a
 * SteppedClock and a lambda, so order numbers can be checked digit for digit. One test compares
 * calculateMoney with python3's decimal module, so python3 must be runnable.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "LogCapture.h"
#include "ProgramRun.h"
#include "SdkTestBundle.h"
#include "platform/foundation/Clock.h"
#include "sdk/core/DeveicePlatform.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/URLEncode.h"

using namespace velmo;
using platform::Value;
using sdk::URLEncode;

namespace {

// Gives the file-touching tests bundlePath, writeBundleFile, settings and writeSettings.
class URLEncodeTest : public test::SdkTestBundle {};

TEST(URLEncode, Md5StringAndHexBytes) {
    // "abc" is the standard MD5 test vector. The case with an embedded NUL hashes to the same
    // digest, so only the bytes before the first NUL are hashed.
    EXPECT_EQ(URLEncode::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(URLEncode::md5String(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72")
        << "the text ends at its first NUL";
    const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    // Each byte becomes two lowercase hex digits and keeps its leading zero, so 0x0f becomes "0f".
    // A count of zero or below gives "".
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 4), "000fa0ff");
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 0), "");
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, -3), "");
    // The sign is checked against the MD5 of "username=<name>&appkey=<key>&logintime=<time>".
    // Changing only the name breaks the match.
    EXPECT_TRUE(URLEncode::isSignWithUserName(URLEncode::md5String("username=ann&appkey=k&logintime=1700000000"),
                                              "ann", "k", "1700000000"));
    EXPECT_FALSE(URLEncode::isSignWithUserName(URLEncode::md5String("username=ann&appkey=k&logintime=1700000000"),
                                               "bob", "k", "1700000000"));
}

TEST(URLEncode, IsUrlNeedsLettersThenSchemeSeparatorThenNoWhiteSpace) {
    struct Case {
        const char* text;
        bool url;
    } cases[] = {
        {"https://example.com/a?b=c", true},  {"QuorixBox://login", true},   {"x://", true},
        {"https://exa mple.com", false},      {"https://example.com\t", false}, {"https://a\xE3\x80\x80" "b", false},
        {"http:/example.com", false},         {"example.com", false},         {"://example.com", false},
        {"my_app://x", false},                {"h2://x", false},              {" https://x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLEncode::isURL(c.text), c.url) << '"' << c.text << '"';
}

TEST(URLEncode, IsNumberTakesDigitsAndPointsOnly) {
    struct Case {
        std::optional<std::string> text;
        bool number;
    } cases[] = {
        {"10.5", true}, {"1.2.3", true}, {"007", true}, {".", true},  {"10a", false},
        {"", false},    {std::nullopt, false},           {"-1", false}, {"1e3", false}, {" 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLEncode::isNumber(c.text), c.number) << c.text.value_or("(nil)");
    // What isNumber lets through, calculateMoney cannot always read: such an operand gives NaN.
    EXPECT_EQ(URLEncode::calculateMoney("1.2.3", "1", "-"), "NaN");
    EXPECT_EQ(URLEncode::calculateMoney(".", "1", "*"), "NaN");
}

TEST(URLEncode, CalculateMoneyRoundsDownToCents) {
    // Results are floored to cents, toward negative infinity, and printed without trailing zeros.
    // For example, 9.99 × 0.85 = 8.4915 gives 8.49; 3 − 10.005 = −7.005 gives −7.01; 10.00 − 3
    // gives "7".
    EXPECT_EQ(URLEncode::calculateMoney("10.00", "3", "-"), "7");
    EXPECT_EQ(URLEncode::calculateMoney("6", "0.95", "*"), "5.7");
    EXPECT_EQ(URLEncode::calculateMoney("9.99", "0.85", "*"), "8.49");
    EXPECT_EQ(URLEncode::calculateMoney("3", "10.005", "-"), "-7.01");
    EXPECT_EQ(URLEncode::calculateMoney("3", "1", "+"), std::nullopt) << "only - and * are computed";
}

// 1,000 random pairs against Python's decimal module (exact arithmetic, then quantize to 0.01
// with ROUND_FLOOR), printed as the platform prints decimals.
TEST(URLEncode, CalculateMoneyAgreesWithPythonDecimal) {
    std::mt19937_64 rng(20240506);
    // One operand in five is negative. The integer part is below 10^12 and shifted right by 0 to
    // 39 bits, so its size runs from one digit to twelve. Each operand then gets zero to four
    // decimals.
    auto operand = [&] {
        std::string text = rng() % 5 == 0 ? "-" : "";
        text += std::to_string(rng() % 1000000000000ull >> (rng() % 40));
        if (int decimals = int(rng() % 5)) {
            text += ".";
            for (int i = 0; i < decimals; ++i)
                text += char('0' + rng() % 10);
        }
        return text;
    };
    test::TempDir tmp;
    std::ostringstream input;
    std::vector<std::string> ours;
    for (int i = 0; i < 1000; ++i) {
        std::string a = operand();
        std::string b = operand();
        // Even rows subtract and odd rows multiply, so each of the two computed operators gets 500
        // pairs. Only these two are used because they are the ones that return a value, which the
        // dereference needs.
        const char* way = i % 2 ? "*" : "-";
        input << a << ' ' << way << ' ' << b << '\n';
        ours.push_back(*URLEncode::calculateMoney(a, b, way));
    }
    ASSERT_TRUE(platform::writeFileAtomically(tmp / "in.txt", input.str().data(), input.str().size()));
    // normalize() drops trailing zeros and "-0" is written as "0", so the script's text matches
    // how calculateMoney prints: 7.00 becomes "7", and a floored −0.00 becomes "0".
    const char* script = R"(
import decimal, sys
decimal.getcontext().prec = 200
out = []
for line in open(sys.argv[1]):
    a, way, b = line.split()
    a, b = decimal.Decimal(a), decimal.Decimal(b)
    r = (a - b if way == '-' else a * b).quantize(decimal.Decimal('0.01'), rounding=decimal.ROUND_FLOOR)
    text = format(r.normalize(), 'f')
    out.append('0' if text in ('0', '-0') else text)
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";
    // A nonzero exit from python3 stops the test before any comparison.
    ASSERT_EQ(test::runProgram({"python3", "-c", script, tmp / "in.txt", tmp / "out.txt"}), 0);
    std::istringstream python(test::fileContents(tmp / "out.txt"));
    std::istringstream lines(input.str());
    // Line i of the script's output answers line i of the input. That input line is printed beside
    // any mismatch.
    for (size_t i = 0; i < ours.size(); ++i) {
        std::string expected, pair;
        std::getline(python, expected);
        std::getline(lines, pair);
        EXPECT_EQ(ours[i], expected) << pair;
    }
}

TEST(URLEncode, OrderNumbersAreMillisecondsAndAWrappedSuffix) {
    platform::SteppedClock clock(1714979289123456);  // 2024-05-06, .123456 s
    // The suffix is (random + 1000) mod 10000 in 32-bit arithmetic, written without padding after
    // the 13 millisecond digits 1714979289123. So 0 gives "1000", 8999 gives "9999", and
    // 0xFFFFFFFF wraps to 999.
    struct Case {
        uint32_t random;
        const char* expected;
    } cases[] = {
        {0, "17149792891231000"},
        {9000, "17149792891230"},             // (9000 + 1000) mod 10000 = 0, printed "0"
        {8999, "17149792891239999"},
        {0xFFFFFFFFu - 500, "1714979289123499"},  // + 1000 wraps to 499 (unwrapped: ...7795)
        {0xFFFFFFFFu, "1714979289123999"},
    };
    for (const auto& c : cases) {
        std::string n = URLEncode::getOrderNumber(clock, [&] { return c.random; });
        EXPECT_EQ(n, c.expected) << c.random;
        // The pattern fixes the milliseconds at 13 digits and lets the suffix run from 1 to 4
        // digits, as the "0" for 9000 needs.
        EXPECT_TRUE(std::regex_match(n, std::regex(R"(^\d{13}\d{1,4}$)"))) << n;
    }
    // With no arguments the real clock and random source are used, so only the shape can be
    // checked.
    EXPECT_TRUE(std::regex_match(URLEncode::getOrderNumber(), std::regex(R"(^\d{13}\d{1,4}$)")));
    // Seconds are the microseconds rounded to the nearest second: .123456 rounds down here, and .6
    // rounds up below.
    EXPECT_EQ(URLEncode::getNowTimeTimestamp(clock), "1714979289");
    clock.setMicros(1714979289600000);
    EXPECT_EQ(URLEncode::getNowTimeTimestamp(clock), "1714979290") << "rounded, not cut";
}

TEST(URLEncode, TrimmingAndEmptiness) {
    // Spaces, tabs and the leading multibyte sequence are stripped from both ends, but a line
    // break is kept: the trailing "\t " goes while the "\n" before it stays.
    EXPECT_EQ(URLEncode::trimmedWhitespaceString(" \t\xE3\x80\x80" "a b\n\t "), "a b\n");
    // The newline variant also strips \r, \n and the trailing multibyte sequence.
    EXPECT_EQ(URLEncode::trimmedWhitespaceAndNewlineString("\r\n a b \n\xE2\x80\xA8"), "a b");
    EXPECT_EQ(URLEncode::trimmedWhitespaceString("   "), "");
    // A missing text, "" and text made only of spaces and tabs all count as blank.
    EXPECT_TRUE(URLEncode::isEmptyOrWhitespace(std::nullopt));
    EXPECT_TRUE(URLEncode::isEmptyOrWhitespace(""));
    EXPECT_TRUE(URLEncode::isEmptyOrWhitespace(" \t "));
    EXPECT_FALSE(URLEncode::isEmptyOrWhitespace(" x "));
    EXPECT_FALSE(URLEncode::isEmptyOrWhitespace("\n")) << "a line break is not a blank";
}

TEST(URLEncode, ValidatorsMatchTheWholeText) {
    // Each case names its validator, so one loop runs all three. A leading or trailing space fails
    // every validator, so each pattern has to match the whole text.
    struct Case {
        bool (*validator)(std::string_view);
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {URLEncode::isTelephone, "telephone", "13812345678", true},
        {URLEncode::isTelephone, "telephone", "15412345678", false},  // 154 is no listed block
        {URLEncode::isTelephone, "telephone", "1381234567", false},
        {URLEncode::isTelephone, "telephone", "138123456789", false},
        {URLEncode::isTelephone, "telephone", "01012345678", true},
        {URLEncode::isTelephone, "telephone", "07551234567", true},  // a 3-digit area code, 7 digits
        {URLEncode::isTelephone, "telephone", "0755123456", false},
        {URLEncode::isTelephone, "telephone", "13412345678", true},
        {URLEncode::isTelephone, "telephone", " 13812345678", false},
        {URLEncode::isEmail, "email", "Ann.Lee+sdk@Example.COM", true},
        {URLEncode::isEmail, "email", "\"two..dots\"@example.com", true},  // only quoted
        {URLEncode::isEmail, "email", "two..dots@example.com", false},
        {URLEncode::isEmail, "email", "ann@[192.168.0.1]", true},
        {URLEncode::isEmail, "email", "ann@example", false},
        {URLEncode::isEmail, "email", "ann@@example.com", false},
        {URLEncode::isEmail, "email", "ann@example.com ", false},
        {URLEncode::isWeakPswd, "password", "abc123", true},
        {URLEncode::isWeakPswd, "password", "abcdefghij1234567890", true},
        {URLEncode::isWeakPswd, "password", "abcdefghij12345678901", false},  // 21
        {URLEncode::isWeakPswd, "password", "ab12", false},
        {URLEncode::isWeakPswd, "password", "abcdefgh", false},
        {URLEncode::isWeakPswd, "password", "12345678", false},
        {URLEncode::isWeakPswd, "password", "\xE5\xAF\x86\xE7\xA0\x81" "a1b2", true},  // 6 characters
    };
    // Emails allow consecutive dots only in a quoted local part, and accept a bracketed IP as the
    // domain; a domain without a dot, a doubled @ or a trailing space fails. Passwords need 6 to
    // 20 characters, counted as characters rather than bytes, with at least one letter and one
    // digit: "abcdefgh", "12345678", "ab12" and the 21-character text all fail.
    for (const auto& c : cases)
        EXPECT_EQ(c.validator(c.text), c.valid) << c.name << ": \"" << c.text << '"';
    EXPECT_FALSE(URLEncode::isWeakPswd(std::string(100000, 'a'))) << "long input is refused, not recursed through";
}

TEST(URLEncode, UrlEncodedStringEscapesGb18030Bytes) {
    EXPECT_EQ(URLEncode::URLEncodedString("\xE4\xB8\xAD"), "%D6%D0");  // U+4E2D in GB 18030
    // Only letters, digits, "-", "." and "_" stay as they are. "~" becomes %7E and a space becomes
    // %20, and hex is uppercase.
    EXPECT_EQ(URLEncode::URLEncodedString("a-b.c_d~e f"), "a-b.c_d%7Ee%20f");
    EXPECT_EQ(URLEncode::URLEncodedString(":/?#[]@!$&'()*+,;=<>%{}|\\^\"`"),
              "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3C%3E%25%7B%7D%7C%5C%5E%22%60");
    EXPECT_EQ(URLEncode::URLEncodedString("\xFF"), std::nullopt) << "bytes that are no text";
}

TEST_F(URLEncodeTest, BundlePathsPointIntoTheSdkBundleWhenItExists) {
    // Before any bundle file exists, an image name comes back unchanged and the bundle path is the
    // test bundle itself. Once VaVAV.bundle holds a file, both point into it.
    EXPECT_EQ(URLEncode::getImagePath("close.png"), "close.png");
    EXPECT_EQ(URLEncode::getBundlePath(), bundlePath());
    writeBundleFile("VaVAV.bundle/close.png", "png");
    EXPECT_EQ(URLEncode::getImagePath("close.png"), "VaVAV.bundle/close.png");
    EXPECT_EQ(URLEncode::getBundlePath(), bundlePath() + "/VaVAV.bundle");
    EXPECT_EQ(URLEncode::getSdkBundle(), URLEncode::getBundlePath());
}

TEST_F(URLEncodeTest, TheDeviceIdStaysUntilItsKeychainItemGoes) {
    // The id follows the version-4 UUID layout in uppercase hex. Asking again returns the same id,
    // because it is kept in the keychain under the key named by the setting.
    std::string first = URLEncode::createUUID();
    EXPECT_TRUE(std::regex_match(first, std::regex("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")));
    EXPECT_EQ(URLEncode::createUUID(), first);
    EXPECT_EQ(sdk::QxKeyChain::load("com.velmo.sdk.test.deviceid"), Value(first)) << "under the setting's key";

    // Deleting the keychain item makes the next call create a new id, which is then kept.
    ASSERT_TRUE(sdk::QxKeyChain::deleteKeyData("com.velmo.sdk.test.deviceid"));
    std::string second = URLEncode::createUUID();
    EXPECT_NE(second, first);
    EXPECT_EQ(URLEncode::createUUID(), second);

    ASSERT_TRUE(sdk::QxKeyChain::save("com.velmo.sdk.test.deviceid", Value("")));
    EXPECT_NE(URLEncode::createUUID(), "") << "an empty stored id counts as none";

    // With the setting removed, every call makes a fresh id. The missing key is logged only once
    // across both calls.
    settings.erase("sdk.deviceIdKeychainKey");
    writeSettings();
    test::LogCapture log;
    EXPECT_NE(URLEncode::createUUID(), URLEncode::createUUID()) << "without the key nothing is kept";
    EXPECT_EQ(log.count("sdk.deviceIdKeychainKey"), 1u) << "said once";
}

TEST(DeveicePlatform, MachineNamesMapTopToBottom) {
    struct Case {
        const char* machine;
        const char* name;
    } cases[] = {
        {"iPhone3,1", "iPhone 4"},   {"iPhone4,1", "iPhone 4S"},     {"iPhone5,2", "iPhone 5"},
        {"iPhone5,4", "iPhone 5C"},  {"iPhone6,2", "iPhone 5S"},     {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},   {"i386", "Simulator"},          {"x86_64", "Simulator"},
        {"iPhone15,2", "iPhone15,2"}, {"aarch64", "aarch64"},        {"iPhone4,2", "iPhone4,2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdk::DeveicePlatform::platformForMachine(c.machine), c.name) << c.machine;
    // platform() reads the machine running the tests, so only a non-empty name can be required.
    EXPECT_FALSE(sdk::DeveicePlatform::platform().empty());
}

}  // namespace
