// Input decoding (strict UTF-8 with positions) and character references.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// One snapshot of the iterator, taken before each advance: the code point it sits on (-1 at the
// end), how many bytes that character spans, and where it starts.
struct DecodedChar {
    int32_t codePoint;
    int32_t width;
    HtmlSourcePosition position;
};

// Reads the whole text through the iterator; the errors stay in the output.
class Decoder {
public:
    // The iterator state is recorded first and advanced after, so chars always ends with exactly
    // one entry whose code point is -1. Decoding errors are read back from parser.output, which is
    // set up before the input.
    explicit Decoder(std::string text, int32_t tabStop = 8) : bytes(std::move(text)) {
        options.tabStop = tabStop;
        // parser keeps a pointer to the options member, so a Decoder must stay where it was built
        // and must not be copied or moved.
        parser.options = &options;
        html_output_init(&parser);
        // bytes is a member that is never changed afterwards, so the pointer handed to the
        // iterator stays valid for the Decoder's lifetime.
        html_input_init(&parser, bytes.data(), bytes.size(), &input);
        for (;;) {
            chars.push_back({input.currentCodePoint, input.width, input.position});
            if (input.currentCodePoint == -1)
                break;
            html_input_next(&input);
        }
    }
    // Frees the output through the counting options; unlike ParsedHtml, no leak check runs here.
    ~Decoder() { html_destroy_output(&options, parser.output); }

    // Returns nullptr past the last recorded error instead of reading out of range.
    const HtmlParseError* error(uint32_t i) const {
        return i < parser.output->errors.length ? static_cast<const HtmlParseError*>(parser.output->errors.data[i])
                                                 : nullptr;
    }
    uint32_t errorCount() const { return parser.output->errors.length; }

    std::vector<DecodedChar> chars;

private:
    std::string bytes;
    // Declaration order matters here: counter comes before options, which takes its address as
    // userData, and options comes before parser, which points at it.
    CountingAllocator counter;
    HtmlParserOptions options = counter.options();
    HtmlParser parser{};
    HtmlInputIterator input{};
};

// Every bad sequence becomes U+FFFD, and widths give the bytes each replacement consumed. A lead
// byte cut by ASCII, overlong, surrogate or out-of-range form is replaced one byte at a time,
// while a truncated tail, a C1 control or a noncharacter is replaced as one unit. The first error
// packs the offending bytes in order; for example "\xE2\x82" gives 0xE282.
TEST(HtmlInput, BadSequencesReadAsReplacementWithTheirBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int32_t> codePoints;  // before the end
        std::vector<int32_t> widths;
        HtmlErrorType error;
        uint64_t errorBytes;
    };
    const Case cases[] = {
        {"cut by an ASCII byte", "\xC3\x28", {0xFFFD, '('}, {1, 1}, HtmlErrorUtf8Invalid, 0xC3},
        {"lone continuation byte", "\x80", {0xFFFD}, {1}, HtmlErrorUtf8Invalid, 0x80},
        {"ends inside a sequence", "\xE2\x82", {0xFFFD}, {2}, HtmlErrorUtf8Truncated, 0xE282},
        {"overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}, {1, 1}, HtmlErrorUtf8Invalid, 0xC0},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1}, HtmlErrorUtf8Invalid, 0xED},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1, 1},
         HtmlErrorUtf8Invalid, 0xF4},
        {"cut after three bytes", "\xF0\x9F\x98" "a", {0xFFFD, 'a'}, {3, 1}, HtmlErrorUtf8Invalid, 0xF09F98},
        {"control character", "\x01", {0xFFFD}, {1}, HtmlErrorUtf8Invalid, 0x01},
        {"C1 control", "\xC2\x85", {0xFFFD}, {2}, HtmlErrorUtf8Invalid, 0xC285},
        {"noncharacter", "\xEF\xBF\xBE", {0xFFFD}, {3}, HtmlErrorUtf8Invalid, 0xEFBFBE},
    };
    for (const Case& c : cases) {
        Decoder decoder(c.bytes);
        // The +1 is the closing -1 entry that the Decoder always records.
        ASSERT_EQ(decoder.chars.size(), c.codePoints.size() + 1) << c.name;
        for (size_t i = 0; i < c.codePoints.size(); ++i) {
            EXPECT_EQ(decoder.chars[i].codePoint, c.codePoints[i]) << c.name << " at " << i;
            EXPECT_EQ(decoder.chars[i].width, c.widths[i]) << c.name << " at " << i;
        }
        EXPECT_EQ(decoder.chars.back().codePoint, -1) << c.name;
        // Only the first error is checked; cases that produce several replacements may report more
        // than one.
        ASSERT_GE(decoder.errorCount(), 1u) << c.name;
        EXPECT_EQ(decoder.error(0)->type, c.error) << c.name;
        EXPECT_EQ(decoder.error(0)->v.bytes, c.errorBytes) << c.name;
        // Each bad sequence starts the input, so its error sits at byte offset 0.
        EXPECT_EQ(decoder.error(0)->position.offset, 0u) << c.name;
    }
}

