// The tokenizer: one token per call, tags and attributes with their sources and positions,
// comments, DOCTYPEs, CDATA and the re-emission of text that looked like a tag.

#include <gtest/gtest.h>

#include <vector>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// One start-tag attribute copied into owned strings so it outlives html_token_destroy. Name and
// value are the decoded forms, the two sources are raw spans of the input, and the four positions
// bound those spans.
struct LexedAttribute {
    std::string name;
    std::string value;
    std::string nameSource;
    std::string valueSource;
    HtmlSourcePosition nameStart, nameEnd, valueStart, valueEnd;
};

// A flattened copy of one HtmlToken plus what html_lex returned. Only the fields of its type are
// filled, so character stays -1 for tags, comments and DOCTYPEs, and tag stays HtmlTagNone for
// everything but tags.
struct LexedToken {
    HtmlTokenType type;
    bool result;
    std::string source;
    HtmlSourcePosition position;
    int32_t character = -1;
    HtmlTag tag = HtmlTagNone;
    bool selfClosing = false;
    std::vector<LexedAttribute> attributes;
    std::string text;  // comment
    std::string doctypeName, publicId, systemId;
    bool forceQuirks = false, hasPublicId = false, hasSystemId = false;
};

// A piece with no data gives an empty string, which is how a token without source text, such as
// the second code point of a reference, compares equal to "".
std::string pieceText(HtmlStringPiece piece) {
    return piece.data ? std::string(piece.data, piece.length) : std::string();
}

// Everything one lex run produced: its tokens up to and including the end-of-file token, and the
// errors the parser recorded.
struct Lexed {
    std::vector<LexedToken> tokens;
    std::vector<HtmlParseError> errors;  // copies; pointers inside are not followed

    bool hasError(HtmlErrorType type) const {
        for (const HtmlParseError& error : errors) {
            if (error.type == type)
                return true;
        }
        return false;
    }
};

// Lexes text alone, with no tree builder, starting in state. The RCDATA and script-data states
// compare an end tag against lastStartTag, so it must be set before the first call.
Lexed lex(const std::string& text, HtmlLexState state = HtmlLexData, bool foreign = false,
          HtmlTag lastStartTag = HtmlTagNone) {
    ManualParser parser(text);
    parser.tokenizer()->state = state;
    parser.tokenizer()->tag.lastStartTag = lastStartTag;
    Lexed out;
    for (HtmlToken token{};;) {
        // Set before every call because the tokenizer asks whether the current node is foreign.
        // When it is true, "<![CDATA[" opens a CDATA section; when false, it becomes a bogus
        // comment (see CdataOnlyInForeignContent).
        html_tokenizer_set_is_current_node_foreign(parser.get(), foreign);
        LexedToken lexed{};
        // The return value is kept as is for tests to compare. For example, the lone "<" of "< x"
        // yields false, while the "<" of "</" at end of input yields true.
        lexed.result = html_lex(parser.get(), &token);
        lexed.type = token.type;
        lexed.source = pieceText(token.sourceText);
        lexed.position = token.position;
        switch (token.type) {
        case HtmlTokenStartTag:
            lexed.tag = token.v.startTag.tag;
            lexed.selfClosing = token.v.startTag.isSelfClosing;
            for (uint32_t i = 0; i < token.v.startTag.attributes.length; ++i) {
                // Attribute entries are held untyped in the vector and cast back. Name and value
                // are copied into std::string here, before the token is destroyed.
                auto* a = static_cast<HtmlAttribute*>(token.v.startTag.attributes.data[i]);
                lexed.attributes.push_back({a->name, a->value, pieceText(a->nameSource), pieceText(a->valueSource),
                                            a->nameStart, a->nameEnd, a->valueStart, a->valueEnd});
            }
            break;
        case HtmlTokenEndTag:
            lexed.tag = token.v.endTag;
            break;
        case HtmlTokenComment:
            lexed.text = token.v.text;
            break;
        case HtmlTokenDoctype:
            lexed.doctypeName = token.v.doctype.name;
            lexed.publicId = token.v.doctype.publicIdentifier;
            lexed.systemId = token.v.doctype.systemIdentifier;
            lexed.forceQuirks = token.v.doctype.forceQuirks;
            lexed.hasPublicId = token.v.doctype.hasPublicIdentifier;
            lexed.hasSystemId = token.v.doctype.hasSystemIdentifier;
            break;
        default:
            lexed.character = token.v.character;
            break;
        }
        // Each token is destroyed once everything needed from it has been copied into lexed, so
        // nothing it owns is left for ManualParser's leak check.
        html_token_destroy(parser.get(), &token);
        out.tokens.push_back(lexed);
        // The end-of-file token is pushed before leaving, so every token count in these tests
        // includes it: "a</>b" gives three.
        if (token.type == HtmlTokenEof)
            break;
    }
    // Copied while the parser still exists; its state is freed when parser goes out of scope.
    out.errors = parser.errors();
    return out;
}

