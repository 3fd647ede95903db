// Insertion modes after the body and of framesets: after body, in frameset, after frameset,
// after after body and after after frameset.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// An html end tag records where it stood on the html element, which stays open to the end.
void recordHtmlEndTag(HtmlParser* parser, HtmlToken* token) {
    // The root can be null, so the end position is recorded only when an html element exists.
    HtmlNode* html = parser->output->root;
    if (html) {
        html->v.element.endPosition = token->position;
        html->v.element.endTagText = token->sourceText;
    }
}

}  // namespace

// The "after body" insertion mode
VELMO_HTML_MODE(html_handle_after_body) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    // Whitespace after the body goes through the in-body rules, which put it inside the still-open
    // body.
    case HtmlTokenWhitespace:
        return html_handle_in_body(parser, token);
    case HtmlTokenComment:
        // Index 0 of the open elements is the html element, so comments after the body become its
        // last children.
        html_append_comment(parser, token, html_open_element_at(parser, 0));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        if (token->v.startTag.tag == HtmlTagHtml)
            return html_handle_in_body(parser, token);
        break;
    case HtmlTokenEndTag:
        if (token->v.endTag == HtmlTagHtml) {
            // In a fragment, the html end tag has nothing to close and is ignored.
            if (state->fragmentContext)
                return html_error_and_ignore(parser, token);
            // The html element stays open to the end of the document; only its end tag's position
            // and text are kept.
            recordHtmlEndTag(parser, token);
            state->insertionMode = HtmlModeAfterAfterBody;
            return true;
        }
        break;
    case HtmlTokenEof:
        // The end of file here needs no work and ends the parse normally.
        return true;
    default:
        break;
    }
    // Any other token reopens the body: it is reported, the mode returns to in body, and the token
    // is reprocessed there with a false status.
    html_add_parse_error(parser, token);
    state->insertionMode = HtmlModeInBody;
    return html_reprocess(parser, false);
}

// The "in frameset" insertion mode
VELMO_HTML_MODE(html_handle_in_frameset) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenWhitespace:
        // Only whitespace reaches the frameset as text. Other characters fall through to the error
        // at the end.
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagHtml:
            return html_handle_in_body(parser, token);
        case HtmlTagFrameset:
            html_insert_element_from_token(parser, token);
            return true;
        case HtmlTagFrame:
            html_insert_void_element(parser, token);
            return true;
        case HtmlTagNoframes:
            return html_handle_in_head(parser, token);
        default:
            break;
        }
        break;
    case HtmlTokenEndTag:
        if (token->v.endTag == HtmlTagFrameset) {
            // With only html open, there is no frameset to close. This happens in a fragment whose
            // context is frameset.
            if (html_open_element_count(parser) == 1)
                return html_error_and_ignore(parser, token);
            html_pop_current_node(parser);
            // After popping, a nested frameset keeps the mode. The mode changes to after frameset
            // only once the outermost frameset has closed outside a fragment.
            if (!state->fragmentContext && !html_current_node_is(parser, HtmlTagFrameset))
                state->insertionMode = HtmlModeAfterFrameset;
            return true;
        }
        break;
    case HtmlTokenEof:
        // Any element still open above html at the end is an error, but nothing is popped here.
        if (!html_current_node_is(parser, HtmlTagHtml))
            return html_parse_error(parser, token);
        return true;
    default:
        break;
    }
    // Unlike after body, frameset modes never fall back to in body. A stray token is reported and
    // dropped without a mode change.
    return html_error_and_ignore(parser, token);
}

// The "after frameset" insertion mode
VELMO_HTML_MODE(html_handle_after_frameset) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenWhitespace:
        html_insert_text_token(parser, token);
        return true;
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenStartTag:
        if (token->v.startTag.tag == HtmlTagHtml)
            return html_handle_in_body(parser, token);
        if (token->v.startTag.tag == HtmlTagNoframes)
            return html_handle_in_head(parser, token);
        break;
    case HtmlTokenEndTag:
        if (token->v.endTag == HtmlTagHtml) {
            // Stores the end tag's position on html, which stays open.
            recordHtmlEndTag(parser, token);
            state->insertionMode = HtmlModeAfterAfterFrameset;
            return true;
        }
        break;
    case HtmlTokenEof:
        return true;
    default:
        break;
    }
    return html_error_and_ignore(parser, token);
}

// The "after after body" insertion mode
VELMO_HTML_MODE(html_handle_after_after_body) {
    switch (token->type) {
    case HtmlTokenComment:
        // Past the html end tag, comments attach to the document node, after the html element.
        html_append_comment(parser, token, parser->output->document);
        return true;
    case HtmlTokenDoctype:
    case HtmlTokenWhitespace:
        // Doctypes and whitespace reuse the in-body rules. Those rules ignore a doctype and put
        // whitespace in the body.
        return html_handle_in_body(parser, token);
    case HtmlTokenStartTag:
        if (token->v.startTag.tag == HtmlTagHtml)
            return html_handle_in_body(parser, token);
        break;
    case HtmlTokenEof:
        return true;
    default:
        break;
    }
    // As in after body, anything else is reported and reprocessed in body, which reopens the
    // body's content.
    html_add_parse_error(parser, token);
    parser->parserState->insertionMode = HtmlModeInBody;
    return html_reprocess(parser, false);
}

// The "after after frameset" insertion mode
VELMO_HTML_MODE(html_handle_after_after_frameset) {
    switch (token->type) {
    case HtmlTokenComment:
        html_append_comment(parser, token, parser->output->document);
        return true;
    case HtmlTokenDoctype:
    case HtmlTokenWhitespace:
        return html_handle_in_body(parser, token);
    case HtmlTokenStartTag:
        if (token->v.startTag.tag == HtmlTagHtml)
            return html_handle_in_body(parser, token);
        if (token->v.startTag.tag == HtmlTagNoframes)
            return html_handle_in_head(parser, token);
        break;
    case HtmlTokenEof:
        return true;
    default:
        break;
    }
    // Past the final frameset, stray tokens are reported and dropped; the mode never returns to in
    // body.
    return html_error_and_ignore(parser, token);
}

}  // namespace velmo
