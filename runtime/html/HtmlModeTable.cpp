// Insertion modes of tables: in table, in table text, in caption, in column group, in table
// body, in row and in cell. Content that does not belong in a table is foster-parented: it is
// inserted before the table instead of inside it.

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// Pops elements until the current node is table, template or html, removing anything left open
// between the table and a new section or caption. html is the stop that always ends the loop.
void clearStackBackToTableContext(HtmlParser* parser) {
    html_clear_stack_back_to(parser, {HtmlTagTable, HtmlTagTemplate, HtmlTagHtml});
}

// Same as above, but stops at a table section so that a new row goes directly into it.
void clearStackBackToTableBodyContext(HtmlParser* parser) {
    html_clear_stack_back_to(parser, {HtmlTagTbody, HtmlTagTfoot, HtmlTagThead, HtmlTagTemplate, HtmlTagHtml});
}

// Same as above, but stops at the row so that a new cell goes directly into it.
void clearStackBackToTableRowContext(HtmlParser* parser) {
    html_clear_stack_back_to(parser, {HtmlTagTr, HtmlTagTemplate, HtmlTagHtml});
}

// Returns true so handlers can end with return switchTo(...) when the token caused no error; where
// a reprocess follows, its flag decides the result instead.
bool switchTo(HtmlParser* parser, HtmlInsertionMode mode) {
    parser->parserState->insertionMode = mode;
    return true;
}

// In body's rules, with insertions foster-parented.
bool anythingElseInTable(HtmlParser* parser, HtmlToken* token) {
    // fosterParentInsertions is set only around the in body call, so nodes it inserts go before
    // the table instead of inside it. The result is false because the token was always an error.
    HtmlParserState* state = parser->parserState;
    html_add_parse_error(parser, token);
    state->fosterParentInsertions = true;
    html_handle_in_body(parser, token);
    state->fosterParentInsertions = false;
    return false;
}

bool isTableSectionTag(HtmlTag tag) {
    return tag == HtmlTagTbody || tag == HtmlTagTfoot || tag == HtmlTagThead;
}

// Closes the open cell (td or th) and returns to in row.
bool closeTheCell(HtmlParser* parser, HtmlToken* token) {
    // Implied end tags are generated so the cell is normally the current node; ok records an error
    // if it is not. Everything through the nearest td or th is popped anyway, and formatting is
    // cleared back to the marker pushed when the cell opened.
    html_generate_implied_end_tags(parser);
    bool ok = html_error_unless(parser, token,
                                html_current_node_is(parser, HtmlTagTd) || html_current_node_is(parser, HtmlTagTh));
    html_pop_until_one_of(parser, {HtmlTagTd, HtmlTagTh});
    html_clear_active_formatting_elements(parser);
    parser->parserState->insertionMode = HtmlModeInRow;
    return ok;
}

}  // namespace

