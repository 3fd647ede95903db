#pragma once
// Parse errors are records, never raised: a type, where it happened (the current input character
// for decoding and tokenizer errors, the "&" of a character reference, the attribute name of a
// duplicate, the token for tree-construction errors) and a detail that depends on the type.

#include "runtime/html/HtmlRecords.h"
#include "runtime/html/HtmlTag.h"

namespace velmo {

enum HtmlErrorType : int32_t {
    HtmlErrorUtf8Invalid = 0,                   // bad UTF-8 or a code point the input must not hold
    HtmlErrorUtf8Truncated = 1,                 // input ends inside a UTF-8 sequence
    HtmlErrorUtf8Null = 2,                      // U+0000 where the state does not allow it
    HtmlErrorNumericCharRefNoDigits = 3,
    HtmlErrorNumericCharRefWithoutSemicolon = 4,
    HtmlErrorNumericCharRefInvalid = 5,
    HtmlErrorNamedCharRefWithoutSemicolon = 6,
    HtmlErrorNamedCharRefInvalid = 7,
    HtmlErrorTagStartsWithQuestion = 8,
    HtmlErrorTagEof = 9,
    HtmlErrorTagInvalid = 10,
    HtmlErrorCloseTagEmpty = 11,
    HtmlErrorCloseTagEof = 12,
    HtmlErrorCloseTagInvalid = 13,
    HtmlErrorScriptEof = 14,
    HtmlErrorAttrNameEof = 15,
    HtmlErrorAttrNameInvalid = 16,
    HtmlErrorAttrDoubleQuoteEof = 17,
    HtmlErrorAttrSingleQuoteEof = 18,
    HtmlErrorAttrUnquotedEof = 19,
    HtmlErrorAttrUnquotedRightBracket = 20,
    HtmlErrorAttrUnquotedInvalid = 21,
    HtmlErrorAttrAfterEof = 22,
    HtmlErrorAttrAfterInvalid = 23,
    HtmlErrorDuplicateAttr = 24,
    HtmlErrorSolidusEof = 25,
    HtmlErrorSolidusInvalid = 26,
    HtmlErrorDashesOrDoctype = 27,
    HtmlErrorCommentEof = 28,
    HtmlErrorCommentInvalid = 29,
    HtmlErrorCommentBangAfterDoubleDash = 30,
    HtmlErrorCommentDashAfterDoubleDash = 31,
    HtmlErrorUnused32 = 32,
    HtmlErrorCommentEndBangEof = 33,
    HtmlErrorDoctypeEof = 34,
    HtmlErrorDoctypeInvalid = 35,
    HtmlErrorDoctypeSpace = 36,
    HtmlErrorDoctypeRightBracket = 37,
    HtmlErrorDoctypeSpaceOrRightBracket = 38,
    HtmlErrorDoctypeEnd = 39,
    HtmlErrorParser = 40,
    HtmlErrorUnacknowledgedSelfClosingTag = 41,
};

// Types 2 and 8..39 except 24.
struct HtmlTokenizerErrorDetail {
    int32_t codePoint;  // -1 at end of input
    int32_t state;      // HtmlTokenizerErrorState group
};

// Type 24.
struct HtmlDuplicateAttributeDetail {
    char* name;  // owned
    uint32_t firstIndex;
    uint32_t newIndex;
};

// Types 40 and 41.
struct HtmlTreeErrorDetail {
    int32_t inputType;   // HtmlTokenType
    HtmlTag inputTag;    // start or end tag's tag, else 150
    int32_t insertionMode;
    // Tags of the open elements, bottom to top; at most kHtmlErrorTagStackLimit (the top ones).
    HtmlVector tagStack;
};

// An error keeps at most this many of the open elements' tags (the topmost), so that deep
// malformed pages cost memory linear in their size, not in size times depth.
constexpr uint32_t kHtmlErrorTagStackLimit = 64;

struct HtmlParseError {
    HtmlErrorType type;
    HtmlSourcePosition position;
    const char* inputPointer;  // into the parsed text; not owned
    union {
        uint64_t bytes;         // types 0, 1: consumed bytes, first byte most significant
        uint64_t codePoint;     // types 3, 4, 5
        HtmlStringPiece text;   // type 6: matched name; type 7: the letters and digits run
        HtmlTokenizerErrorDetail tokenizer;
        HtmlDuplicateAttributeDetail duplicateAttribute;
        HtmlTreeErrorDetail parser;
    } v;
};

// A new record appended to the output's errors, or null once maxErrors records are held (the
// caller then records nothing and carries on). The caller fills every field.
HtmlParseError* html_add_error(HtmlParser* parser);
void html_error_destroy(HtmlParser* parser, HtmlParseError* error);

}  // namespace velmo