TEST(HtmlInput, ValidTextDecodesWithoutErrors) {
    using namespace std::string_literals;
    // The s suffix keeps the trailing NUL: built from a plain C string, the std::string would stop
    // before it. Form feed and NUL are expected to decode without errors.
    Decoder decoder("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\x0C\x00"s);
    std::vector<int32_t> expected{'a', 0xE9, 0x4E2D, 0x1F600, 0x0C, 0, -1};
    ASSERT_EQ(decoder.chars.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(decoder.chars[i].codePoint, expected[i]);
    // The emoji starts after 1+2+3 bytes, at offset 6. Its column is 4 because columns count code
    // points from 1: a is 1, the next character 2, the one after 3.
    EXPECT_EQ(decoder.chars[3].position.offset, 6u);
    EXPECT_EQ(decoder.chars[3].position.column, 4u);
    EXPECT_EQ(decoder.errorCount(), 0u);
}

TEST(HtmlInput, LineBreaksReadAsOneLineFeedWithOffsetsCountingTheCarriageReturn) {
    Decoder decoder("a\r\nb\rc");
    ASSERT_EQ(decoder.chars.size(), 6u);  // a LF b LF c end
    EXPECT_EQ(decoder.chars[1].codePoint, '\n');
    EXPECT_EQ(decoder.chars[1].position.offset, 2u);  // the LF byte
    EXPECT_EQ(decoder.chars[2].codePoint, 'b');
    EXPECT_EQ(decoder.chars[2].position.line, 2u);
    EXPECT_EQ(decoder.chars[2].position.column, 1u);
    EXPECT_EQ(decoder.chars[2].position.offset, 3u);
    EXPECT_EQ(decoder.chars[3].codePoint, '\n');  // a lone CR
    EXPECT_EQ(decoder.chars[4].position.line, 3u);
    EXPECT_EQ(decoder.chars[4].position.offset, 5u);
}

TEST(HtmlInput, TabsAdvanceToTheNextTabStop) {
    // A tab at column 1 puts the next character at column 8.
    Decoder eight("\tx");
    EXPECT_EQ(eight.chars[1].position.column, 8u);
    // Here the tab sits at column 9 and puts x at column 16.
    Decoder ninth("12345678\tx");
    EXPECT_EQ(ninth.chars[8].position.column, 9u);
    EXPECT_EQ(ninth.chars[9].position.column, 16u);
    // With a tab stop of 0, the character after the tab reports column 0.
    Decoder zero("\tx", 0);
    EXPECT_EQ(zero.chars[1].position.column, 0u);
}

// ---- Character references, seen through the data state ---------------------------------------

struct LexedText {
    std::vector<int32_t> codePoints;
    std::vector<HtmlErrorType> errors;
    // The html_lex return value for each character token, in the same order as codePoints.
    std::vector<bool> results;  // html_lex per character token
};

// Runs the tokenizer alone (ManualParser without a tree builder) until EOF. Every non-EOF token is
// read as a character token, its code point and html_lex result are stored, and the token is
// destroyed. The errors are collected once lexing ends.
LexedText lexText(const std::string& text) {
    ManualParser parser(text);
    LexedText out;
    for (HtmlToken token{};;) {
        bool ok = html_lex(parser.get(), &token);
        if (token.type == HtmlTokenEof)
            break;
        out.codePoints.push_back(token.v.character);
        out.results.push_back(ok);
        html_token_destroy(parser.get(), &token);
    }
    for (const HtmlParseError& error : parser.errors())
        out.errors.push_back(error.type);
    return out;
}

// A minimal UTF-8 decoder for the test's own well-formed expectation strings; it does no
// validation at all.
std::vector<int32_t> codePointsOf(const std::string& utf8) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides the length. Continuation bytes would count as 2, so only
        // valid UTF-8 may be passed in.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask 0x7F >> n keeps the lead byte's payload bits. For C2 AC, n is 2 and the mask is
        // 0x1F, giving 0x02; then (0x02 << 6) | 0x2C gives 0xAC.
        int32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(HtmlCharRef, ReferencesInTextResolveOrStayAsWritten) {
    struct Case {
        const char* input;
        const char* text;  // UTF-8 of the resulting character tokens
        std::vector<HtmlErrorType> errors;
    };
    // &#x80; maps to U+20AC while &#x81; passes through. Zero, values past U+10FFFF, overlong
    // digit runs and surrogates give U+FFFD. A missing semicolon adds its own error ahead of the
    // invalid one. &notit; matches the semicolon-less name "not" and leaves "it;". An unknown name
    // with no semicolon reports nothing.
    const Case cases[] = {
        {"&#0;", "\uFFFD", {HtmlErrorNumericCharRefInvalid}},
        {"&#x80;", "\u20AC", {HtmlErrorNumericCharRefInvalid}},
        {"&#128", "\u20AC", {HtmlErrorNumericCharRefWithoutSemicolon, HtmlErrorNumericCharRefInvalid}},
        {"&#x110000;", "\uFFFD", {HtmlErrorNumericCharRefInvalid}},
        {"&#12345678901234567890;", "\uFFFD", {HtmlErrorNumericCharRefInvalid}},
        {"&#xD800;", "\uFFFD", {HtmlErrorNumericCharRefInvalid}},
        {"&#1;", "\x01", {HtmlErrorNumericCharRefInvalid}},
        {"&#x81;", "\xC2\x81", {HtmlErrorNumericCharRefInvalid}},
        {"&#65;&#x42;", "AB", {}},
        {"&#;", "&#;", {HtmlErrorNumericCharRefNoDigits}},
        {"&#x;", "&#x;", {HtmlErrorNumericCharRefNoDigits}},
        {"&amp;", "&", {}},
        {"&amp", "&", {HtmlErrorNamedCharRefWithoutSemicolon}},
        {"&notit;", "\u00ACit;", {HtmlErrorNamedCharRefWithoutSemicolon}},
        {"&notin;", "\u2209", {}},
        {"&nosuchname;", "&nosuchname;", {HtmlErrorNamedCharRefInvalid}},
        {"&nosuchname", "&nosuchname", {}},
        {"& x", "& x", {}},
        {"&", "&", {}},
        {"&NotEqualTilde;", "\u2242\u0338", {}},
    };
    for (const Case& c : cases) {
        LexedText lexed = lexText(c.input);
        // Code points are compared, not bytes, so the two code points of &NotEqualTilde; are each
        // checked.
        EXPECT_EQ(lexed.codePoints, codePointsOf(c.text)) << c.input;
        EXPECT_EQ(lexed.errors, c.errors) << c.input;
    }
}

TEST(HtmlCharRef, TwoCodePointReferenceGivesTwoTokens) {
    // A reference to two code points gives two separate character tokens, and the text after it
    // gives a third.
    LexedText lexed = lexText("&NotEqualTilde;x");
    ASSERT_EQ(lexed.codePoints.size(), 3u);
    EXPECT_EQ(lexed.codePoints[0], 0x2242);
    EXPECT_EQ(lexed.codePoints[1], 0x0338);
    EXPECT_EQ(lexed.codePoints[2], 'x');
    LexedText bad = lexText("&#128;");
    EXPECT_EQ(bad.results, std::vector<bool>{false});  // the step reported its error
}

// html_match_named_reference returns how many characters of the name it matched and fills in one
// or two code points; second is -1 when there is only one. For "ampxyz" it matches the 3-character
// name without a semicolon. An unknown name returns 0, with both outputs ending as -1.
TEST(HtmlCharRef, NamedReferenceTableHasTheWholeList) {
    struct Case {
        const char* text;
        size_t length;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {
        {"AElig", 5, 0xC6, -1},
        {"AElig;", 6, 0xC6, -1},
        {"CounterClockwiseContourIntegral;", 32, 0x2233, -1},
        {"zwnj;", 5, 0x200C, -1},
        {"ampxyz", 3, '&', -1},
        {"bne;", 4, '=', 0x20E5},
        {"xyz;", 0, -1, -1},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so a case that expects -1 passes whether the call writes -1 or
        // leaves them untouched.
        int32_t first = -1, second = -1;
        EXPECT_EQ(html_match_named_reference(c.text, std::strlen(c.text), &first, &second), c.length) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

// In attribute values, a semicolon-less legacy name followed by '=' or an alphanumeric stays as
// written, with no error. At the end of a value, quoted or unquoted, it is decoded and reports one
// error.
TEST(HtmlCharRef, AttributeValuesKeepLegacyNamesBeforeEqualsOrAlphanumerics) {
    struct Case {
        const char* input;
        const char* value;
        size_t errors;
    };
    const Case cases[] = {
        {"<a href=\"?x&amp=1\">", "?x&amp=1", 0},
        {"<a href=\"?x&ampy\">", "?x&ampy", 0},
        {"<a href=\"?x&amp;y\">", "?x&y", 0},
        {"<a href=\"?x&amp\">", "?x&", 1},
        {"<a href=?x&amp>", "?x&", 1},
        {"<a href='&lt;&#x3E;'>", "<>", 0},
        {"<a href=\"&\">", "&", 0},
    };
    for (const Case& c : cases) {
        ParsedHtml parsed(c.input);
        HtmlNode* a = parsed.find(HtmlTagA);
        ASSERT_NE(a, nullptr) << c.input;
        HtmlAttribute* href = html_get_attribute(&a->v.element.attributes, "href");
        ASSERT_NE(href, nullptr) << c.input;
        EXPECT_STREQ(href->value, c.value) << c.input;
        // Both named-reference error kinds are counted together against the expected total.
        size_t referenceErrors = parsed.errorsOfType(HtmlErrorNamedCharRefWithoutSemicolon).size() +
                                 parsed.errorsOfType(HtmlErrorNamedCharRefInvalid).size();
        EXPECT_EQ(referenceErrors, c.errors) << c.input;
    }
}

}  // namespace
}  // namespace velmo::test
