/*
 * Checks the encoded body from both ends. codingJSON turns a JSON object into base64 text, adds to
 * each character's code the code of the shift-table entry at its position modulo 64, joins the
 * sums with underscores between two wrapper characters, and gzips the result. decodingJSON undoes
 * those steps. innerFor rebuilds an inner text from those rules so bodies can be made by hand, and
 * numbers splits one back into its sums. The fixture supplies the shift-table setting that both
 * directions read, and tests that swap tables call setSetting before coding. The last tests
 * exercise BVMGzipUtility alone: empty and one-byte input, incompressible data, the inflate size
 * limit, zlib headers and trailing bytes.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ProgramRun.h"
#include "sdk/core/SdkTestBundle.h"
#include "platform/foundation/Base64.h"
#include "sdk/core/net/BVMGzipUtility.h"
#include "sdk/core/net/DecodeGzipBase64.h"

using namespace velmo;
using platform::Value;
using sdk::BVMGzipUtility;
using sdk::DecodeGzipBase64;

namespace {

class EncodedBody : public test::SdkTestBundle {};

// A failed inflate is recorded as a test failure and gives "", so later comparisons fail rather
// than dereferencing an empty optional.
std::string inflate(const std::string& body) {
    std::optional<std::string> text = BVMGzipUtility::uncompressZippedData(body);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

std::string gzip(const std::string& text) {
    return BVMGzipUtility::gzipData(text).value_or("");
}

// The numbers of an inner text "x...y".
std::vector<std::string> numbers(const std::string& inner) {
    // Drops the first and last characters and splits the rest on '_'. "x1_2y" gives {"1", "2"},
    // and empty pieces between underscores are kept.
    std::vector<std::string> out;
    std::string piece;
    for (char c : inner.substr(1, inner.size() - 2)) {
        if (c == '_') {
            out.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    out.push_back(piece);
    return out;
}

// A JSON object of exactly n bytes: {"k":"aaa..."}.
Value objectOfJsonBytes(size_t n) {
    // `{"k":"` takes 6 bytes and `"}` takes 2, so n - 8 letters make the JSON exactly n bytes. n
    // must be at least 8.
    return Value(Value::Dictionary{{"k", Value(std::string(n - 8, 'a'))}});
}

// The inner text for arbitrary bytes under the letter table, built from the rules.
std::string innerFor(const std::string& bytes) {
    std::string b64 = platform::base64EncodedString(bytes.data(), bytes.size());
    std::string inner = "x";
    for (size_t i = 0; i < b64.size(); ++i) {
        if (i)
            inner.push_back('_');
        // Position i adds entry i % 64; under the letter table that is 'A' + i % 64 % 26. For
        // example, i = 27 adds 66, "B", and i = 64 wraps back to "A".
        inner += std::to_string(int(b64[i]) + 'A' + int(i % 64 % 26));
    }
    inner.push_back('y');
    return inner;
}

TEST_F(EncodedBody, TheWorkedExample) {
    std::optional<std::string> body = DecodeGzipBase64::codingJSON(Value(Value::Dictionary{}));
    ASSERT_TRUE(body.has_value());
    // "{}" is "e30=" in base64: 101+65, 51+66, 48+67, 61+68.
    EXPECT_EQ(inflate(*body), "x166_117_115_129y");
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(*body), Value(Value::Dictionary{}));
}

TEST_F(EncodedBody, LinesOf64AreBrokenWithCrLfThatAreShiftedAndCounted) {
    // 48 JSON bytes are 16 base64 groups, exactly 64 characters: one full line, so no break is
    // inserted.
    ASSERT_EQ(objectOfJsonBytes(48).toJson().size(), 48u);
    std::vector<std::string> at48 = numbers(inflate(*DecodeGzipBase64::codingJSON(objectOfJsonBytes(48))));
    EXPECT_EQ(at48.size(), 64u);

    // 49 bytes need 17 groups, 68 characters. The 65th character forces a CR LF after the first
    // 64.
    std::vector<std::string> at49 = numbers(inflate(*DecodeGzipBase64::codingJSON(objectOfJsonBytes(49))));
    ASSERT_EQ(at49.size(), 70u) << "64 characters, CR, LF, 4 more";
    // The position count runs through the line end. CR (13) at position 64 adds entry 0, "A" (65),
    // giving 78. LF (10) adds "B" (66), giving 76.
    EXPECT_EQ(at49[64], std::to_string('\r' + 'A')) << "CR at position 64 takes entry 0";
    EXPECT_EQ(at49[65], std::to_string('\n' + 'B')) << "LF at position 65 takes entry 1";
}

// The device build's reader could not read any body over 48 JSON bytes, since its strict base64
// decoding refused the writer's own line ends. This reader passes over CR and LF.
TEST_F(EncodedBody, TheReaderReadsEveryBodyTheWriterMakes) {
    // The sizes sit on each side of the first line break, with 10000 adding many breaks.
    for (size_t n : {size_t(48), size_t(49), size_t(100), size_t(10000)}) {
        Value object = objectOfJsonBytes(n);
        EXPECT_EQ(DecodeGzipBase64::decodingJSON(*DecodeGzipBase64::codingJSON(object)), object) << n << " bytes";
    }
    // 9007199254740993 is 2^53 + 1, which no double holds. Equality after the round trip shows the
    // integer is not carried as a double.
    Value nested(Value::Dictionary{
        {"name", Value("\xE5\xBC\xA0\xE4\xB8\x89 \xF0\x9F\x98\x80")},
        {"list", Value(Value::Array{Value(1), Value(-2.5), Value(true), Value(), Value("a\"b\\c/d")})},
        {"big", Value(int64_t(9007199254740993))},
    });
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(*DecodeGzipBase64::codingJSON(nested)), nested);
}

TEST_F(EncodedBody, TheWrapperCharactersAreDroppedUnread) {
    struct Case {
        std::string inner;
        bool reads;
    } cases[] = {
        {"x166_117_115_129y", true},
        {"A166_117_115_129Z", true},
        {"_166_117_115_129_", true},
        {"\xE4\xB8\xAD" "166_117_115_129\xE4\xB8\xAD", true},
        // A first character beyond U+FFFF is two units; the one left behind blocks the first number.
        {"\xF0\x9F\x98\x80" "166_117_115_129y", false},
        {"x166_117_115_129\xF0\x9F\x98\x80", true},
        {"x +166_117_115_129y", true},        // leading blanks and a sign are read
        {"x166abc_117_115_129y", true},       // a number ends at its first other character
        {"x65702_117_115_129y", true},        // 65702 - 65 keeps its low 16 bits: 101, "e"
        {"xy", false},                        // nothing between the wrapper characters
        {"x", false},                         // shorter than two characters
        {"x166_117_115y", false},             // three characters are no base64 group
        {"x166_117_115_129_y", false},        // an empty last piece reads 0: no base64 character
    };
    for (const Case& c : cases) {
        // Each inner text is gzipped directly. Where it reads at all, it must read as "{}".
        std::optional<Value> v = DecodeGzipBase64::decodingJSON(gzip(c.inner));
        EXPECT_EQ(v.has_value(), c.reads) << c.inner;
        if (v) {
            EXPECT_EQ(*v, Value(Value::Dictionary{})) << c.inner;
        }
    }
}

TEST_F(EncodedBody, ANumberSaturatesTo32BitsBeforeItsLow16BitsAreKept) {
    // With entry 0 = U+FF9A, 2147483647 (the 32-bit maximum) shifts back to "e" (101).
    Value::Array table = *test::letterShiftTable().array();
    // Only position 0 uses entry 0. Its U+FF9A is 65434, and 0x7FFFFFFF - 0xFF9A = 0x7FFF0065,
    // whose low 16 bits are 0x65, "e". From the clamped minimum, 0x80000000 - 0xFF9A leaves 0x66,
    // "f", and the body no longer reads.
    table[0] = Value("\xEF\xBE\x9A");
    setSetting("sdk.shiftTable", Value(table));
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(gzip("x2147483647_117_115_129y")), Value(Value::Dictionary{}));
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(gzip("x99999999999_117_115_129y")), Value(Value::Dictionary{}))
        << "past 32 bits the number stays at the maximum";
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(gzip("x-99999999999_117_115_129y")), std::nullopt)
        << "the minimum shifts back to another character";
}

// Failures in the gzip, UTF-8 and base64 stages are silent. Only a parse of the final JSON bytes
// that yields no object logs the message, once.
TEST_F(EncodedBody, TheReaderAnswersNilForBadBodiesAndLogsOnlyBadJson) {
    struct Case {
        const char* name;
        std::string body;
        bool logged;
    } cases[] = {
        {"not gzip", "hello, not gzip", false},
        {"one byte", "\x1f", false},
        {"cut gzip", gzip("x166_117_115_129y").substr(0, 12), false},
        {"empty body", "", false},
        {"inner text not UTF-8", gzip("x\xff\xfey"), false},
        {"bad base64", gzip("x1_2_3_4y"), false},
        {"JSON bytes not UTF-8", gzip(innerFor("\"\xff\"")), false},
        {"bad JSON", gzip(innerFor("{\"a\":")), true},
        {"JSON that is no object", gzip(innerFor("5")), true},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps the log counts from adding up across rows.
        test::LogCapture log;
        EXPECT_FALSE(DecodeGzipBase64::decodingJSON(c.body).has_value()) << c.name;
        EXPECT_EQ(log.count("JSON\xE5\xBA\x8F\xE5\x88\x97\xE5\x8C\x96\xE5\xA4\xB1\xE8\xB4\xA5----"), c.logged ? 1u : 0u)
            << c.name;
    }
}

TEST_F(EncodedBody, TheWriterRefusesWhatJsonCannotHold) {
    Value::Dictionary withNaN{{"a", Value(std::nan(""))}};
    // A scalar, null, NaN or infinity is refused, and each refusal logs the message once. A
    // top-level array is accepted.
    for (const Value& bad : {Value(5), Value("text"), Value(), Value(withNaN),
                             Value(Value::Array{Value(INFINITY)})}) {
        test::LogCapture log;
        EXPECT_FALSE(DecodeGzipBase64::codingJSON(bad).has_value()) << bad.toJson();
        EXPECT_EQ(log.count("JSON\xE5\xBA\x8F\xE5\x88\x97\xE5\x8C\x96\xE5\xA4\xB1\xE8\xB4\xA5----"), 1u);
    }
    EXPECT_TRUE(DecodeGzipBase64::codingJSON(Value(Value::Array{})).has_value()) << "an array is an object too";
}

// Refused tables include 63 entries, a two-character entry, an entry of two UTF-16 units, a
// non-string entry and a non-array. Each makes both directions fail with a single log line naming
// the setting. The check on a quoted "A" shows no entry of the table reaches the log.
TEST_F(EncodedBody, AShiftTableThatIsNot64OneCharacterStringsIsRefusedAndSaidOnce) {
    Value::Array good = *test::letterShiftTable().array();
    Value::Array short63(good.begin(), good.end() - 1);
    Value::Array twoChars = good;
    twoChars[5] = Value("AB");
    Value::Array beyondBmp = good;
    beyondBmp[9] = Value("\xF0\x9F\x98\x80");  // two UTF-16 units
    Value::Array number = good;
    number[0] = Value(7);
    for (const Value& bad : {Value(short63), Value(twoChars), Value(beyondBmp), Value(number), Value("ABC")}) {
        setSetting("sdk.shiftTable", bad);
        test::LogCapture log;
        EXPECT_FALSE(DecodeGzipBase64::codingJSON(Value(Value::Dictionary{})).has_value());
        EXPECT_FALSE(DecodeGzipBase64::decodingJSON(gzip("x166_117_115_129y")).has_value());
        EXPECT_EQ(log.count("sdk.shiftTable"), 1u) << "once, for " << bad.toJson();
        EXPECT_EQ(log.count("\"A\""), 0u) << "the table itself is never logged";
    }
    // Restoring the good table makes coding work again, so a refusal does not persist once the
    // setting is valid.
    setSetting("sdk.shiftTable", Value(good));
    EXPECT_TRUE(DecodeGzipBase64::codingJSON(Value(Value::Dictionary{})).has_value());
    // One table entry of a character beyond ASCII works like any other.
    Value::Array wide = good;
    // A three-byte UTF-8 character is one UTF-16 unit, so it is accepted as a single entry.
    wide[3] = Value("\xE4\xB8\xAD");
    setSetting("sdk.shiftTable", Value(wide));
    Value object(Value::Dictionary{{"x", Value(1)}});
    EXPECT_EQ(DecodeGzipBase64::decodingJSON(*DecodeGzipBase64::codingJSON(object)), object);
}

TEST_F(EncodedBody, GzipLayerIsOneWellFormedMemberThatZcatReads) {
    std::optional<std::string> body = DecodeGzipBase64::codingJSON(objectOfJsonBytes(200));
    ASSERT_TRUE(body.has_value());
    const std::string inner = inflate(*body);
    const auto* b = reinterpret_cast<const uint8_t*>(body->data());
    // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(body->size(), 18u);
    EXPECT_EQ(b[0], 0x1f);
    EXPECT_EQ(b[1], 0x8b);
    EXPECT_EQ(b[2], 8) << "deflate";
    EXPECT_EQ(b[3], 0) << "no name, comment or extra field";
    const uint8_t* trailer = b + body->size() - 8;
    // The trailer stores the CRC-32 and the inflated size little-endian. The top byte is widened
    // to uint32_t before << 24 so a value of 128 or more is not shifted into int's sign bit.
    uint32_t crc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | uint32_t(trailer[3]) << 24;
    uint32_t size = trailer[4] | trailer[5] << 8 | trailer[6] << 16 | uint32_t(trailer[7]) << 24;
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(inner.data()), uInt(inner.size())));
    EXPECT_EQ(size, inner.size());

    test::TempDir tmp;
    ASSERT_TRUE(platform::writeFileAtomically(tmp / "body.gz", body->data(), body->size()));
    // zcat reads the body as an independent gzip reader and must give the same inner text.
    ASSERT_EQ(test::runProgram({"sh", "-c", "zcat < '" + (tmp / "body.gz") + "' > '" + (tmp / "inner.txt") + "'"}), 0);
    EXPECT_EQ(test::fileContents(tmp / "inner.txt"), inner);
}

TEST(BVMGzipUtility, EmptyInputsAndOneByteBodies) {
    test::LogCapture log;
    // Compressing empty input is refused with the exact log line checked below. Inflating empty
    // input instead gives back an empty string.
    EXPECT_FALSE(BVMGzipUtility::gzipData("").has_value());
    EXPECT_EQ(log.count("+[BVMGzipUtility gzipData:]: Error: Can't compress an empty or nil NSData object"), 1u);
    EXPECT_EQ(BVMGzipUtility::uncompressZippedData(""), std::string()) << "empty data comes back as it is";
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_FALSE(BVMGzipUtility::uncompressZippedData(std::string(1, char(byte))).has_value()) << byte;
    // The 256 failed one-byte inflates added nothing to the log, so only the gzipData line is
    // there.
    EXPECT_EQ(log.lines().size(), 1u) << "decompression logs nothing";
}

// The device build gave its output a fixed floor(1.01 n + 21) bytes and failed when deflate
// needed more, as incompressible input of a few hundred bytes does.
TEST(BVMGzipUtility, IncompressibleInputCompresses) {
    std::mt19937 rng(7);
    int overflowingTheOldBuffer = 0;
    for (size_t n = 1; n <= 400; ++n) {
        std::string random(n, '\0');
        for (char& c : random)
            c = char(rng());
        std::optional<std::string> packed = BVMGzipUtility::gzipData(random);
        ASSERT_TRUE(packed.has_value()) << n;
        EXPECT_EQ(BVMGzipUtility::uncompressZippedData(*packed), random) << n;
        // Counts sizes whose output exceeds floor(1.01 n + 21) bytes. For n = 100 that limit is
        // 122.
        if (packed->size() > size_t(n * 1.01 + 21))
            ++overflowingTheOldBuffer;
    }
    EXPECT_GT(overflowingTheOldBuffer, 0) << "the sizes that broke the fixed buffer are covered";
}

TEST(BVMGzipUtility, ABodyThatWouldInflatePast64MiBIsRefused) {
    // 64 MiB of zeros plus one byte inflates to one byte past 64 MiB, yet compresses to under
    // 100000 bytes. The refusal therefore depends on the inflated size, not the body size.
    std::string zeros(size_t(64) << 20, '\0');
    std::string bomb = *BVMGzipUtility::gzipData(zeros + "!");
    EXPECT_LT(bomb.size(), size_t(100000));
    EXPECT_FALSE(BVMGzipUtility::uncompressZippedData(bomb).has_value());
    zeros.resize(size_t(1) << 20);
    EXPECT_EQ(BVMGzipUtility::uncompressZippedData(*BVMGzipUtility::gzipData(zeros)), zeros)
        << "a large body within the limit inflates whole";
}

TEST(BVMGzipUtility, ZlibDataAndTrailingBytesInflateToo) {
    const std::string text(5000, 'z');
    // compress writes zlib-wrapped data, and compressBound gives a buffer it cannot overflow.
    std::string zlibData(compressBound(uLong(text.size())), '\0');
    uLongf length = uLongf(zlibData.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibData.data()), &length,
                       reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())),
              Z_OK);
    zlibData.resize(length);
    EXPECT_EQ(BVMGzipUtility::uncompressZippedData(zlibData), text) << "a zlib header is recognised";
    std::string member = *BVMGzipUtility::gzipData(text);
    // Bytes after a complete gzip member are ignored.
    EXPECT_EQ(BVMGzipUtility::uncompressZippedData(member + "trailing garbage"), text);
}

TEST_F(EncodedBody, PlainGzipJsonReads) {
    // bvm_decodingJSON reads gzipped JSON text with no base64 or shift layer. Bad JSON logs one
    // line, while data that is not gzip fails silently.
    EXPECT_EQ(DecodeGzipBase64::bvm_decodingJSON(gzip("{\"a\":[1,\"b\"]}")),
              Value(Value::Dictionary{{"a", Value(Value::Array{Value(1), Value("b")})}}));
    test::LogCapture log;
    EXPECT_FALSE(DecodeGzipBase64::bvm_decodingJSON(gzip("[1")).has_value());
    EXPECT_FALSE(DecodeGzipBase64::bvm_decodingJSON("not gzip").has_value());
    EXPECT_EQ(log.lines().size(), 1u) << "only the JSON failure is logged";
    // getArrayFromStr splits into UTF-16 units, so a character beyond U+FFFF becomes its two
    // surrogates. An empty string gives no entries.
    EXPECT_EQ(DecodeGzipBase64::getArrayFromStr(u"a\U0001F600"),
              (std::vector<std::u16string>{u"a", std::u16string(1, char16_t(0xD83D)), std::u16string(1, char16_t(0xDE00))}));
    EXPECT_TRUE(DecodeGzipBase64::getArrayFromStr(u"").empty());
}

}  // namespace