// The character tokens' code points as a string of ASCII (for the cases that are ASCII).
std::string charactersOf(const Lexed& lexed) {
    std::string out;
    for (const LexedToken& token : lexed.tokens) {
        // Whitespace tokens count as characters too, while Nul and CDATA tokens are left out. The
        // cast keeps only the low byte, so only ASCII input compares correctly.
        if (token.type == HtmlTokenCharacter || token.type == HtmlTokenWhitespace)
            out += static_cast<char>(token.character);
    }
    return out;
}

// A "<" followed by a space opens no tag. It comes back as a character whose source is just "<",
// the space follows as a separate whitespace token, and HtmlErrorTagInvalid is recorded.
TEST(HtmlTokenizer, LessThanBeforeSpaceIsText) {
    Lexed lexed = lex("< x");
    ASSERT_GE(lexed.tokens.size(), 3u);
    EXPECT_EQ(lexed.tokens[0].type, HtmlTokenCharacter);
    EXPECT_EQ(lexed.tokens[0].character, '<');
    EXPECT_FALSE(lexed.tokens[0].result);
    EXPECT_EQ(lexed.tokens[0].source, "<");
    EXPECT_EQ(lexed.tokens[1].type, HtmlTokenWhitespace);
    EXPECT_TRUE(lexed.hasError(HtmlErrorTagInvalid));
}

// "</>" yields no token at all, so the a and b around it are adjacent character tokens, and
// HtmlErrorCloseTagEmpty is recorded.
TEST(HtmlTokenizer, EndTagWithoutNameMakesNoToken) {
    Lexed lexed = lex("a</>b");
    EXPECT_EQ(charactersOf(lexed), "ab");
    EXPECT_EQ(lexed.tokens.size(), 3u);  // a, b, end of file
    EXPECT_TRUE(lexed.hasError(HtmlErrorCloseTagEmpty));
}

// At end of input, the two characters come back as text and HtmlErrorCloseTagEof is recorded.
TEST(HtmlTokenizer, EndOfInputAfterLessThanSlashKeepsTheText) {
    Lexed lexed = lex("</");
    EXPECT_EQ(charactersOf(lexed), "</");
    EXPECT_TRUE(lexed.tokens[0].result);  // recorded, but not reported
    EXPECT_TRUE(lexed.hasError(HtmlErrorCloseTagEof));
}

// With lastStartTag title, "</div>" is not the appropriate end tag and comes back as six
// one-character tokens, 1 through 6. "</TITLE>" matches case-insensitively and starts at offset 7,
// after x and those six characters.
TEST(HtmlTokenizer, RcdataEndsOnlyAtTheAppropriateEndTag) {
    Lexed lexed = lex("x</div></TITLE>", HtmlLexRcdata, false, HtmlTagTitle);
    EXPECT_EQ(charactersOf(lexed), "x</div>");
    for (size_t i = 1; i <= 6; ++i)
        EXPECT_EQ(lexed.tokens[i].source.size(), 1u) << "token " << i;
    const LexedToken& end = lexed.tokens[7];
    EXPECT_EQ(end.type, HtmlTokenEndTag);
    EXPECT_EQ(end.tag, HtmlTagTitle);
    EXPECT_EQ(end.source, "</TITLE>");
    EXPECT_EQ(end.position.offset, 7u);
}

