#pragma once
// The runtime's HTML5 parser: tokenization and tree construction after the WHATWG HTML standard,
// in the edition that still has the isindex element and separate character-reference states.
//
// Stages. HtmlInput decodes strict UTF-8 with positions and resolves character references;
// HtmlTokenizer turns the text into tokens, one per html_lex call; the tree builder
// (HtmlTreeBuilder, the insertion modes in HtmlMode*.cpp) consumes them one per
// html_handle_token call. The caller owns the loop, so it can stop after any token (the
// document parser runs a script after its end tag) and resume later; html_parse_step is that
// loop's body and html_parse the whole loop for callers that have nothing to run in between.
//
// What it keeps. The output is a tree of HtmlNode records that doubles as the page's DOM; every
// node carries its source text and positions, and malformed input is recorded as HtmlParseError
// records, never raised. All memory goes through the options' two hooks.
//
// Where it differs from the standard (kept on purpose): the input is always UTF-8, and code
// points the input must not contain read as U+FFFD; template children are ordinary children
// (no content fragment); adjacent text nodes are not merged; SVG element names are not
// case-adjusted; applet, marquee and object end tags search table scope; a formatting end tag
// with no formatting element open is ignored; the DOCTYPE is a field of the document, not a node.
//
// Bad input. Any byte sequence parses, and the shapes that make other parsers slow or huge stay
// linear: open elements are counted per tag, so a scope search or end tag for a tag with none
// open is answered at once; the elements left open at the end make one error, not one each; an
// error keeps at most the top kHtmlErrorTagStackLimit open tags; duplicate attributes are found
// through an index on tags with many attributes; trees are freed without recursion.

#include "runtime/html/HtmlError.h"
#include "runtime/html/HtmlNode.h"
#include "runtime/html/HtmlRecords.h"
#include "runtime/html/HtmlTag.h"
#include "runtime/html/HtmlTokenizer.h"
#include "runtime/html/HtmlTreeBuilder.h"

namespace velmo {

struct HtmlParseOutput {
    HtmlNode* document;
    HtmlNode* root;  // the html element; null until it exists
    HtmlVector errors;  // of HtmlParseError, in the order recorded
};

// The parser context. Its owner sets options and clears lastElement, then calls
// html_output_init before anything else.
struct HtmlParser {
    const HtmlParserOptions* options;
    HtmlParseOutput* output;
    HtmlTokenizerState* tokenizerState;
    HtmlParserState* parserState;
    HtmlNode* lastElement;  // most recently made from a start tag by the tree builder
};

void html_output_init(HtmlParser* parser);
// Frees the tree, the errors and the output; needs only the options.
void html_destroy_output(const HtmlParserOptions* options, HtmlParseOutput* output);

// The top of the stack of open elements, or null.
inline HtmlNode* html_get_current_node(HtmlParser* parser) {
    const HtmlVector& open = parser->parserState->openElements;
    return open.length ? static_cast<HtmlNode*>(open.data[open.length - 1]) : nullptr;
}

// What one turn of the stepping loop did.
struct HtmlStepResult {
    bool hadError;  // the tokenizer or the tree builder reported a parse error
    bool finished;  // the end-of-file token has been handled for good
};

// One turn: lex a token (unless the last one is to be reprocessed), hand it to the tree builder,
// record an unacknowledged self-closing flag once the token is done with. After a character of
// body text it also takes the plain characters that follow it (up to "<", "&", U+0000 or the
// end), leaving the state exactly as one turn per character would; no turn ever passes a tag.
HtmlStepResult html_parse_step(HtmlParser* parser, HtmlToken* token);

// html_parse_step's two halves, for a caller that looks at the token in between (the document
// parser keeps the end of a written text from tree construction). Taking: the token to reprocess,
// or the next one lexed (false when lexing reported an error). Handling: the tree builder's step,
// the self-closing check, and the body-text fast path.
bool html_step_take_token(HtmlParser* parser, HtmlToken* token);
HtmlStepResult html_step_handle_token(HtmlParser* parser, HtmlToken* token);

// Parses a whole text with the options (a fragment when they name a context) and returns the
// output, which the caller frees with html_destroy_output. The text must outlive the output.
HtmlParseOutput* html_parse(const HtmlParserOptions* options, const char* text, size_t length);

}  // namespace velmo
