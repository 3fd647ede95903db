// Insertion modes of the head: in head, in head noscript (the scripting flag is off, so
// noscript content is parsed as markup) and after head.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// Opens a template. It inserts the element and pushes a formatting marker so that formatting
// elements opened outside the template are kept apart from those inside it. It clears framesetOk,
// then sets in-template mode and also pushes that mode onto templateInsertionModes. endTemplate
// undoes each of these steps.
bool startTemplate(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    html_insert_element_from_token(parser, token);
    html_push_formatting_marker(parser);
    state->framesetOk = false;
    state->insertionMode = HtmlModeInTemplate;
    // The template mode stack holds void pointers, so the enum is widened through intptr_t before
    // the cast; anything that reads the stack must cast back the same way.
    html_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(HtmlModeInTemplate)),
                    &state->templateInsertionModes);
    return true;
}

bool endTemplate(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    // A </template> with no template open is reported and dropped, and no stack is touched.
    if (!html_has_open_element(parser, HtmlTagTemplate))
        return html_error_and_ignore(parser, token);
    // Implied end tags are generated first so the template is normally the current node. If it
    // still is not, the token is flagged through ok, but everything up to and including the
    // template is popped anyway.
    html_generate_implied_end_tags_thoroughly(parser);
    bool ok = html_error_unless(parser, token, html_current_node_is(parser, HtmlTagTemplate));
    html_pop_until(parser, HtmlTagTemplate);
    // Removes the active formatting entries back to the marker pushed in startTemplate.
    html_clear_active_formatting_elements(parser);
    // The template's own mode is popped before the reset, so html_reset_insertion_mode no longer
    // sees it.
    html_vector_pop(parser, &state->templateInsertionModes);
    html_reset_insertion_mode(parser);
    return ok;
}

}  // namespace

// The "in head" insertion mode
VELMO_HTML_MODE(html_handle_in_head) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    // Whitespace between head elements becomes a text child of the current node, normally the
    // head.
    case HtmlTokenWhitespace:
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagHtml:
            return html_handle_in_body(parser, token);
        // These void elements are inserted and closed at once, so they never get children.
        case HtmlTagBase:
        case HtmlTagBasefont:
        case HtmlTagBgsound:
        case HtmlTagLink:
        case HtmlTagMenuitem:
        case HtmlTagMeta:
            html_insert_void_element(parser, token);
            return true;
        // title content is lexed as RCDATA, while style and noframes are raw text; the lexer state
        // is chosen per tag and passed to generic parsing.
        case HtmlTagTitle:
            return html_run_generic_parsing(parser, token, HtmlLexRcdata);
        case HtmlTagNoframes:
        case HtmlTagStyle:
            return html_run_generic_parsing(parser, token, HtmlLexRawtext);
        // The scripting flag is off, so noscript is not raw text: its content is parsed as markup
        // under its own mode.
        case HtmlTagNoscript:
            html_insert_element_from_token(parser, token);
            state->insertionMode = HtmlModeInHeadNoscript;
            return true;
        case HtmlTagScript:
            return html_run_generic_parsing(parser, token, HtmlLexScriptData);
        case HtmlTagTemplate:
            return startTemplate(parser, token);
        // A second <head> is an error and is dropped.
        case HtmlTagHead:
            return html_error_and_ignore(parser, token);
        default:
            break;
        }
        break;
    case HtmlTokenEndTag:
        switch (token->v.endTag) {
        // </head> pops the current node, which is expected to be the head, and moves to after
        // head.
        case HtmlTagHead:
            html_pop_current_node(parser);
            state->insertionMode = HtmlModeAfterHead;
            return true;
        // These three end tags do not close anything here: they fall through to the anything-else
        // path below, which closes the head and replays them in after head.
        case HtmlTagBody:
        case HtmlTagHtml:
        case HtmlTagBr:
            break;
        case HtmlTagTemplate:
            return endTemplate(parser, token);
        default:
            return html_error_and_ignore(parser, token);
        }
        break;
    default:
        break;
    }
    // For anything else, the head is closed implicitly and the same token is reprocessed in after
    // head. true is passed because an implied </head> is not a parse error.
    html_pop_current_node(parser);
    state->insertionMode = HtmlModeAfterHead;
    return html_reprocess(parser, true);
}