// In script data after <script>, text inside a "<!--" escape comes back as characters. That holds
// for a nested "<script>...</script>" and for a name that only begins with "script". Only a plain
// "</script>" ends the data.
TEST(HtmlTokenizer, ScriptDataEscapesKeepTheirText) {
    struct Case {
        const char* input;
        const char* text;
    };
    const Case cases[] = {
        {"a<!--b</x>c-->d", "a<!--b</x>c-->d"},
        {"<!--<script>x</script>y-->", "<!--<script>x</script>y-->"},
        {"<!--<scripts>", "<!--<scripts>"},
    };
    for (const Case& c : cases) {
        Lexed lexed = lex(c.input, HtmlLexScriptData, false, HtmlTagScript);
        EXPECT_EQ(charactersOf(lexed), c.text) << c.input;
    }
    Lexed ended = lex("a</script>b", HtmlLexScriptData, false, HtmlTagScript);
    EXPECT_EQ(ended.tokens[1].type, HtmlTokenEndTag);
}

// "A" is lower-cased into a duplicate of "a", so it is dropped, the first value "1" stays, and c
// moves up to index 2. The error names 0 as the first index and 2 as the duplicate's index in
// source order. Its offset is 9, since "<p a=1 b " fills offsets 0 to 8.
TEST(HtmlTokenizer, DuplicateAttributeKeepsTheFirstValue) {
    Lexed lexed = lex("<p a=1 b A=2 c=3>");
    const LexedToken& p = lexed.tokens[0];
    ASSERT_EQ(p.attributes.size(), 3u);
    EXPECT_EQ(p.attributes[0].value, "1");
    EXPECT_EQ(p.attributes[1].name, "b");
    EXPECT_EQ(p.attributes[2].value, "3");
    ASSERT_TRUE(lexed.hasError(HtmlErrorDuplicateAttr));
    for (const HtmlParseError& error : lexed.errors) {
        if (error.type == HtmlErrorDuplicateAttr) {
            EXPECT_EQ(error.v.duplicateAttribute.firstIndex, 0u);
            EXPECT_EQ(error.v.duplicateAttribute.newIndex, 2u);
            EXPECT_EQ(error.position.offset, 9u);  // the second "A"
        }
    }
}

// The tag has 200 distinct names a0 to a199, then a7 and a199 again, then a new a200. The two
// repeats are dropped with one error each and their first values kept, leaving 201 attributes with
// a200 = "z" last.
TEST(HtmlTokenizer, ManyAttributesFindTheirDuplicates) {
    std::string tag = "<div";
    for (int i = 0; i < 200; ++i)
        tag += " a" + std::to_string(i) + "=" + std::to_string(i);
    tag += " a7=x a199=y a200=z>";
    Lexed lexed = lex(tag);
    const LexedToken& div = lexed.tokens[0];
    ASSERT_EQ(div.attributes.size(), 201u);
    EXPECT_EQ(div.attributes[7].value, "7");
    EXPECT_EQ(div.attributes[199].value, "199");
    EXPECT_EQ(div.attributes[200].value, "z");
    int duplicates = 0;
    for (const HtmlParseError& error : lexed.errors)
        duplicates += error.type == HtmlErrorDuplicateAttr;
    EXPECT_EQ(duplicates, 2);
}

// Offsets are zero-based and columns one-based: x at offset 3 has column 4, and nameEnd column 5
// is one past it. A quoted value's span includes its quotes, running from the opening quote at 7
// to one past the closing quote, at 10.
TEST(HtmlTokenizer, AttributeSourcesAndPositions) {
    Lexed lexed = lex("<a x y='1' z=2>");
    const std::vector<LexedAttribute>& attributes = lexed.tokens[0].attributes;
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].value, "");
    EXPECT_EQ(attributes[0].valueSource, "x");  // no value: the name's source
    // An attribute without a value leaves valueStart at offset 0.
    EXPECT_EQ(attributes[0].valueStart.offset, 0u);
    EXPECT_EQ(attributes[0].nameStart.column, 4u);
    EXPECT_EQ(attributes[0].nameEnd.column, 5u);
    EXPECT_EQ(attributes[1].nameSource, "y");
    EXPECT_EQ(attributes[1].valueSource, "'1'");
    EXPECT_EQ(attributes[1].valueStart.offset, 7u);
    EXPECT_EQ(attributes[1].valueEnd.offset, 10u);
    EXPECT_EQ(attributes[2].valueSource, "2");
    EXPECT_EQ(lexed.tokens[0].source, "<a x y='1' z=2>");
}