// The "in table" insertion mode
VELMO_HTML_MODE(html_handle_in_table) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    // Text of any kind saves the current mode, switches to in table text and is replayed there to
    // be buffered. true is used because nothing is an error until the buffered text is judged.
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenNul:
    case HtmlTokenCdata:
        state->originalInsertionMode = state->insertionMode;
        state->insertionMode = HtmlModeInTableText;
        return html_reprocess(parser, true);
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        switch (token->v.startTag.tag) {
        case HtmlTagCaption:
            // The marker is pushed before the caption is inserted, so formatting elements opened
            // inside the caption do not leak out; in caption clears back to that marker.
            clearStackBackToTableContext(parser);
            html_push_formatting_marker(parser);
            html_insert_element_from_token(parser, token);
            return switchTo(parser, HtmlModeInCaption);
        case HtmlTagColgroup:
            clearStackBackToTableContext(parser);
            html_insert_element_from_token(parser, token);
            return switchTo(parser, HtmlModeInColumnGroup);
        // A <col> with no column group implies one and is replayed in column group, so
        // <table><col> yields table > colgroup > col.
        case HtmlTagCol:
            clearStackBackToTableContext(parser);
            html_insert_element_of_tag(parser, HtmlTagColgroup, HtmlFlagByParser | HtmlFlagImplied);
            switchTo(parser, HtmlModeInColumnGroup);
            return html_reprocess(parser, true);
        case HtmlTagTbody:
        case HtmlTagTfoot:
        case HtmlTagThead:
            clearStackBackToTableContext(parser);
            html_insert_element_from_token(parser, token);
            return switchTo(parser, HtmlModeInTableBody);
        // Cells and rows imply a tbody and are replayed in table body; for a cell, that mode then
        // implies a tr as well.
        case HtmlTagTd:
        case HtmlTagTh:
        case HtmlTagTr:
            clearStackBackToTableContext(parser);
            html_insert_element_of_tag(parser, HtmlTagTbody, HtmlFlagByParser | HtmlFlagImplied);
            switchTo(parser, HtmlModeInTableBody);
            return html_reprocess(parser, true);
        // A nested <table> closes the current table, and the token is replayed to open a sibling
        // table. With no table in table scope, as in template contents, it is dropped.
        case HtmlTagTable:
            html_add_parse_error(parser, token);
            if (!html_has_element_in_scope(parser, HtmlTagTable, HtmlScopeTable)) {
                html_ignore_token(parser, token);
                return false;
            }
            html_pop_until(parser, HtmlTagTable);
            html_reset_insertion_mode(parser);
            return html_reprocess(parser, false);
        case HtmlTagStyle:
        case HtmlTagScript:
        case HtmlTagTemplate:
            return html_handle_in_head(parser, token);
        case HtmlTagInput: {
            // Only an input whose type is "hidden", compared without regard to case, stays in the
            // table. A missing type or any other value breaks out and is foster-parented.
            const HtmlAttribute* type = html_get_attribute(&token->v.startTag.attributes, "type");
            if (!type || !html_stringz_equal_ignoring_case(type->value, "hidden"))
                break;
            // Inserted and popped; its self-closing flag stays unacknowledged.
            html_add_parse_error(parser, token);
            html_insert_element_from_token(parser, token);
            html_pop_current_node(parser);
            return false;
        }
        case HtmlTagForm:
            // A form in a table is always an error. It is ignored when a template is open or
            // formElement is already set. Otherwise it is inserted as an empty element, popped at
            // once and kept in formElement, which makes later forms here be ignored.
            html_add_parse_error(parser, token);
            if (html_has_open_element(parser, HtmlTagTemplate) || state->formElement) {
                html_ignore_token(parser, token);
                return false;
            }
            state->formElement = html_insert_element_from_token(parser, token);
            html_pop_current_node(parser);
            return false;
        default:
            break;
        }
        break;
    case HtmlTokenEndTag:
        switch (token->v.endTag) {
        // </table> pops through the table and resets the mode; no error is raised.
        case HtmlTagTable:
            if (!html_has_element_in_scope(parser, HtmlTagTable, HtmlScopeTable))
                return html_error_and_ignore(parser, token);
            html_pop_until(parser, HtmlTagTable);
            html_reset_insertion_mode(parser);
            return true;
        case HtmlTagBody:
        case HtmlTagCaption:
        case HtmlTagCol:
        case HtmlTagColgroup:
        case HtmlTagHtml:
        case HtmlTagTbody:
        case HtmlTagTd:
        case HtmlTagTfoot:
        case HtmlTagTh:
        case HtmlTagThead:
        case HtmlTagTr:
            return html_error_and_ignore(parser, token);
        case HtmlTagTemplate:
            return html_handle_in_head(parser, token);
        default:
            break;
        }
        break;
    // EOF follows in body's rules.
    case HtmlTokenEof:
        return html_handle_in_body(parser, token);
    }
    // Everything not handled above is foster-parented through in body.
    return anythingElseInTable(parser, token);
}

