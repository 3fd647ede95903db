// The stepping loop: one token from the tokenizer to the tree builder per turn.

#include "runtime/html/HtmlParser.h"

namespace velmo {

HtmlStepResult html_parse_step(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    HtmlStepResult result{};
    if (state->reprocessCurrentToken) {
        state->reprocessCurrentToken = false;
    } else {
        HtmlNode* current = html_get_current_node(parser);
        html_tokenizer_set_is_current_node_foreign(
            parser, current && current->v.element.tagNamespace != HtmlNamespaceHtml);
        result.hadError = !html_lex(parser, token);
    }
    state->currentToken = token;
    state->selfClosingFlagAcknowledged = !(token->type == HtmlTokenStartTag && token->v.startTag.isSelfClosing);
    result.hadError = !html_handle_token(parser, token) || result.hadError;
    // A token handed on to another insertion mode is judged once that mode is done with it.
    if (!state->reprocessCurrentToken && !state->selfClosingFlagAcknowledged) {
        if (HtmlParseError* error = html_add_parse_error(parser, token))
            error->type = HtmlErrorUnacknowledgedSelfClosingTag;
    }
    result.finished = token->type == HtmlTokenEof && !state->reprocessCurrentToken;
    return result;
}

HtmlParseOutput* html_parse(const HtmlParserOptions* options, const char* text, size_t length) {
    HtmlParser parser{};
    parser.options = options;
    html_output_init(&parser);
    html_tokenizer_state_init(&parser, text, length);
    html_parser_state_init(&parser);
    if (options->fragmentContext != HtmlTagNone)
        html_fragment_parser_init(&parser, options->fragmentContext, options->fragmentNamespace);
    HtmlToken token{};
    for (HtmlStepResult step{}; !step.finished && !(options->stopOnFirstError && step.hadError);)
        step = html_parse_step(&parser, &token);
    html_finish_parsing(&parser);
    html_token_destroy(&parser, &token);  // only a stop at the first error leaves a payload
    html_parser_state_destroy(&parser);
    html_tokenizer_state_destroy(&parser);
    return parser.output;
}

}  // namespace velmo
