// Insertion modes of select elements: in select, and in select in table, where table tags close
// the select.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// Lists the table-structure tags whose start or end tags force an open select to close in select
// in table.
bool isTableTag(HtmlTag tag) {
    return html_tag_in_list(tag, {HtmlTagCaption, HtmlTagTable, HtmlTagTbody, HtmlTagTfoot, HtmlTagThead, HtmlTagTr,
                                  HtmlTagTd, HtmlTagTh});
}

// Pops everything through the nearest select, then recomputes the mode from the remaining open
// elements, for example in cell or in body.
void closeSelect(HtmlParser* parser) {
    html_pop_until(parser, HtmlTagSelect);
    html_reset_insertion_mode(parser);
}

}  // namespace

// The "in select" insertion mode
VELMO_HTML_MODE(html_handle_in_select) {
    switch (token->type) {
    // Text of every kind, CDATA included, goes into the current node, usually an option.
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenCdata:
        html_insert_text_token(parser, token);
        return true;
    // NUL characters and doctypes are dropped with an error.
    case HtmlTokenNul:
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagHtml:
            return html_handle_in_body(parser, token);
        // A new option implicitly closes an open option, so options never nest.
        case HtmlTagOption:
            if (html_current_node_is(parser, HtmlTagOption))
                html_pop_current_node(parser);
            html_insert_element_from_token(parser, token);
            return true;
        // An optgroup closes an open option first and then an open optgroup. The order matters
        // because an option sits above its optgroup on the stack.
        case HtmlTagOptgroup:
            if (html_current_node_is(parser, HtmlTagOption))
                html_pop_current_node(parser);
            if (html_current_node_is(parser, HtmlTagOptgroup))
                html_pop_current_node(parser);
            html_insert_element_from_token(parser, token);
            return true;
        // A nested <select> acts like </select>: the open select is closed if in select scope, and
        // the new tag itself is dropped. false reports the error either way.
        case HtmlTagSelect:
            html_add_parse_error(parser, token);
            if (html_has_element_in_scope(parser, HtmlTagSelect, HtmlScopeSelect))
                closeSelect(parser);
            html_ignore_token(parser, token);
            return false;
        // input, keygen and textarea cannot live in a select. They close it and are replayed in
        // the restored mode; with no select in scope they are only dropped.
        case HtmlTagInput:
        case HtmlTagKeygen:
        case HtmlTagTextarea:
            html_add_parse_error(parser, token);
            if (!html_has_element_in_scope(parser, HtmlTagSelect, HtmlScopeSelect)) {
                html_ignore_token(parser, token);
                return false;
            }
            closeSelect(parser);
            return html_reprocess(parser, false);
        // script and template follow in head's rules even inside a select.
        case HtmlTagScript:
        case HtmlTagTemplate:
            return html_handle_in_head(parser, token);
        // Any other start tag is dropped, but its text content is still inserted: for example,
        // <b>x</b> inside an option leaves only "x".
        default:
            return html_error_and_ignore(parser, token);
        }
    case HtmlTokenEndTag:
        switch (token->v.endTag) {
        case HtmlTagOptgroup: {
            // When the current node is an option whose parent on the stack is an optgroup, the
            // option is popped first. The count >= 2 test keeps count - 2 from wrapping the
            // unsigned index; with the stack [select, optgroup, option], index count - 2 is the
            // optgroup.
            uint32_t count = html_open_element_count(parser);
            if (html_current_node_is(parser, HtmlTagOption) && count >= 2 &&
                html_node_is(html_open_element_at(parser, count - 2), HtmlTagOptgroup))
                html_pop_current_node(parser);
            if (!html_current_node_is(parser, HtmlTagOptgroup))
                return html_error_and_ignore(parser, token);
            html_pop_current_node(parser);
            return true;
        }
        // </option> only closes an option that is the current node; it is never searched for
        // deeper.
        case HtmlTagOption:
            if (!html_current_node_is(parser, HtmlTagOption))
                return html_error_and_ignore(parser, token);
            html_pop_current_node(parser);
            return true;
        // </select> needs a select in select scope; otherwise it is an error and is ignored.
        case HtmlTagSelect:
            if (!html_has_element_in_scope(parser, HtmlTagSelect, HtmlScopeSelect))
                return html_error_and_ignore(parser, token);
            closeSelect(parser);
            return true;
        case HtmlTagTemplate:
            return html_handle_in_head(parser, token);
        default:
            return html_error_and_ignore(parser, token);
        }
    // EOF follows in body's rules.
    case HtmlTokenEof:
        return html_handle_in_body(parser, token);
    }
    // Only token types not named in the switch get here, and they are accepted without action.
    return true;
}

// The "in select in table" insertion mode
VELMO_HTML_MODE(html_handle_in_select_in_table) {
    // One tag value serves both start and end tags; the type test decides which rule applies.
    HtmlTag tag = html_token_tag(token);
    // A table-structure start tag closes the select unconditionally and is replayed in the
    // restored mode. For example, <td> inside a select in a cell closes the select, and in cell
    // then closes the cell.
    if (token->type == HtmlTokenStartTag && isTableTag(tag)) {
        html_add_parse_error(parser, token);
        closeSelect(parser);
        return html_reprocess(parser, false);
    }
    if (token->type == HtmlTokenEndTag && isTableTag(tag)) {
        html_add_parse_error(parser, token);
        // An end tag closes the select only if a matching element is in table scope, so a stray
        // </tr> is reported but leaves the select open.
        if (!html_has_element_in_scope(parser, tag, HtmlScopeTable)) {
            html_ignore_token(parser, token);
            return false;
        }
        closeSelect(parser);
        return html_reprocess(parser, false);
    }
    // Everything else is handled exactly as in select.
    return html_handle_in_select(parser, token);
}

}  // namespace velmo