TEST(HtmlTokenizer, NullBeforeAttributeNameBecomesReplacement) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL; building the std::string from a plain char pointer
    // would end it before the NUL. The NUL becomes U+FFFD, whose UTF-8 bytes are asserted below.
    Lexed lexed = lex("<a \0b=1>"s);
    ASSERT_EQ(lexed.tokens[0].attributes.size(), 1u);
    EXPECT_EQ(lexed.tokens[0].attributes[0].name, "\xEF\xBF\xBD" "b");
    EXPECT_TRUE(lexed.hasError(HtmlErrorUtf8Null));
}

// An end tag's attributes and its trailing slash are discarded without recording any error.
TEST(HtmlTokenizer, EndTagDropsItsAttributesAndSlash) {
    Lexed lexed = lex("</p class=x/>");
    EXPECT_EQ(lexed.tokens[0].type, HtmlTokenEndTag);
    EXPECT_EQ(lexed.tokens[0].tag, HtmlTagP);
    EXPECT_TRUE(lexed.errors.empty());
}

// End of input anywhere inside a start tag discards the whole tag. Only the end-of-file token
// remains, with exactly one error each time.
TEST(HtmlTokenizer, EndOfInputInsideATagDropsIt) {
    for (const char* input : {"<div", "<div class", "<div class=", "<div class='x", "<div class=x", "<div/"}) {
        Lexed lexed = lex(input);
        ASSERT_EQ(lexed.tokens.size(), 1u) << input;
        EXPECT_EQ(lexed.tokens[0].type, HtmlTokenEof) << input;
        EXPECT_EQ(lexed.errors.size(), 1u) << input;
    }
}

TEST(HtmlTokenizer, DoctypeForms) {
    struct Case {
        const char* input;
        const char* name;
        bool hasPublic;
        bool hasSystem;
        bool forceQuirks;
        HtmlErrorType error;  // HtmlErrorParser stands for "none"
    };
    // An unquoted or misplaced identifier sets forceQuirks. An identifier cut off by end of input
    // still counts as present (hasSystem true) but forces quirks.
    const Case cases[] = {
        {"<!DOCTYPE html>", "html", false, false, false, HtmlErrorParser},
        {"<!DOCTYPEhtml>", "html", false, false, false, HtmlErrorDoctypeSpace},
        {"<!doctype HTML PUBLIC \"p\" 's'>", "html", true, true, false, HtmlErrorParser},
        {"<!DOCTYPE html PUBLIC x \"p\">", "html", false, false, true, HtmlErrorDoctypeInvalid},
        {"<!DOCTYPE html SYSTEM 'abc", "html", false, true, true, HtmlErrorDoctypeEof},
        {"<!DOCTYPE>", "", false, false, true, HtmlErrorDoctypeRightBracket},
        {"<!DOCTYPE html junk>", "html", false, false, true, HtmlErrorDoctypeSpaceOrRightBracket},
    };
    for (const Case& c : cases) {
        Lexed lexed = lex(c.input);
        ASSERT_EQ(lexed.tokens.size(), 2u) << c.input;  // one DOCTYPE, then end of file
        const LexedToken& doctype = lexed.tokens[0];
        ASSERT_EQ(doctype.type, HtmlTokenDoctype) << c.input;
        EXPECT_EQ(doctype.doctypeName, c.name) << c.input;
        EXPECT_EQ(doctype.hasPublicId, c.hasPublic) << c.input;
        EXPECT_EQ(doctype.hasSystemId, c.hasSystem) << c.input;
        EXPECT_EQ(doctype.forceQuirks, c.forceQuirks) << c.input;
        if (c.error == HtmlErrorParser)
            EXPECT_TRUE(lexed.errors.empty()) << c.input;
        else
            EXPECT_TRUE(lexed.hasError(c.error)) << c.input;
    }
    // The identifiers come back without their quotes.
    Lexed ids = lex("<!DOCTYPE html PUBLIC \"-//W3C//DTD\" \"x.dtd\">");
    EXPECT_EQ(ids.tokens[0].publicId, "-//W3C//DTD");
    EXPECT_EQ(ids.tokens[0].systemId, "x.dtd");
}