// The "in head noscript" insertion mode
VELMO_HTML_MODE(html_handle_in_head_noscript) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    // Whitespace and comments inside noscript follow in head's rules while noscript stays open.
    case HtmlTokenWhitespace:
    case HtmlTokenComment:
        return html_handle_in_head(parser, token);
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagHtml:
            return html_handle_in_body(parser, token);
        // These head-content tags are allowed inside noscript and are inserted by in head.
        case HtmlTagBasefont:
        case HtmlTagBgsound:
        case HtmlTagLink:
        case HtmlTagMeta:
        case HtmlTagNoframes:
        case HtmlTagStyle:
            return html_handle_in_head(parser, token);
        // A nested head or noscript is an error and is ignored.
        case HtmlTagHead:
        case HtmlTagNoscript:
            return html_error_and_ignore(parser, token);
        default:
            break;
        }
        break;
    case HtmlTokenEndTag:
        // </noscript> pops the noscript element and returns to in head.
        if (token->v.endTag == HtmlTagNoscript) {
            html_pop_current_node(parser);
            state->insertionMode = HtmlModeInHead;
            return true;
        }
        // Only </br> goes on to the anything-else path; every other end tag is dropped.
        if (token->v.endTag != HtmlTagBr)
            return html_error_and_ignore(parser, token);
        break;
    default:
        break;
    }
    // Anything else is an error: noscript is closed and the token is replayed in head. For
    // example, a <div> here first ends noscript, then in head ends the head, and after head
    // implies a body, so the div lands in the body.
    html_add_parse_error(parser, token);
    html_pop_current_node(parser);
    state->insertionMode = HtmlModeInHead;
    return html_reprocess(parser, false);
}

// The "after head" insertion mode
VELMO_HTML_MODE(html_handle_after_head) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenWhitespace:
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagHtml:
            return html_handle_in_body(parser, token);
        // An explicit <body> is inserted, and framesetOk is cleared, recording that a frameset may
        // no longer replace it.
        case HtmlTagBody:
            html_insert_element_from_token(parser, token);
            state->framesetOk = false;
            state->insertionMode = HtmlModeInBody;
            return true;
        // A frameset start tag here takes the place of a body.
        case HtmlTagFrameset:
            html_insert_element_from_token(parser, token);
            state->insertionMode = HtmlModeInFrameset;
            return true;
        // Head-only elements after the head are errors, but they are still placed inside the head.
        // The head element is pushed back onto the open elements so that in head inserts into it.
        case HtmlTagBase:
        case HtmlTagBasefont:
        case HtmlTagBgsound:
        case HtmlTagLink:
        case HtmlTagMeta:
        case HtmlTagNoframes:
        case HtmlTagScript:
        case HtmlTagStyle:
        case HtmlTagTemplate:
        case HtmlTagTitle: {
            html_add_parse_error(parser, token);
            HtmlNode* head = state->headElement;
            html_flush_text_buffer(parser);  // text before the tag belongs after the head, not in it
            html_push_element(parser, head);
            html_handle_in_head(parser, token);
            // Generic parsing or a template may have left other elements above the head, so the
            // head is removed by identity rather than popped. The result is false because the
            // token was an error.
            html_remove_from_open_elements(parser, head);
            return false;
        }
        case HtmlTagHead:
            return html_error_and_ignore(parser, token);
        default:
            break;
        }
        break;
    case HtmlTokenEndTag:
        switch (token->v.endTag) {
        // </template> goes to in head's rules, which close any open template.
        case HtmlTagTemplate:
            return html_handle_in_head(parser, token);
        // These end tags fall through so a body is implied first and they are replayed there.
        case HtmlTagBody:
        case HtmlTagHtml:
        case HtmlTagBr:
            break;
        default:
            return html_error_and_ignore(parser, token);
        }
        break;
    default:
        break;
    }
    // Anything else implies a body element, flagged as parser-made and implied. The token is then
    // reprocessed in body, so text such as "x" after </head> creates the body without a parse
    // error.
    html_insert_element_of_tag(parser, HtmlTagBody, HtmlFlagByParser | HtmlFlagImplied);
    state->insertionMode = HtmlModeInBody;
    return html_reprocess(parser, true);
}

}  // namespace velmo
