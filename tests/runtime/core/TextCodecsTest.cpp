/*
 * Checks the velmo text codecs: Base64 into strings and fixed buffers, UTF-8, UTF-16 and WTF-8
 * conversion, character counting and repair, charset conversion, truncation that keeps composed
 * characters whole, compact JSON output and version packing. Most tests run a table of cases
 * through one function and compare each result with the expected text. The helpers toUtf16, toUtf8
 * and fromWtf8 turn the pointer-returning conversions into std::u16string or std::string, and the
 * two that get a buffer also check its terminating zero and free it. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/TextCodecs.h"

namespace {

// Builds a UTF-16 string from raw code units, so a case can hold lone surrogates or an embedded
// zero, which a u"" literal passed to std::u16string cannot carry.
std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

// A count of -1 reads up to the NUL. n receives the number of units written. The buffer must hold
// a zero unit just past n and come from new[], since it is freed here with delete[].
std::u16string toUtf16(const std::string& text, int64_t count = -1) {
    size_t n = 0;
    uint16_t* u = velmo::utf8ToUtf16(text.c_str(), count, &n);
    std::u16string out(reinterpret_cast<const char16_t*>(u), n);
    EXPECT_EQ(u[n], 0) << "terminated";
    delete[] u;
    return out;
}

// Passes c_str() so that a count of -1 finds the terminating zero unit.
std::string toUtf8(const std::u16string& text, int64_t count) {
    return velmo::utf16ToUtf8String(reinterpret_cast<const uint16_t*>(text.c_str()), count);
}

// Each three input bytes become four characters, and a final one or two bytes become two or three
// characters padded with "=". For 0xFB 0xFF 0xBF the bits split into 6-bit groups as 111110 111111
// 111110 111111, which are indices 62, 63, 62, 63, giving "+/+/".
TEST(Base64, EncodeAndDecodeRfc4648Vectors) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(velmo::base64Encode(c.bytes, strlen(c.bytes)), c.text);
        EXPECT_EQ(velmo::base64Decode(c.text, strlen(c.text)), c.bytes);
    }
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(velmo::base64Encode(high, 3), "+/+/");
}

// Bytes outside the alphabet, "=" included, are skipped wherever they appear. Only alphabet
// characters count toward output: three leftover characters give 18 bits and so two bytes, two
// give one byte, and one gives nothing because 6 bits cannot fill a byte. The embedded-NUL case
// shows that the length argument decides where input ends, not a terminator.
TEST(Base64, DecodingSkipsEverythingOutsideTheAlphabet) {
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"YW Jj", "abc"},            // a blank
        {"YW\nJj\r\n", "abc"},       // line breaks
        {"Y=W=J=j", "abc"},          // "=" anywhere
        {"YWJ", "ab"},               // three characters give two bytes
        {"YW", "a"},                 // two give one
        {"Y", ""},                   // one gives none
        {"*&^%", ""},
        {std::string("YW\0Jj", 5), "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::base64Decode(c.text.data(), c.text.size()), c.bytes) << c.text;
}

// base64EncodeTo needs room for the text and its NUL. "foobar" encodes to 8 characters, so a
// 9-byte buffer returns 8 and an 8-byte buffer returns -1. Decoding needs only the exact byte
// count: 8 characters give 6 bytes, and "Zm9vYg" gives 3 + 1 = 4 bytes.
TEST(Base64, BuffersThatAreTooSmallGiveMinusOne) {
    char text[9];
    EXPECT_EQ(velmo::base64EncodeTo("foobar", 6, text, 9), 8);
    EXPECT_STREQ(text, "Zm9vYmFy");
    EXPECT_EQ(velmo::base64EncodeTo("foobar", 6, text, 8), -1) << "no room for the NUL";
    uint8_t bytes[6];
    EXPECT_EQ(velmo::base64DecodeTo("Zm9vYmFy", 8, bytes, 6), 6);
    EXPECT_EQ(velmo::base64DecodeTo("Zm9vYmFy", 8, bytes, 5), -1);
    EXPECT_EQ(velmo::base64DecodeTo("Zm9vYg", 6, bytes, 4), 4);
    EXPECT_EQ(velmo::base64DecodeTo("Zm9vYg", 6, bytes, 3), -1);
}

// The table is indexed by lead byte. Continuation bytes 0x80–0xBF and the bytes 0xFE and 0xFF
// count as one, so a decoder steps past them singly. 0xF8–0xFD keep the old five- and six-byte
// lengths.
TEST(Utf8, SequenceLengthTable) {
    struct Range {
        int first, last, length;
    } ranges[] = {{0x00, 0xBF, 1}, {0xC0, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4},
                  {0xF8, 0xFB, 5}, {0xFC, 0xFD, 6}, {0xFE, 0xFF, 1}};
    for (const Range& r : ranges)
        for (int b = r.first; b <= r.last; ++b)
            EXPECT_EQ(velmo::kUtf8SequenceLength[b], r.length) << std::hex << b;
}

// utf8ToUtf16 drops code points above U+10FFFF, encoded surrogates, and sequences cut short by the
// NUL or the count, but decodes overlong forms. A lone byte of length 1 keeps its low seven bits:
// 0x80 gives 0x00, 0xBF gives 0x3F and 0xFE gives 0x7E. In the counted NUL case the lead 0xE4 is
// dropped because the NUL follows it, the NUL is kept, and the stray 0xAD becomes 0x2D, '-'.
TEST(Utf8, ToUtf16) {
    struct Case {
        std::string utf8;
        int64_t count;
        std::u16string expected;
    } cases[] = {
        {"A\xC3\xA9\xE4\xB8\xAD", -1, u"A\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", -1, units({0xD83D, 0xDE00})},          // four bytes: a surrogate pair
        {"\xF4\x8F\xBF\xBF", -1, units({0xDBFF, 0xDFFF})},          // U+10FFFF, the last one
        {"a\xF4\x90\x80\x80z", -1, u"az"},                          // above U+10FFFF: dropped
        {"a\xED\xA0\x80z", -1, u"az"},                              // an encoded U+D800: dropped
        {"a\xED\xBF\xBFz", -1, u"az"},                              // an encoded U+DFFF: dropped
        {"a\xE4\xB8", -1, u"a"},                                    // cut short by the NUL
        {"a\xE4\xB8\xAD", 3, u"a"},                                 // cut short by the count
        {std::string("a\xE4\0\xADz", 5), 5, units({'a', 0, '-', 'z'})},  // NUL inside, counted
        {"\x80\xBF", -1, units({0x00, 0x3F})},                      // stray continuation bytes
        {"\xFE\xFF", -1, units({0x7E, 0x7F})},
        {"\xC0\xAF", -1, u"/"},                                     // overlong forms are not refused
        {"\xF8\x88\x80\x80\x80", -1, u""},                          // five bytes: beyond U+10FFFF
        {"", -1, u""},
        {"abc", 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf16(c.utf8, c.count), c.expected) << "utf8 of " << c.utf8.size() << " bytes";
    // n starts at 99 so the test can see that null input resets it to 0.
    size_t n = 99;
    EXPECT_EQ(velmo::utf8ToUtf16(nullptr, -1, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

// A high surrogate directly followed by a low one becomes one four-byte sequence, and any other
// surrogate is dropped. 0x7F is the last unit written as one byte; 0x80 becomes C2 80.
TEST(Utf16, ToUtf8JoinsPairsAndDropsLoneSurrogates) {
    struct Case {
        std::u16string text;
        int64_t count;
        std::string expected;
    } cases[] = {
        {u"A\u00E9\u4E2D", -1, "A\xC3\xA9\xE4\xB8\xAD"},
        {units({0xD83D, 0xDE00}), -1, "\xF0\x9F\x98\x80"},
        {units({'a', 0xD83D, 'b'}), -1, "ab"},           // high without low
        {units({'a', 0xDE00, 'b'}), -1, "ab"},           // low alone
        {units({'a', 0xD83D}), -1, "a"},                 // high at the end
        {units({'a', 0xD83D, 0xDE00}), 2, "a"},          // the count cuts the pair
        {units({'a', 0, 'b'}), 3, std::string("a\0b", 3)},
        {units({'a', 0, 'b'}), -1, "a"},
        {u"", -1, ""},
        {units({'a', 0x7F}), -1, "a\x7F"},                // the last ASCII unit
        {units({'a', 0x80}), -1, "a\xC2\x80"},            // the first that is not
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(c.text, c.count), c.expected);

    // Into a string that held another text: nothing of it stays.
    std::string into = "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";
    // into is reused across all cases, so any leftover tail from a longer earlier result would
    // fail the comparison. The size_t overload has no -1 form, so count falls back to the length
    // up to the first zero unit.
    for (const Case& c : cases) {
        size_t count = c.count >= 0 ? size_t(c.count) : std::char_traits<char16_t>::length(c.text.c_str());
        velmo::utf16ToUtf8Into(reinterpret_cast<const uint16_t*>(c.text.data()), count, into);
        EXPECT_EQ(into, c.expected);
    }

    // length starts at 99 so the test sees it overwritten. The pair takes 4 bytes and 'x' takes 1,
    // for 5. The buffer is released with delete[].
    size_t length = 99;
    const uint16_t pair[] = {0xD83D, 0xDE00, 'x', 0};
    char* text = velmo::utf16ToUtf8(pair, -1, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(text, "\xF0\x9F\x98\x80x");
    delete[] text;
    // Null input with a nonzero count must still return null and reset length to 0.
    EXPECT_EQ(velmo::utf16ToUtf8(nullptr, 3, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

// Passes an explicit length, so embedded zero bytes are converted rather than ending the input.
std::u16string fromWtf8(const std::string& text) {
    size_t n = 0;
    uint16_t* u = velmo::wtf8ToUtf16(text.data(), text.size(), &n);
    std::u16string out(reinterpret_cast<const char16_t*>(u), n);
    EXPECT_EQ(u[n], 0) << "terminated";
    delete[] u;
    return out;
}

// WTF-8 writes a lone surrogate in the three-byte form that UTF-8 forbids; for example 0xD800
// gives ED A0 80, whose bits 1101 100000 000000 are 0xD800. A high surrogate followed by a low one
// still becomes one four-byte sequence. In the case D83D D83D DE00, the first high meets another
// high and stays lone, and the second pairs with the low.
TEST(Wtf8, KeepsEveryUnitBothWaysAndIsUtf8WithoutLoneSurrogates) {
    struct Case {
        std::u16string text;
        std::string wtf8;
    } cases[] = {
        {units({'a', 0xD800, 'x'}), "a\xED\xA0\x80x"},                // a lone high surrogate
        {units({0xDFFF}), "\xED\xBF\xBF"},                             // a lone low one
        {units({0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD"},        // a pair the wrong way round
        {units({0xD83D, 0xD83D, 0xDE00}), "\xED\xA0\xBD\xF0\x9F\x98\x80"},  // a high one before a pair
        {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},                 // a pair: plain UTF-8
        {units({'a', 0, 'b'}), std::string("a\0b", 3)},
        {u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {u"plain", "plain"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velmo::utf16ToWtf8String(reinterpret_cast<const uint16_t*>(c.text.data()), c.text.size()), c.wtf8);
        EXPECT_EQ(fromWtf8(c.wtf8), c.text) << c.wtf8.size() << " bytes";
    }
    // The general conversions still drop what UTF-8 cannot carry.
    EXPECT_EQ(toUtf16("a\xED\xA0\x80x"), u"ax");
}

// Only a well-formed three-byte surrogate sequence is read differently from utf8ToUtf16. Every
// other byte sequence must decode to the same units with the same byte count. utf8AsDecoded
// re-encodes what the decoder reads, so decoding its output gives the same units as decoding the
// original.
TEST(Wtf8, ReadsAnythingButASurrogatesOwnSequenceAsUtf8Does) {
    const std::string texts[] = {
        "\xF0\x8D\xA0\x80",        // a surrogate in an overlong four-byte form
        "\xED\x20\x80z",            // the surrogate's bits with a continuation that is not one
        "\xED\xA0",                  // cut by the end
        "\xE1\xED\xA0\x80",         // the bytes of one inside another sequence
        "\x80\xBF\xC0\xAF\xFE",
        "a\xF4\x90\x80\x80z",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(fromWtf8(text), toUtf16(text, int64_t(text.size()))) << text.size() << " bytes";
        // What the decoder reads, as well-formed UTF-8 that reads the same.
        std::string decoded = velmo::utf8AsDecoded(text);
        EXPECT_EQ(toUtf16(decoded, int64_t(decoded.size())), toUtf16(text, int64_t(text.size())));
    }
    EXPECT_EQ(velmo::utf8AsDecoded(std::string("\xE4\xB8\xAD\0\xF0\x9F\x98\x80", 8)),
              std::string("\xE4\xB8\xAD\0\xF0\x9F\x98\x80", 8)) << "well-formed text as it is";
}

// Only characters whose whole sequence fits before the count, or before the NUL when the count is
// -1, are counted. With an explicit count the NUL is itself a character, so "a\0b" with count 3
// gives 3.
TEST(Utf8, CharCount) {
    struct Case {
        std::string text;
        int64_t count;
        size_t expected;
    } cases[] = {
        {"abc", -1, 3},
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", -1, 4},
        {"a\xC3\xA9", 2, 1},       // a two-byte character cut by the count is not counted
        {"a\xC3\xA9", 3, 2},
        {"a\xE4\xB8", -1, 1},      // ... nor one cut by the NUL
        {std::string("a\0b", 3), -1, 1},
        {std::string("a\0b", 3), 3, 3},
        {"", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::utf8CharCount(c.text.c_str(), c.count), c.expected) << c.text;
}

// Each bad byte becomes its own U+FFFD (EF BF BD). The overlong E0 80 80 and the surrogate ED A0
// 80 therefore each give three replacements, and the byte after a bare lead byte, such as '(', is
// kept.
TEST(Utf8, ToValidUtf8ReplacesEachBadByteAndKeepsTheRest) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"plain ascii: text", "plain ascii: text"},
        {"a\xC3\xA9" "b\xF0\x9F\x98\x80" "c", "a\xC3\xA9" "b\xF0\x9F\x98\x80" "c"},
        {"ab\xFF" "cd", "ab" + r + "cd"},             // a bad byte between ASCII runs
        {"\xC3", r},                                  // cut at the end
        {"x\xC3(", "x" + r + "("},                     // lead byte without its continuation
        {"\xE0\x80\x80z", r + r + r + "z"},            // overlong
        {"\xED\xA0\x80", r + r + r},                  // surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::toValidUtf8(c.text), c.expected) << c.text;
}

// utf8EncodeChar writes up to six bytes, covering values up to 0x7FFFFFFF, and returns the length.
// Given a null buffer it returns the length only.
TEST(Utf8, DecodeAndEncodeOneCharacter) {
    struct Case {
        uint32_t codePoint;
        const char* bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0x4E2D, "\xE4\xB8\xAD"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        char out[8] = {};
        int length = velmo::utf8EncodeChar(c.codePoint, out);
        EXPECT_EQ(std::string(out, size_t(length)), c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(velmo::utf8EncodeChar(c.codePoint, nullptr), length);
        EXPECT_EQ(velmo::utf8DecodeChar(c.bytes), c.codePoint);
    }
    EXPECT_EQ(velmo::utf8DecodeChar("\x80"), 0u);
    EXPECT_EQ(velmo::utf8DecodeChar("\xFE"), 0x7Eu);
    // Bits of E4 and B8: (0x4 << 6) | 0x38 = 0x138.
    EXPECT_EQ(velmo::utf8DecodeChar("\xE4\xB8"), 0x138u) << "stops at the NUL with the bits it has";
}

// On success convertCharset returns UTF-8 from a buffer freed with free(), with a NUL after length
// bytes. On failure it returns null and sets length to 0. Names are accepted in either case, with
// surrounding blanks and listed aliases allowed. Input ending inside a character, undecodable
// bytes, unknown or empty names, names with iconv suffixes, and names with path characters all
// fail.
TEST(Charset, ConvertsThroughIconvAndRefusesWhatItCannot) {
    struct Case {
        const char* charset;
        std::string bytes;
        const char* expected;  // null: the conversion must fail
    } cases[] = {
        {"GBK", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},                   // 你好
        {"gb2312", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"GB18030", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"Shift_JIS", "\x82\xB1\x82\xF1", "\xE3\x81\x93\xE3\x82\x93"},             // こん
        {"x-sjis", "\x82\xB1\x82\xF1", "\xE3\x81\x93\xE3\x82\x93"},
        {"EUC-JP", "\xA4\xB3\xA4\xF3", "\xE3\x81\x93\xE3\x82\x93"},
        {"Big5", "\xA7\x41", "\xE4\xBD\xA0"},
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {" iso-8859-1 ", "\xFF", "\xC3\xBF"},
        {"windows-1252", "\x80", "\xE2\x82\xAC"},
        {"UTF-16LE", std::string("A\0\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80"},
        {"utf-8", "ok\xC3\xA9", "ok\xC3\xA9"},
        {"ISO-2022-JP", "\x1B$B$3$s\x1B(B", "\xE3\x81\x93\xE3\x82\x93"},
        {"ISO-8859-1", "", ""},
        // Failures.
        {"utf-8", "bad\xC3", nullptr},              // ends inside a character
        {"utf-8", "bad\xFFx", nullptr},             // not decodable
        {"Shift_JIS", "\x82", nullptr},
        {"no-such-charset", "abc", nullptr},
        {"", "abc", nullptr},
        {"UTF-8//IGNORE", "bad\xFFx", nullptr},     // iconv suffixes are not names
        {"../../etc/passwd", "abc", nullptr},
    };
    for (const Case& c : cases) {
        // Starts at 99 so failing cases show that length is reset to 0.
        size_t length = 99;
        char* out = velmo::convertCharset(c.bytes.data(), c.bytes.size(), &length, c.charset);
        SCOPED_TRACE(c.charset);
        if (!c.expected) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(length, 0u);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out, length), c.expected);
        EXPECT_EQ(out[length], '\0');
        free(out);
    }
    size_t length = 0;
    // A null input or a null charset name returns null.
    EXPECT_EQ(velmo::convertCharset(nullptr, 3, &length, "GBK"), nullptr);
    EXPECT_EQ(velmo::convertCharset("abc", 3, &length, nullptr), nullptr);
}

// 5000 two-byte characters give 10000 input bytes and 15000 output bytes. The output outgrows the
// input size, so the conversion must enlarge its buffer while converting.
TEST(Charset, LongTextsGrowTheOutput) {
    std::string gbk;
    for (int i = 0; i < 5000; ++i)
        gbk += "\xC4\xE3";  // 2 bytes in, 3 bytes out
    size_t length = 0;
    char* out = velmo::convertCharset(gbk.data(), gbk.size(), &length, "GBK");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(length, 15000u);
    free(out);
}

// truncateComposed keeps at most n UTF-16 units, cut back to the last boundary between visible
// characters. Surrogate pairs, combining marks, joined emoji, flag pairs, skin-tone modifiers and
// CR LF stay whole. "x" plus the 8-unit family needs n = 9 to keep the family; at n = 4 only "x"
// remains. The thumbs-up with its modifier is 4 units, so n = 3 leaves nothing.
TEST(TruncateComposed, NeverSplitsWhatReadsAsOneCharacter) {
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
    const std::u16string flag = u"\U0001F1E8\U0001F1F3";                           // 4 units
    struct Case {
        std::u16string text;
        size_t n;
        std::u16string expected;
    } cases[] = {
        {u"abcdef", 3, u"abc"},
        {u"abc", 3, u"abc"},
        {u"abc", 10, u"abc"},
        {u"abc", 0, u""},
        {u"a\U0001F600b", 2, u"a"},             // inside a surrogate pair
        {u"a\U0001F600b", 3, u"a\U0001F600"},
        {u"ae\u0301x", 2, u"a"},                // e + combining acute accent
        {u"ae\u0301x", 3, u"ae\u0301"},
        {u"x" + family + u"y", 4, u"x"},        // inside a joined emoji sequence
        {u"x" + family + u"y", 9, u"x" + family},
        {flag + flag, 6, flag},                 // between the halves of the second flag
        {u"\U0001F44D\U0001F3FD!", 3, u""},     // emoji and its skin-tone modifier
        {u"a\r\nb", 2, u"a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::truncateComposed(c.text, c.n), c.expected) << "n=" << c.n;
}

TEST(Json, WritesCompactText) {
    rapidjson::Document doc;
    doc.Parse(R"({ "a" : [1, 2.5, true, null], "s" : "x \"y\" \u00e9", "o": {} })");
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(velmo::jsonToString(doc), "{\"a\":[1,2.5,true,null],\"s\":\"x \\\"y\\\" \xC3\xA9\",\"o\":{}}");
    rapidjson::Document number;
    number.SetDouble(0.1);
    EXPECT_EQ(velmo::jsonToString(number), "0.1");
}

// The first field fills the top byte, the second the next byte, and the third the low bits, so
// "17.2.1" gives 0x11020001. A field above 255 is clamped: 999 becomes 255. Parsing stops at a
// non-numeric or empty field, so "x.1" gives 0, "1..2" keeps only 1, and the suffix "-fc-v1607" is
// ignored.
TEST(SystemVersion, PacksDecimalFields) {
    struct Case {
        const char* text;
        uint32_t packed;
    } cases[] = {
        {"17.2.1", 17u << 24 | 2u << 16 | 1u}, {"12", 12u << 24},    {"22.04", 22u << 24 | 4u << 16},
        {"6.18.44-fc-v1607", 6u << 24 | 18u << 16 | 44u},             {"", 0},
        {"x.1", 0},                            {"1..2", 1u << 24},   {"999.1", 255u << 24 | 1u << 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::packVersion(c.text), c.packed) << c.text;
    EXPECT_EQ(velmo::packVersion(nullptr), 0u);
    // The value depends on the running machine, so the test checks only that it is nonzero and the
    // same on each call.
    EXPECT_NE(velmo::systemVersion(), 0u) << "this machine names its release";
    EXPECT_EQ(velmo::systemVersion(), velmo::systemVersion());
}

}  // namespace
