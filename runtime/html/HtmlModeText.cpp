// The "text" insertion mode: the content of elements the tokenizer reads raw (title, textarea,
// style, script, xmp, iframe, noembed, noframes). Running scripts is the document parser's task.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

// The "text" insertion mode
VELMO_HTML_MODE(html_handle_text) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenCdata:
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenNul:
        html_insert_text(parser, token, 0xFFFD, HtmlTokenCharacter);
        return true;
    case HtmlTokenEof:
        html_add_parse_error(parser, token);
        html_pop_current_node(parser);
        state->insertionMode = state->originalInsertionMode;
        return html_reprocess(parser, false);
    case HtmlTokenEndTag:
        html_pop_current_node(parser);
        state->insertionMode = state->originalInsertionMode;
        return true;
    default:
        return html_ignore_token(parser, token);
    }
}

}  // namespace velmo
