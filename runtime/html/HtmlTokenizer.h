#pragma once
// The tokenizer of the WHATWG HTML standard in the edition with 68 states and separate
// character-reference states. It is stepped from outside: every html_lex call fills exactly one
// token, so the tree builder can switch the state (RCDATA, RAWTEXT, script data, PLAINTEXT)
// between tokens and scripts can run in between. Text is one token per character.

#include "runtime/html/HtmlInput.h"
#include "runtime/html/HtmlNode.h"

namespace velmo {

enum HtmlTokenType : int32_t {
    HtmlTokenDoctype = 0,
    HtmlTokenStartTag = 1,
    HtmlTokenEndTag = 2,
    HtmlTokenComment = 3,
    HtmlTokenWhitespace = 4,  // tab, line feed, form feed, carriage return, space
    HtmlTokenCharacter = 5,
    HtmlTokenCdata = 6,  // a character of a CDATA section other than U+0000
    HtmlTokenNul = 7,
    HtmlTokenEof = 8,
};

struct HtmlDoctypeFields {
    char* name;  // owned; empty strings when absent
    char* publicIdentifier;
    char* systemIdentifier;
    bool forceQuirks;
    bool hasPublicIdentifier;
    bool hasSystemIdentifier;
};

struct HtmlStartTagFields {
    HtmlTag tag;
    HtmlVector attributes;  // of HtmlAttribute, owned
    bool isSelfClosing;
};

struct HtmlToken {
    HtmlTokenType type;
    HtmlSourcePosition position;
    HtmlStringPiece sourceText;  // without a trailing carriage return
    union {
        HtmlDoctypeFields doctype;
        HtmlStartTagFields startTag;
        HtmlTag endTag;
        char* text;         // comment, owned
        int32_t character;  // the text kinds; -1 for end of file
    } v;
};

enum HtmlLexState : int32_t {
    HtmlLexData = 0,
    HtmlLexCharRefInData = 1,
    HtmlLexRcdata = 2,
    HtmlLexCharRefInRcdata = 3,
    HtmlLexRawtext = 4,
    HtmlLexScriptData = 5,
    HtmlLexPlaintext = 6,
    HtmlLexTagOpen = 7,
    HtmlLexEndTagOpen = 8,
    HtmlLexTagName = 9,
    HtmlLexRcdataLessThan = 10,
    HtmlLexRcdataEndTagOpen = 11,
    HtmlLexRcdataEndTagName = 12,
    HtmlLexRawtextLessThan = 13,
    HtmlLexRawtextEndTagOpen = 14,
    HtmlLexRawtextEndTagName = 15,
    HtmlLexScriptDataLessThan = 16,
    HtmlLexScriptDataEndTagOpen = 17,
    HtmlLexScriptDataEndTagName = 18,
    HtmlLexScriptDataEscapeStart = 19,
    HtmlLexScriptDataEscapeStartDash = 20,
    HtmlLexScriptDataEscaped = 21,
    HtmlLexScriptDataEscapedDash = 22,
    HtmlLexScriptDataEscapedDashDash = 23,
    HtmlLexScriptDataEscapedLessThan = 24,
    HtmlLexScriptDataEscapedEndTagOpen = 25,
    HtmlLexScriptDataEscapedEndTagName = 26,
    HtmlLexScriptDataDoubleEscapeStart = 27,
    HtmlLexScriptDataDoubleEscaped = 28,
    HtmlLexScriptDataDoubleEscapedDash = 29,
    HtmlLexScriptDataDoubleEscapedDashDash = 30,
    HtmlLexScriptDataDoubleEscapedLessThan = 31,
    HtmlLexScriptDataDoubleEscapeEnd = 32,
    HtmlLexBeforeAttributeName = 33,
    HtmlLexAttributeName = 34,
    HtmlLexAfterAttributeName = 35,
    HtmlLexBeforeAttributeValue = 36,
    HtmlLexAttributeValueDoubleQuoted = 37,
    HtmlLexAttributeValueSingleQuoted = 38,
    HtmlLexAttributeValueUnquoted = 39,
    HtmlLexCharRefInAttributeValue = 40,
    HtmlLexAfterAttributeValueQuoted = 41,
    HtmlLexSelfClosingStartTag = 42,
    HtmlLexBogusComment = 43,
    HtmlLexMarkupDeclarationOpen = 44,
    HtmlLexCommentStart = 45,
    HtmlLexCommentStartDash = 46,
    HtmlLexComment = 47,
    HtmlLexCommentEndDash = 48,
    HtmlLexCommentEnd = 49,
    HtmlLexCommentEndBang = 50,
    HtmlLexDoctype = 51,
    HtmlLexBeforeDoctypeName = 52,
    HtmlLexDoctypeName = 53,
    HtmlLexAfterDoctypeName = 54,
    HtmlLexAfterDoctypePublicKeyword = 55,
    HtmlLexBeforeDoctypePublicId = 56,
    HtmlLexDoctypePublicIdDoubleQuoted = 57,
    HtmlLexDoctypePublicIdSingleQuoted = 58,
    HtmlLexAfterDoctypePublicId = 59,
    HtmlLexBetweenDoctypePublicSystemId = 60,
    HtmlLexAfterDoctypeSystemKeyword = 61,
    HtmlLexBeforeDoctypeSystemId = 62,
    HtmlLexDoctypeSystemIdDoubleQuoted = 63,
    HtmlLexDoctypeSystemIdSingleQuoted = 64,
    HtmlLexAfterDoctypeSystemId = 65,
    HtmlLexBogusDoctype = 66,
    HtmlLexCdataSection = 67,
};

constexpr int kHtmlLexStateCount = 68;

// The state group stored in tokenizer error records.
enum HtmlTokenizerErrorState : int32_t {
    HtmlErrorStateData = 0,
    HtmlErrorStateCharRef = 1,
    HtmlErrorStateRcdata = 2,
    HtmlErrorStateRawtext = 3,
    HtmlErrorStatePlaintext = 4,
    HtmlErrorStateScript = 5,
    HtmlErrorStateTag = 6,
    HtmlErrorStateSelfClosingTag = 7,
    HtmlErrorStateAttrName = 8,
    HtmlErrorStateAttrValue = 9,
    HtmlErrorStateUnused10 = 10,
    HtmlErrorStateComment = 11,
    HtmlErrorStateDoctype = 12,
    HtmlErrorStateCdata = 13,
};

struct HtmlTagState {
    HtmlStringBuffer buffer;  // the tag name, then each attribute name and value in turn
    const char* bufferStart;
    HtmlTag tag;
    HtmlSourcePosition bufferStartPosition;
    HtmlVector attributes;
    bool dropNextValue;
    HtmlLexState returnState;  // after a character reference in an attribute value
    HtmlTag lastStartTag;      // 151 before any
    bool isStartTag;
    bool isSelfClosing;
};

struct HtmlTokenizerState {
    HtmlLexState state;
    bool reconsume;
    bool isCurrentNodeForeign;
    bool isInCdata;
    int32_t bufferedCharacter;  // second code point of a reference; -1 for none
    HtmlStringBuffer temporaryBuffer;
    const char* temporaryBufferEmit;  // next byte to re-emit as text; null when not re-emitting
    HtmlStringBuffer scriptBuffer;
    const char* tokenStart;
    HtmlSourcePosition tokenStartPosition;
    HtmlTagState tag;
    HtmlDoctypeFields doctype;
    HtmlInputIterator input;
    // Attribute-name lookup for tags with many attributes (null until needed): keeps the
    // duplicate check linear in the number of attributes.
    uint32_t* attributeIndex;
    uint32_t attributeIndexCapacity;
};

void html_tokenizer_state_init(HtmlParser* parser, const char* text, size_t length);
void html_tokenizer_state_destroy(HtmlParser* parser);
void html_tokenizer_set_is_current_node_foreign(HtmlParser* parser, bool foreign);
// Fills token with the next token; false when the step that made it reported a parse error.
bool html_lex(HtmlParser* parser, HtmlToken* token);
// Frees the token's owned payload (DOCTYPE strings, start-tag attributes, comment text).
void html_token_destroy(HtmlParser* parser, HtmlToken* token);

}  // namespace velmo
