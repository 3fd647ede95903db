// The stepping loop: one token from the tokenizer to the tree builder per turn.

#include "runtime/html/HtmlParser.h"
#include "runtime/html/HtmlTokenizerInternal.h"
#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// After a character of body text has been handled, the characters that follow it up to the next
// "<", "&", U+0000 or the end would each be lexed as a character token of the data state and
// appended to the pending text by in body with nothing else changing. They are appended here
// directly, leaving the tokenizer and the tree builder exactly as that token-by-token run would.
void appendBodyTextRun(HtmlParser* parser) {
    HtmlTokenizerState* t = parser->tokenizerState;
    HtmlParserState* state = parser->parserState;
    if (t->state != HtmlLexData || t->bufferedCharacter >= 0 || t->temporaryBufferEmit || t->reconsume ||
        state->reprocessCurrentToken || state->insertionMode != HtmlModeInBody || state->ignoreNextLinefeed ||
        state->textNode.buffer.length == 0 || state->reconstructCheckedVersion != state->structureVersion ||
        (state->fragmentContext && state->openElements.length == 1))
        return;
    HtmlNode* current = html_get_current_node(parser);
    if (!current || current->v.element.tagNamespace != HtmlNamespaceHtml)
        return;
    HtmlInputIterator* input = &t->input;
    HtmlTextBuffer* text = &state->textNode;
    bool sawText = false;
    for (int c = input->currentCodePoint; c > 0 && c != '<' && c != '&'; c = input->currentCodePoint) {
        if (c < 0x80)
            html_string_buffer_append_byte(parser, static_cast<char>(c), &text->buffer);
        else
            html_string_buffer_append_codepoint(parser, c, &text->buffer);
        sawText = sawText || !(c == ' ' || c == '\n' || c == '\t' || c == '\f');
        html_input_next(input);
    }
    if (sawText) {
        text->type = HtmlNodeText;
        state->framesetOk = false;
    }
    t->tokenStart = input->current;
    t->tokenStartPosition = input->position;
}

}  // namespace

bool html_step_take_token(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    if (state->reprocessCurrentToken) {
        state->reprocessCurrentToken = false;
        return true;
    }
    HtmlNode* current = html_get_current_node(parser);
    html_tokenizer_set_is_current_node_foreign(
        parser, current && current->v.element.tagNamespace != HtmlNamespaceHtml);
    return html_lex(parser, token);
}

HtmlStepResult html_step_handle_token(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    HtmlStepResult result{};
    state->currentToken = token;
    state->selfClosingFlagAcknowledged = !(token->type == HtmlTokenStartTag && token->v.startTag.isSelfClosing);
    result.hadError = !html_handle_token(parser, token);
    // A token handed on to another insertion mode is judged once that mode is done with it.
    if (!state->reprocessCurrentToken && !state->selfClosingFlagAcknowledged) {
        if (HtmlParseError* error = html_add_parse_error(parser, token))
            error->type = HtmlErrorUnacknowledgedSelfClosingTag;
    }
    result.finished = token->type == HtmlTokenEof && !state->reprocessCurrentToken;
    if (token->type == HtmlTokenCharacter || token->type == HtmlTokenWhitespace)
        appendBodyTextRun(parser);
    return result;
}

HtmlStepResult html_parse_step(HtmlParser* parser, HtmlToken* token) {
    bool lexed = html_step_take_token(parser, token);
    HtmlStepResult result = html_step_handle_token(parser, token);
    result.hadError = result.hadError || !lexed;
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
