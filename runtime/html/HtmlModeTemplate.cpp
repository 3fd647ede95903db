// The "in template" insertion mode. A template's content is parsed as if it stood in the context
// its first element implies (a table section, a row, a cell, a column group or a body); the
// stack of template insertion modes remembers which.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

bool switchTemplateMode(HtmlParser* parser, HtmlInsertionMode mode) {
    HtmlParserState* state = parser->parserState;
    html_vector_pop(parser, &state->templateInsertionModes);
    html_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(mode)), &state->templateInsertionModes);
    state->insertionMode = mode;
    return html_reprocess(parser, true);
}

}  // namespace

// The "in template" insertion mode
VELMO_HTML_MODE(html_handle_in_template) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenNul:
    case HtmlTokenCdata:
    case HtmlTokenComment:
    case HtmlTokenDoctype:
        return html_handle_in_body(parser, token);
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagBase:
        case HtmlTagBasefont:
        case HtmlTagBgsound:
        case HtmlTagLink:
        case HtmlTagMeta:
        case HtmlTagNoframes:
        case HtmlTagScript:
        case HtmlTagStyle:
        case HtmlTagTemplate:
        case HtmlTagTitle:
            return html_handle_in_head(parser, token);
        case HtmlTagCaption:
        case HtmlTagColgroup:
        case HtmlTagTbody:
        case HtmlTagTfoot:
        case HtmlTagThead:
            return switchTemplateMode(parser, HtmlModeInTable);
        case HtmlTagCol:
            return switchTemplateMode(parser, HtmlModeInColumnGroup);
        case HtmlTagTr:
            return switchTemplateMode(parser, HtmlModeInTableBody);
        case HtmlTagTd:
        case HtmlTagTh:
            return switchTemplateMode(parser, HtmlModeInRow);
        default:
            return switchTemplateMode(parser, HtmlModeInBody);
        }
    case HtmlTokenEndTag:
        if (token->v.endTag == HtmlTagTemplate)
            return html_handle_in_head(parser, token);
        return html_error_and_ignore(parser, token);
    case HtmlTokenEof:
        if (!html_has_open_element(parser, HtmlTagTemplate))
            return true;  // stop parsing (fragment case)
        html_add_parse_error(parser, token);
        html_pop_until(parser, HtmlTagTemplate);
        html_clear_active_formatting_elements(parser);
        html_vector_pop(parser, &state->templateInsertionModes);
        html_reset_insertion_mode(parser);
        return html_reprocess(parser, false);
    }
    return true;
}

}  // namespace velmo