// The "in table text" insertion mode: collects the text, then places it all at once.
VELMO_HTML_MODE(html_handle_in_table_text) {
    HtmlParserState* state = parser->parserState;
    switch (token->type) {
    case HtmlTokenNul:
        return html_error_and_ignore(parser, token);
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenCdata:
        // Text is appended to the pending text buffer, which is judged as a whole once a non-text
        // token arrives.
        html_insert_text_token(parser, token);
        return true;
    default:
        break;
    }
    // The scan stops at the first character that is not a space. An empty buffer counts as space
    // only.
    const HtmlStringBuffer& pending = state->textNode.buffer;
    bool onlySpace = true;
    for (size_t i = 0; i < pending.length && onlySpace; ++i) {
        char c = pending.data[i];
        // Only these five characters count as space; any other byte, including one of a multibyte
        // character, is foster-parented with the rest of the text.
        onlySpace = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }
    bool ok = html_error_unless(parser, token, onlySpace);
    if (!onlySpace) {
        // Text that does not belong in a table goes before it.
        state->fosterParentInsertions = true;
        // Formatting reconstruction runs with foster parenting on, so both the reconstructed
        // elements and the text go before the table; <table>abc<tr> puts "abc" ahead of the table.
        html_reconstruct_formatting(parser);
        html_flush_text_buffer(parser);
        state->fosterParentInsertions = false;
    } else {
        // Whitespace-only text is flushed in place and stays inside the table.
        html_flush_text_buffer(parser);
    }
    // The mode saved by in table is restored, and the token that ended the text run is replayed
    // there. ok carries any error found in the text.
    state->insertionMode = state->originalInsertionMode;
    return html_reprocess(parser, ok);
}