TEST(HtmlTokenizer, Comments) {
    struct Case {
        const char* input;
        const char* text;
        HtmlErrorType error;  // HtmlErrorParser: none
    };
    // CR LF inside a comment becomes LF, and "<!-->" is an empty comment. "<?", "</" followed by a
    // non-letter, and "<!" followed by neither dashes nor DOCTYPE each become a bogus comment
    // whose text runs up to the ">".
    const Case cases[] = {
        {"<!--x-->", "x", HtmlErrorParser},
        {"<!--a\r\nb-->", "a\nb", HtmlErrorParser},
        {"<!--x--", "x", HtmlErrorCommentEof},
        {"<!-->", "", HtmlErrorCommentInvalid},
        {"<!--a--!>", "a", HtmlErrorCommentBangAfterDoubleDash},
        {"<!--a---->", "a--", HtmlErrorCommentDashAfterDoubleDash},
        {"<?php x ?>", "?php x ?", HtmlErrorTagStartsWithQuestion},
        {"</ x>", " x", HtmlErrorCloseTagInvalid},
        {"<!x>", "x", HtmlErrorDashesOrDoctype},
    };
    for (const Case& c : cases) {
        Lexed lexed = lex(c.input);
        ASSERT_EQ(lexed.tokens[0].type, HtmlTokenComment) << c.input;
        EXPECT_EQ(lexed.tokens[0].text, c.text) << c.input;
        if (c.error == HtmlErrorParser)
            EXPECT_TRUE(lexed.errors.empty()) << c.input;
        else
            EXPECT_TRUE(lexed.hasError(c.error)) << c.input;
    }
}

TEST(HtmlTokenizer, CdataOnlyInForeignContent) {
    using namespace std::string_literals;
    // In foreign content, the NUL splits the CDATA section into a CDATA token, a Nul token and
    // another CDATA token, with no error. "]]>" ends the section without producing a token.
    Lexed foreign = lex("<![CDATA[a\0b]]>c"s, HtmlLexData, true);
    ASSERT_EQ(foreign.tokens.size(), 5u);
    const HtmlTokenType types[] = {HtmlTokenCdata, HtmlTokenNul, HtmlTokenCdata, HtmlTokenCharacter, HtmlTokenEof};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(foreign.tokens[i].type, types[i]) << i;
    EXPECT_EQ(foreign.tokens[3].source, "c");  // "]]>" belongs to no token
    EXPECT_TRUE(foreign.errors.empty());
    // Outside foreign content the same syntax is a bogus comment keeping "[CDATA[x]]".
    Lexed html = lex("<![CDATA[x]]>");
    ASSERT_EQ(html.tokens[0].type, HtmlTokenComment);
    EXPECT_EQ(html.tokens[0].text, "[CDATA[x]]");
    EXPECT_TRUE(html.hasError(HtmlErrorDashesOrDoctype));
}

// A reference that expands to two code points gives two character tokens. The first carries the
// whole reference as its source and the second an empty one, so the sources still add up to the
// input.
TEST(HtmlTokenizer, ReferenceForTwoCodePointsTakesTwoCalls) {
    Lexed lexed = lex("&NotEqualTilde;");
    ASSERT_EQ(lexed.tokens.size(), 3u);
    EXPECT_EQ(lexed.tokens[0].character, 0x2242);
    EXPECT_EQ(lexed.tokens[0].source, "&NotEqualTilde;");
    EXPECT_EQ(lexed.tokens[1].character, 0x0338);
    EXPECT_EQ(lexed.tokens[1].source, "");
}

TEST(HtmlTokenizer, TokensCarryTheirPositions) {
    Lexed lexed = lex("a\n<b>\r\n<!--c-->");
    ASSERT_GE(lexed.tokens.size(), 5u);
    EXPECT_EQ(lexed.tokens[2].type, HtmlTokenStartTag);
    EXPECT_EQ(lexed.tokens[2].position.line, 2u);
    EXPECT_EQ(lexed.tokens[2].position.column, 1u);
    EXPECT_EQ(lexed.tokens[2].source, "<b>");  // the CR before the LF is not part of it
    EXPECT_EQ(lexed.tokens[3].type, HtmlTokenWhitespace);
    EXPECT_EQ(lexed.tokens[4].type, HtmlTokenComment);
    EXPECT_EQ(lexed.tokens[4].position.line, 3u);
    EXPECT_EQ(lexed.tokens[4].position.offset, 7u);
}

}  // namespace
}  // namespace velmo::test
