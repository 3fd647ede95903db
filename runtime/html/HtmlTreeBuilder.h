#pragma once
// Tree construction after the WHATWG HTML standard (the edition with isindex and template), with
// the scripting flag off. It is driven one token at a time: the caller lexes a token, hands it to
// html_handle_token, and may stop between any two steps (after a script end tag, say) and go on
// later, since all its state lives in HtmlParserState. Text is collected into one pending buffer
// and becomes one node when something else is inserted; adjacent text nodes are never merged.

#include "runtime/html/HtmlError.h"
#include "runtime/html/HtmlTokenizer.h"

namespace velmo {

enum HtmlInsertionMode : int32_t {
    HtmlModeInitial = 0,
    HtmlModeBeforeHtml = 1,
    HtmlModeBeforeHead = 2,
    HtmlModeInHead = 3,
    HtmlModeInHeadNoscript = 4,
    HtmlModeAfterHead = 5,
    HtmlModeInBody = 6,
    HtmlModeText = 7,
    HtmlModeInTable = 8,
    HtmlModeInTableText = 9,
    HtmlModeInCaption = 10,
    HtmlModeInColumnGroup = 11,
    HtmlModeInTableBody = 12,
    HtmlModeInRow = 13,
    HtmlModeInCell = 14,
    HtmlModeInSelect = 15,
    HtmlModeInSelectInTable = 16,
    HtmlModeInTemplate = 17,
    HtmlModeAfterBody = 18,
    HtmlModeInFrameset = 19,
    HtmlModeAfterFrameset = 20,
    HtmlModeAfterAfterBody = 21,
    HtmlModeAfterAfterFrameset = 22,
};

constexpr int kHtmlInsertionModeCount = 23;

// Buckets of the open-element counts by name (a power of two).
constexpr uint32_t kHtmlNameBuckets = 256;
// How many open elements an end tag's search for its element looks at, down from the current
// node ("any other end tag" in body and in foreign content), when elements of its name are
// open: beyond it the search counts as not found. Browsers bound the same walk through their
// limit on nesting depth (a few hundred levels); the bound keeps stray end tags under deep
// nesting linear.
constexpr uint32_t kHtmlEndTagSearchLimit = 1024;

struct HtmlTextBuffer {
    HtmlStringBuffer buffer;
    const char* start;  // source of its first character
    HtmlSourcePosition startPosition;
    HtmlNodeType type;  // whitespace, text or CDATA: the last kind added decides
};

struct HtmlInsertionLocation {
    HtmlNode* target;
    ptrdiff_t index;  // -1 appends
};

// Separates the entries of the active formatting list; recognised by identity.
extern const HtmlNode HtmlFormattingMarker;

struct HtmlParserState {
    HtmlInsertionMode insertionMode;
    HtmlInsertionMode originalInsertionMode;
    HtmlVector openElements;        // bottom (html) at 0
    HtmlVector activeFormattingElements;
    HtmlVector templateInsertionModes;
    HtmlNode* headElement;
    HtmlNode* formElement;
    HtmlNode* fragmentContext;
    bool reprocessCurrentToken;
    bool selfClosingFlagAcknowledged;
    bool framesetOk;
    bool ignoreNextLinefeed;
    bool fosterParentInsertions;
    HtmlTextBuffer textNode;
    HtmlToken* currentToken;
    bool closedBodyTag;
    bool closedHtmlTag;
    // How many open elements of each tag lie in the HTML namespace: "none open" answers scope
    // and end-tag searches at once, which keeps long runs of unclosed elements linear.
    uint32_t openHtmlTagCounts[HtmlTagUnknown + 1];
    // Open elements whose tag alone does not tell them apart (HTML elements of unknown tags,
    // and foreign elements), counted per bucket of their ASCII-lower-cased name: an end tag
    // whose bucket holds none has no element of its name open, which is answered without a walk
    // (a bucket above 0 may hold other names: the walk decides).
    uint32_t openUnknownNameCounts[kHtmlNameBuckets];
    uint32_t openForeignNameCounts[kHtmlNameBuckets];
    // Bumped by every change to the open elements or the formatting list; reconstruction has
    // nothing to do while it still equals the value of the last check.
    uint64_t structureVersion;
    uint64_t reconstructCheckedVersion;
};

void html_parser_state_init(HtmlParser* parser);
void html_parser_state_destroy(HtmlParser* parser);
void html_fragment_parser_init(HtmlParser* parser, HtmlTag contextTag, HtmlNamespace contextNamespace);
// html_get_current_node (the top of the open elements, or null) is defined in HtmlParser.h.
bool html_tag_is(const HtmlToken* token, bool isStart, HtmlTag tag);
// One tree-construction step for the current token; false when the step recorded an error.
bool html_handle_token(HtmlParser* parser, HtmlToken* token);
// Records a tree-construction error (type 40) for the token; null when the limit is reached.
HtmlParseError* html_add_parse_error(HtmlParser* parser, const HtmlToken* token);
// Flushes pending text and pops every open element.
void html_finish_parsing(HtmlParser* parser);

}  // namespace velmo