// The "in caption" insertion mode
VELMO_HTML_MODE(html_handle_in_caption) {
    HtmlTag tag = html_token_tag(token);
    // </caption> needs a caption in table scope. The result of html_close_tags becomes the return
    // value, and formatting is cleared back to the caption's marker.
    if (token->type == HtmlTokenEndTag && tag == HtmlTagCaption) {
        if (!html_has_element_in_scope(parser, HtmlTagCaption, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        bool ok = html_close_tags(parser, HtmlTagCaption);
        html_clear_active_formatting_elements(parser);
        switchTo(parser, HtmlModeInTable);
        return ok;
    }
    // These start tags, and </table>, close the caption implicitly and are replayed in table;
    // <caption>x<tr> ends the caption, then the tr gets an implied tbody.
    bool closesCaption =
        (token->type == HtmlTokenStartTag &&
         html_tag_in_list(tag, {HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagTbody, HtmlTagTd, HtmlTagTfoot,
                                HtmlTagTh, HtmlTagThead, HtmlTagTr})) ||
        (token->type == HtmlTokenEndTag && tag == HtmlTagTable);
    if (closesCaption) {
        if (!html_has_element_in_scope(parser, HtmlTagCaption, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        html_pop_until(parser, HtmlTagCaption);
        html_clear_active_formatting_elements(parser);
        switchTo(parser, HtmlModeInTable);
        return html_reprocess(parser, true);
    }
    // These end tags have no meaning inside a caption and are dropped.
    if (token->type == HtmlTokenEndTag &&
        html_tag_in_list(tag, {HtmlTagBody, HtmlTagCol, HtmlTagColgroup, HtmlTagHtml, HtmlTagTbody, HtmlTagTd,
                               HtmlTagTfoot, HtmlTagTh, HtmlTagThead, HtmlTagTr}))
        return html_error_and_ignore(parser, token);
    // Everything else follows in body's rules, so a caption holds ordinary flow content.
    return html_handle_in_body(parser, token);
}

// The "in column group" insertion mode
VELMO_HTML_MODE(html_handle_in_column_group) {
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
        if (token->v.startTag.tag == HtmlTagHtml)
            return html_handle_in_body(parser, token);
        // col is void: it is inserted and popped at once.
        if (token->v.startTag.tag == HtmlTagCol) {
            html_insert_void_element(parser, token);
            return true;
        }
        if (token->v.startTag.tag == HtmlTagTemplate)
            return html_handle_in_head(parser, token);
        break;
    case HtmlTokenEndTag:
        if (token->v.endTag == HtmlTagColgroup) {
            // If the current node is not a colgroup, as in a template that holds col elements
            // directly, the end tag is dropped so that no template is popped.
            if (!html_current_node_is(parser, HtmlTagColgroup))
                return html_error_and_ignore(parser, token);
            html_pop_current_node(parser);
            return switchTo(parser, HtmlModeInTable);
        }
        // </col> is never valid because col has no end tag.
        if (token->v.endTag == HtmlTagCol)
            return html_error_and_ignore(parser, token);
        if (token->v.endTag == HtmlTagTemplate)
            return html_handle_in_head(parser, token);
        break;
    case HtmlTokenEof:
        return html_handle_in_body(parser, token);
    default:
        break;
    }
    // Anything else closes the column group and is replayed in table; <colgroup><tr> ends the
    // colgroup before the row. Without a colgroup as the current node, the token is dropped
    // instead.
    if (!html_current_node_is(parser, HtmlTagColgroup))
        return html_error_and_ignore(parser, token);
    html_pop_current_node(parser);
    switchTo(parser, HtmlModeInTable);
    return html_reprocess(parser, true);
}

// The "in table body" insertion mode
VELMO_HTML_MODE(html_handle_in_table_body) {
    HtmlTag tag = html_token_tag(token);
    if (token->type == HtmlTokenStartTag) {
        // A row clears up to the section, is inserted and switches to in row.
        if (tag == HtmlTagTr) {
            clearStackBackToTableBodyContext(parser);
            html_insert_element_from_token(parser, token);
            return switchTo(parser, HtmlModeInRow);
        }
        // A cell with no row is an error: a tr is implied and the cell is replayed in row.
        if (tag == HtmlTagTh || tag == HtmlTagTd) {
            html_add_parse_error(parser, token);
            clearStackBackToTableBodyContext(parser);
            html_insert_element_of_tag(parser, HtmlTagTr, HtmlFlagByParser | HtmlFlagImplied);
            switchTo(parser, HtmlModeInRow);
            return html_reprocess(parser, false);
        }
    }
    // An end tag for a section must match an open section in table scope; after clearing, the
    // section is the current node and is popped.
    if (token->type == HtmlTokenEndTag && isTableSectionTag(tag)) {
        if (!html_has_element_in_scope(parser, tag, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        clearStackBackToTableBodyContext(parser);
        html_pop_current_node(parser);
        return switchTo(parser, HtmlModeInTable);
    }
    // These start tags, and </table>, close whichever section is open and are replayed in table.
    // The scope test accepts any of the three section tags, so <tbody><tr>…<thead> ends the tbody
    // before the thead.
    bool leavesSection = (token->type == HtmlTokenStartTag &&
                          html_tag_in_list(tag, {HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagTbody,
                                                 HtmlTagTfoot, HtmlTagThead})) ||
                         (token->type == HtmlTokenEndTag && tag == HtmlTagTable);
    if (leavesSection) {
        if (!html_has_element_in_scope(parser, {HtmlTagTbody, HtmlTagThead, HtmlTagTfoot}, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        clearStackBackToTableBodyContext(parser);
        html_pop_current_node(parser);
        switchTo(parser, HtmlModeInTable);
        return html_reprocess(parser, true);
    }
    // These end tags are ignored while a section is open.
    if (token->type == HtmlTokenEndTag &&
        html_tag_in_list(tag, {HtmlTagBody, HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagHtml, HtmlTagTd,
                               HtmlTagTh, HtmlTagTr}))
        return html_error_and_ignore(parser, token);
    // Everything else follows in table's rules, including foster parenting.
    return html_handle_in_table(parser, token);
}

// The "in row" insertion mode
VELMO_HTML_MODE(html_handle_in_row) {
    HtmlTag tag = html_token_tag(token);
    // A cell clears up to the row, is inserted and switches to in cell. The marker is pushed after
    // the cell element, so formatting opened inside the cell stays inside it.
    if (token->type == HtmlTokenStartTag && (tag == HtmlTagTh || tag == HtmlTagTd)) {
        clearStackBackToTableRowContext(parser);
        html_insert_element_from_token(parser, token);
        switchTo(parser, HtmlModeInCell);
        html_push_formatting_marker(parser);
        return true;
    }
    // </tr> needs a row in table scope; the row is popped and the mode returns to in table body.
    if (token->type == HtmlTokenEndTag && tag == HtmlTagTr) {
        if (!html_has_element_in_scope(parser, HtmlTagTr, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        clearStackBackToTableRowContext(parser);
        html_pop_current_node(parser);
        return switchTo(parser, HtmlModeInTableBody);
    }
    // These tokens close the open row and are replayed in table body, so a <tr> inside an open row
    // starts a sibling row.
    bool leavesRow = (token->type == HtmlTokenStartTag &&
                      html_tag_in_list(tag, {HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagTbody, HtmlTagTfoot,
                                             HtmlTagThead, HtmlTagTr})) ||
                     (token->type == HtmlTokenEndTag && tag == HtmlTagTable);
    if (leavesRow) {
        if (!html_has_element_in_scope(parser, HtmlTagTr, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        clearStackBackToTableRowContext(parser);
        html_pop_current_node(parser);
        switchTo(parser, HtmlModeInTableBody);
        return html_reprocess(parser, true);
    }
    // A section end tag must name an open section, otherwise it is an error. With no row in scope
    // it is only ignored. Otherwise the row is closed and the tag is replayed so that in table
    // body closes the section too.
    if (token->type == HtmlTokenEndTag && isTableSectionTag(tag)) {
        if (!html_has_element_in_scope(parser, tag, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        if (!html_has_element_in_scope(parser, HtmlTagTr, HtmlScopeTable))
            return html_ignore_token(parser, token);
        clearStackBackToTableRowContext(parser);
        html_pop_current_node(parser);
        switchTo(parser, HtmlModeInTableBody);
        return html_reprocess(parser, true);
    }
    // These end tags are ignored inside a row.
    if (token->type == HtmlTokenEndTag &&
        html_tag_in_list(tag, {HtmlTagBody, HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagHtml, HtmlTagTd,
                               HtmlTagTh}))
        return html_error_and_ignore(parser, token);
    // Everything else follows in table's rules.
    return html_handle_in_table(parser, token);
}

// The "in cell" insertion mode
VELMO_HTML_MODE(html_handle_in_cell) {
    HtmlTag tag = html_token_tag(token);
    // A matching </td> or </th> needs that cell in table scope. The result of html_close_tags is
    // returned after formatting is cleared back to the cell's marker.
    if (token->type == HtmlTokenEndTag && (tag == HtmlTagTd || tag == HtmlTagTh)) {
        if (!html_has_element_in_scope(parser, tag, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        bool ok = html_close_tags(parser, tag);
        html_clear_active_formatting_elements(parser);
        switchTo(parser, HtmlModeInRow);
        return ok;
    }
    // Table-structure start tags close the open cell and are replayed in row, with closeTheCell's
    // error flag passed on; <td>a<td>b yields two sibling cells.
    if (token->type == HtmlTokenStartTag &&
        html_tag_in_list(tag, {HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagTbody, HtmlTagTd, HtmlTagTfoot,
                               HtmlTagTh, HtmlTagThead, HtmlTagTr})) {
        if (!html_has_element_in_scope(parser, {HtmlTagTd, HtmlTagTh}, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        return html_reprocess(parser, closeTheCell(parser, token));
    }
    // These end tags are ignored inside a cell.
    if (token->type == HtmlTokenEndTag &&
        html_tag_in_list(tag, {HtmlTagBody, HtmlTagCaption, HtmlTagCol, HtmlTagColgroup, HtmlTagHtml}))
        return html_error_and_ignore(parser, token);
    // These end tags close the cell only if the named element is in table scope. The tag is then
    // replayed in row, so </table> inside a cell closes the cell, the row, the section and finally
    // the table.
    if (token->type == HtmlTokenEndTag &&
        html_tag_in_list(tag, {HtmlTagTable, HtmlTagTbody, HtmlTagTfoot, HtmlTagThead, HtmlTagTr})) {
        if (!html_has_element_in_scope(parser, tag, HtmlScopeTable))
            return html_error_and_ignore(parser, token);
        return html_reprocess(parser, closeTheCell(parser, token));
    }
    // Everything else follows in body's rules, so a cell holds ordinary flow content.
    return html_handle_in_body(parser, token);
}

}  // namespace velmo
