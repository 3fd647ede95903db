// The "in body" insertion mode: the bulk of the tree-construction rules, split by token kind
// and, for tags, into one function per group of tag names.

#include <cstring>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// Label text used when an isindex tag has no prompt attribute.
constexpr const char* kIsindexPrompt = "This is a searchable index. Enter search keywords: ";

bool isHeading(HtmlTag tag) {
    // Relies on H1 through H6 being consecutive in HtmlTag.
    return tag >= HtmlTagH1 && tag <= HtmlTagH6;
}

bool templateOpen(HtmlParser* parser) {
    return html_has_open_element(parser, HtmlTagTemplate);
}

// True when the second open element is body (nothing has replaced it).
bool secondElementIsBody(HtmlParser* parser) {
    // The count check comes first, so index 1 is read only when it exists. With only html open,
    // for example in a fragment, the result is false.
    return html_open_element_count(parser) >= 2 && html_node_is(html_open_element_at(parser, 1), HtmlTagBody);
}

// ---- Characters ---------------------------------------------------------------------------

bool characterToken(HtmlParser* parser, HtmlToken* token) {
    // Formatting elements closed too early are reopened first, so the text lands inside them. For
    // example, "<b><p></b>x" puts x inside a new b.
    html_reconstruct_formatting(parser);
    html_insert_text_token(parser, token);
    // Whitespace alone leaves framesetOk set, so a frameset may still replace the body.
    if (token->type != HtmlTokenWhitespace)
        parser->parserState->framesetOk = false;
    return true;
}

// ---- Start tags ---------------------------------------------------------------------------

bool startHtml(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    // Inside a template, a stray html tag's attributes are dropped. Elsewhere they go onto the
    // root, which is open element 0.
    if (templateOpen(parser)) {
        html_ignore_token(parser, token);
        return false;
    }
    html_merge_attributes(parser, token, html_open_element_at(parser, 0));
    return false;
}

bool startBody(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    // Ignored when the second element is not body (a fragment, or only html open) or a template is
    // open. Otherwise its attributes are merged onto the existing body.
    if (!secondElementIsBody(parser) || templateOpen(parser)) {
        html_ignore_token(parser, token);
        return false;
    }
    parser->parserState->framesetOk = false;
    html_merge_attributes(parser, token, html_open_element_at(parser, 1));
    return false;
}

bool startFrameset(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    html_add_parse_error(parser, token);
    // A frameset can replace the body only while nothing has cleared framesetOk. Text or most
    // elements in the body clear it.
    if (!secondElementIsBody(parser) || !state->framesetOk) {
        html_ignore_token(parser, token);
        return false;
    }
    HtmlNode* body = html_open_element_at(parser, 1);
    // Everything but html is popped and the formatting list emptied before the body is detached.
    // No open or listed node may point into the removed subtree.
    while (html_open_element_count(parser) > 1)
        html_pop_current_node(parser);
    html_clear_active_formatting_elements(parser);
    html_remove_from_parent(parser, body);
    // The body and everything in it leave the tree: no node of it is open or in the formatting
    // list now, and no pointer of the parser may keep one. The DOM layer takes the subtree when
    // it asks to (scripts may hold the body); otherwise it is freed.
    if (state->formElement && html_node_is_inside(state->formElement, body))
        state->formElement = nullptr;
    if (parser->lastElement && html_node_is_inside(parser->lastElement, body))
        parser->lastElement = nullptr;
    // With a detachedSubtree callback, the body is handed to it and not freed. Without one, it is
    // destroyed here.
    if (parser->options->detachedSubtree)
        parser->options->detachedSubtree(parser->options->userData, body);
    else
        html_destroy_node(parser, body);
    // Notifies the rest of the parser that the tree changed shape.
    html_note_structure_change(parser);
    html_insert_element_from_token(parser, token);
    state->insertionMode = HtmlModeInFrameset;
    return false;
}

bool startBlock(HtmlParser* parser, HtmlToken* token) {
    // Closing an open p may record an error; that result becomes the status.
    bool ok = html_close_p_in_button_scope(parser);
    html_insert_element_from_token(parser, token);
    return ok;
}

bool startHeading(HtmlParser* parser, HtmlToken* token) {
    bool ok = html_close_p_in_button_scope(parser);
    HtmlNode* current = html_get_current_node(parser);
    // An HTML heading on top is popped with an error, so "<h1><h2>" makes two siblings, not nested
    // headings.
    if (!html_error_unless(parser, token,
                           !(current->v.element.tagNamespace == HtmlNamespaceHtml && isHeading(current->v.element.tag)))) {
        html_pop_current_node(parser);
        ok = false;
    }
    html_insert_element_from_token(parser, token);
    return ok;
}

bool startPreOrListing(HtmlParser* parser, HtmlToken* token) {
    bool ok = html_close_p_in_button_scope(parser);
    html_insert_element_from_token(parser, token);
    // A newline right after the start tag is dropped, so "<pre>\nx" holds just "x".
    parser->parserState->ignoreNextLinefeed = true;
    parser->parserState->framesetOk = false;
    return ok;
}

bool startForm(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    bool inTemplate = templateOpen(parser);
    // Outside a template only one form may be open at a time, tracked by formElement. Inside a
    // template, nested forms are inserted but never stored.
    if (state->formElement && !inTemplate)
        return html_error_and_ignore(parser, token);
    bool ok = html_close_p_in_button_scope(parser);
    HtmlNode* form = html_insert_element_from_token(parser, token);
    if (!inTemplate)
        state->formElement = form;
    return ok;
}

// li, dd and dt close an open item of their kind first.
bool startListItem(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    state->framesetOk = false;
    HtmlTag tag = token->v.startTag.tag;
    bool ok = true;
    // Walks from the top of the stack. An li start tag closes an open li. A dd or dt closes an
    // open dd or dt. For example, "<li><div><li>" closes the first li, because div does not stop
    // the walk.
    for (uint32_t i = html_open_element_count(parser); i-- > 0;) {
        HtmlNode* node = html_open_element_at(parser, i);
        const HtmlElement& element = node->v.element;
        bool isHtml = element.tagNamespace == HtmlNamespaceHtml;
        HtmlTag matched = HtmlTagNone;
        if (isHtml && tag == HtmlTagLi && element.tag == HtmlTagLi)
            matched = HtmlTagLi;
        else if (isHtml && tag != HtmlTagLi && (element.tag == HtmlTagDd || element.tag == HtmlTagDt))
            matched = element.tag;
        if (matched != HtmlTagNone) {
            ok = html_close_tags(parser, matched);
            break;
        }
        // Other special elements stop the search, so an li inside a nested ul or a table cell
        // never closes an outer li.
        if (html_node_in_set(node, kHtmlSpecialSet) &&
            !(isHtml && (element.tag == HtmlTagAddress || element.tag == HtmlTagDiv || element.tag == HtmlTagP)))
            break;
    }
    // The close comes before "&& ok" so it always runs. Written the other way round, a false ok
    // would skip closing the p.
    ok = html_close_p_in_button_scope(parser) && ok;
    html_insert_element_from_token(parser, token);
    return ok;
}

bool startPlaintext(HtmlParser* parser, HtmlToken* token) {
    bool ok = html_close_p_in_button_scope(parser);
    html_insert_element_from_token(parser, token);
    // The tokenizer never leaves plaintext, so everything after this tag becomes text of this
    // element.
    parser->tokenizerState->state = HtmlLexPlaintext;
    return ok;
}

bool startButton(HtmlParser* parser, HtmlToken* token) {
    bool ok = true;
    // A button inside an open button closes the earlier one first, so buttons never nest.
    if (html_has_element_in_scope(parser, HtmlTagButton)) {
        html_add_parse_error(parser, token);
        html_generate_implied_end_tags(parser);
        html_pop_until(parser, HtmlTagButton);
        ok = false;
    }
    html_reconstruct_formatting(parser);
    html_insert_element_from_token(parser, token);
    parser->parserState->framesetOk = false;
    return ok;
}

bool startA(HtmlParser* parser, HtmlToken* token) {
    bool ok = true;
    // An a start tag while an a is still in the formatting list runs the adoption agency for a.
    // Then it removes the old a from the list and the stack, in case that run left it in either.
    if (HtmlNode* previous = html_find_formatting_element(parser, HtmlTagA)) {
        html_add_parse_error(parser, token);
        ok = false;
        html_adoption_agency(parser, token, HtmlTagA);
        HtmlVector* list = &parser->parserState->activeFormattingElements;
        int index = html_vector_index_of(list, previous);
        if (index >= 0) {
            html_vector_remove_at(parser, static_cast<uint32_t>(index), list);
            html_note_structure_change(parser);
        }
        html_remove_from_open_elements(parser, previous);
    }
    html_reconstruct_formatting(parser);
    html_add_formatting_element(parser, html_insert_element_from_token(parser, token));
    return ok;
}

bool startFormatting(HtmlParser* parser, HtmlToken* token) {
    html_reconstruct_formatting(parser);
    // The new element is pushed onto the active formatting list so it can be reopened later.
    html_add_formatting_element(parser, html_insert_element_from_token(parser, token));
    return true;
}

bool startNobr(HtmlParser* parser, HtmlToken* token) {
    bool ok = true;
    html_reconstruct_formatting(parser);
    // Formatting is reconstructed before the scope check, so a reopened nobr counts as in scope.
    // It is reconstructed again after the adoption agency runs.
    if (html_has_element_in_scope(parser, HtmlTagNobr)) {
        html_add_parse_error(parser, token);
        ok = false;
        html_adoption_agency(parser, token, HtmlTagNobr);
        html_reconstruct_formatting(parser);
    }
    html_add_formatting_element(parser, html_insert_element_from_token(parser, token));
    return ok;
}

bool startAppletMarqueeObject(HtmlParser* parser, HtmlToken* token) {
    html_reconstruct_formatting(parser);
    html_insert_element_from_token(parser, token);
    // The marker stops formatting reconstruction from reaching past this element. The matching end
    // tag clears the list back to it.
    html_push_formatting_marker(parser);
    parser->parserState->framesetOk = false;
    return true;
}

bool startTable(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    bool ok = true;
    // In quirks mode an open p is not closed, so "<p><table>" puts the table inside the p.
    if (parser->output->document->v.document.quirksMode != HtmlQuirks)
        ok = html_close_p_in_button_scope(parser);
    html_insert_element_from_token(parser, token);
    state->framesetOk = false;
    state->insertionMode = HtmlModeInTable;
    return ok;
}

bool startVoidFormatting(HtmlParser* parser, HtmlToken* token) {
    html_reconstruct_formatting(parser);
    html_insert_void_element(parser, token);
    parser->parserState->framesetOk = false;
    return true;
}

bool startInput(HtmlParser* parser, HtmlToken* token) {
    html_reconstruct_formatting(parser);
    const HtmlAttribute* type = html_get_attribute(&token->v.startTag.attributes, "type");
    // A hidden input keeps framesetOk; the type value is matched ASCII case-insensitively.
    bool hidden = type && html_stringz_equal_ignoring_case(type->value, "hidden");
    html_insert_void_element(parser, token);
    if (!hidden)
        parser->parserState->framesetOk = false;
    return true;
}

bool startHr(HtmlParser* parser, HtmlToken* token) {
    bool ok = html_close_p_in_button_scope(parser);
    html_insert_void_element(parser, token);
    parser->parserState->framesetOk = false;
    return ok;
}

// The older standard's image rule: an image start tag is an img start tag.
bool startImage(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    // The token's tag is rewritten before insertion, so the node is a real img. HtmlFlagFromImage
    // records that the source said image.
    token->v.startTag.tag = HtmlTagImg;
    html_reconstruct_formatting(parser);
    HtmlNode* img = html_insert_void_element(parser, token);
    img->parseFlags |= HtmlFlagFromImage;
    parser->parserState->framesetOk = false;
    return false;
}

// isindex expands to a form holding hr, label (prompt text), input name=isindex and hr.
bool startIsindex(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    html_add_parse_error(parser, token);
    bool inTemplate = templateOpen(parser);
    // Ignored while a form is open outside a template, as a form start tag would be.
    if (state->formElement && !inTemplate) {
        html_ignore_token(parser, token);
        return false;
    }
    // Acknowledged up front because the expansion pops every element it makes. The result of
    // closing a p is not used, since the status is already false.
    html_acknowledge_self_closing_tag(parser);
    html_close_p_in_button_scope(parser);
    state->framesetOk = false;
    // Every generated node carries these flags to mark it as made by the parser from isindex.
    constexpr uint32_t kFlags = HtmlFlagByParser | HtmlFlagFromIsindex;
    HtmlVector* attributes = &token->v.startTag.attributes;

    HtmlNode* form = html_insert_element_of_tag(parser, HtmlTagForm, kFlags);
    if (!inTemplate)
        state->formElement = form;
    HtmlAttribute* action = html_get_attribute(attributes, "action");
    // The action attribute moves off the token onto the form, so the loop below does not see it.
    if (action) {
        html_vector_remove(parser, action, attributes);
        html_vector_add(parser, action, &form->v.element.attributes);
    }
    html_insert_element_of_tag(parser, HtmlTagHr, kFlags);
    html_pop_current_node(parser);
    html_insert_element_of_tag(parser, HtmlTagLabel, kFlags);

    HtmlAttribute* prompt = html_get_attribute(attributes, "prompt");
    const char* text = prompt ? prompt->value : kIsindexPrompt;
    HtmlTextBuffer* pending = &state->textNode;
    // The prompt joins the pending text buffer. When the buffer is empty, its start and position
    // are set to the isindex tag, so the label text maps to it. An empty prompt adds no bytes and
    // leaves the type unchanged.
    if (pending->buffer.length == 0) {
        pending->start = token->sourceText.data;
        pending->startPosition = token->position;
    }
    html_string_buffer_append_bytes(parser, text, std::strlen(text), &pending->buffer);
    if (pending->buffer.length)
        pending->type = HtmlNodeText;

    HtmlNode* input = html_insert_element_of_tag(parser, HtmlTagInput, kFlags);
    HtmlVector* inputAttributes = &input->v.element.attributes;
    // Every remaining attribute except prompt and name moves to the input. Its slot on the token
    // is nulled so the token no longer refers to it when destroyed.
    for (uint32_t i = 0; i < attributes->length; ++i) {
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(attributes->data[i]);
        if (!attribute || attribute == prompt || std::strcmp(attribute->name, "name") == 0)
            continue;
        html_vector_add(parser, attribute, inputAttributes);
        attributes->data[i] = nullptr;
    }
    // The generated input always gets name="isindex"; any name given on the tag is left behind.
    HtmlAttribute* name = static_cast<HtmlAttribute*>(html_parser_allocate(parser, sizeof(HtmlAttribute)));
    *name = HtmlAttribute{};
    name->attributeNamespace = HtmlAttributeNamespaceNone;
    name->name = html_copy_stringz(parser, "name");
    name->value = html_copy_stringz(parser, "isindex");
    html_vector_add(parser, name, inputAttributes);
    // The pops unwind in reverse order: input, label, then a second hr, then the form.
    html_pop_current_node(parser);  // input
    html_pop_current_node(parser);  // label
    html_insert_element_of_tag(parser, HtmlTagHr, kFlags);
    html_pop_current_node(parser);
    html_pop_current_node(parser);  // form
    // Clears formElement because the generated form is already closed.
    if (!inTemplate)
        state->formElement = nullptr;
    // The token is fully consumed here, so it is destroyed rather than handed on.
    html_token_destroy(parser, token);
    return false;
}

bool startTextarea(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    html_insert_element_from_token(parser, token);
    state->ignoreNextLinefeed = true;
    // Switches the tokenizer to RCDATA and saves the mode, so the text mode can return to it at
    // the end tag.
    parser->tokenizerState->state = HtmlLexRcdata;
    state->originalInsertionMode = state->insertionMode;
    state->framesetOk = false;
    state->insertionMode = HtmlModeText;
    return true;
}

bool startXmp(HtmlParser* parser, HtmlToken* token) {
    bool ok = html_close_p_in_button_scope(parser);
    html_reconstruct_formatting(parser);
    parser->parserState->framesetOk = false;
    // The generic raw-text path inserts the element and switches the tokenizer and mode for the
    // element's content.
    html_run_generic_parsing(parser, token, HtmlLexRawtext);
    return ok;
}

bool startSelect(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    html_reconstruct_formatting(parser);
    html_insert_element_from_token(parser, token);
    state->framesetOk = false;
    HtmlInsertionMode mode = state->insertionMode;
    // A select opened from any table mode gets the in-table variant, so table tags can still close
    // it.
    bool inTable = mode == HtmlModeInTable || mode == HtmlModeInCaption || mode == HtmlModeInTableBody ||
                   mode == HtmlModeInRow || mode == HtmlModeInCell;
    state->insertionMode = inTable ? HtmlModeInSelectInTable : HtmlModeInSelect;
    return true;
}

bool startOption(HtmlParser* parser, HtmlToken* token) {
    // An open option is closed by the next option or optgroup.
    if (html_current_node_is(parser, HtmlTagOption))
        html_pop_current_node(parser);
    html_reconstruct_formatting(parser);
    html_insert_element_from_token(parser, token);
    return true;
}

bool startRubyBase(HtmlParser* parser, HtmlToken* token) {
    bool ok = true;
    if (html_has_element_in_scope(parser, HtmlTagRuby)) {
        // Implied end tags close any open rb, rt, rp or rtc before the new element. The current
        // node should then be ruby.
        html_generate_implied_end_tags(parser);
        ok = html_error_unless(parser, token, html_current_node_is(parser, HtmlTagRuby));
    }
    html_insert_element_from_token(parser, token);
    return ok;
}

bool startRubyText(HtmlParser* parser, HtmlToken* token) {
    bool ok = true;
    if (html_has_element_in_scope(parser, HtmlTagRuby)) {
        // rtc is exempted, so rt and rp may sit inside an open rtc.
        html_generate_implied_end_tags(parser, HtmlTagRtc);
        ok = html_error_unless(parser, token,
                               html_current_node_is(parser, HtmlTagRuby) || html_current_node_is(parser, HtmlTagRtc));
    }
    html_insert_element_from_token(parser, token);
    return ok;
}

bool startForeignRoot(HtmlParser* parser, HtmlToken* token, HtmlNamespace ns) {
    html_reconstruct_formatting(parser);
    if (ns == HtmlNamespaceMathml)
        html_adjust_mathml_attributes(parser, token);
    else
        html_adjust_svg_attributes(parser, token);
    html_adjust_foreign_attributes(parser, token);
    uint32_t errorsBefore = parser->output->errors.length;
    html_insert_foreign_element(parser, token, ns);
    if (token->v.startTag.isSelfClosing) {
        html_pop_current_node(parser);
        html_acknowledge_self_closing_tag(parser);
    }
    // The status is false if inserting the element recorded an error.
    return parser->output->errors.length == errorsBefore;
}

bool startOther(HtmlParser* parser, HtmlToken* token) {
    html_reconstruct_formatting(parser);
    html_insert_element_from_token(parser, token);
    return true;
}

bool startTag(HtmlParser* parser, HtmlToken* token) {
    switch (token->v.startTag.tag) {
    case HtmlTagHtml:
        return startHtml(parser, token);
    case HtmlTagBase:
    case HtmlTagBasefont:
    case HtmlTagBgsound:
    case HtmlTagLink:
    case HtmlTagMenuitem:
    case HtmlTagMeta:
    case HtmlTagNoframes:
    case HtmlTagScript:
    case HtmlTagStyle:
    case HtmlTagTemplate:
    case HtmlTagTitle:
        // Head-level tags keep their in-head handling even when they appear in the body.
        return html_handle_in_head(parser, token);
    case HtmlTagBody:
        return startBody(parser, token);
    case HtmlTagFrameset:
        return startFrameset(parser, token);
    case HtmlTagAddress:
    case HtmlTagArticle:
    case HtmlTagAside:
    case HtmlTagBlockquote:
    case HtmlTagCenter:
    case HtmlTagDetails:
    case HtmlTagDir:
    case HtmlTagDiv:
    case HtmlTagDl:
    case HtmlTagFieldset:
    case HtmlTagFigcaption:
    case HtmlTagFigure:
    case HtmlTagFooter:
    case HtmlTagHeader:
    case HtmlTagHgroup:
    case HtmlTagMain:
    case HtmlTagMenu:
    case HtmlTagNav:
    case HtmlTagOl:
    case HtmlTagP:
    case HtmlTagSection:
    case HtmlTagSummary:
    case HtmlTagUl:
        return startBlock(parser, token);
    case HtmlTagH1:
    case HtmlTagH2:
    case HtmlTagH3:
    case HtmlTagH4:
    case HtmlTagH5:
    case HtmlTagH6:
        return startHeading(parser, token);
    case HtmlTagPre:
    case HtmlTagListing:
        return startPreOrListing(parser, token);
    case HtmlTagForm:
        return startForm(parser, token);
    case HtmlTagLi:
    case HtmlTagDd:
    case HtmlTagDt:
        return startListItem(parser, token);
    case HtmlTagPlaintext:
        return startPlaintext(parser, token);
    case HtmlTagButton:
        return startButton(parser, token);
    case HtmlTagA:
        return startA(parser, token);
    case HtmlTagB:
    case HtmlTagBig:
    case HtmlTagCode:
    case HtmlTagEm:
    case HtmlTagFont:
    case HtmlTagI:
    case HtmlTagS:
    case HtmlTagSmall:
    case HtmlTagStrike:
    case HtmlTagStrong:
    case HtmlTagTt:
    case HtmlTagU:
        return startFormatting(parser, token);
    case HtmlTagNobr:
        return startNobr(parser, token);
    case HtmlTagApplet:
    case HtmlTagMarquee:
    case HtmlTagObject:
        return startAppletMarqueeObject(parser, token);
    case HtmlTagTable:
        return startTable(parser, token);
    case HtmlTagArea:
    case HtmlTagBr:
    case HtmlTagEmbed:
    case HtmlTagImg:
    case HtmlTagKeygen:
    case HtmlTagWbr:
        return startVoidFormatting(parser, token);
    case HtmlTagInput:
        return startInput(parser, token);
    case HtmlTagParam:
    case HtmlTagSource:
    case HtmlTagTrack:
        // These void elements neither reconstruct formatting nor clear framesetOk.
        html_insert_void_element(parser, token);
        return true;
    case HtmlTagHr:
        return startHr(parser, token);
    case HtmlTagImage:
        return startImage(parser, token);
    case HtmlTagIsindex:
        return startIsindex(parser, token);
    case HtmlTagTextarea:
        return startTextarea(parser, token);
    case HtmlTagXmp:
        return startXmp(parser, token);
    case HtmlTagIframe:
        // iframe clears framesetOk; noembed does not.
        parser->parserState->framesetOk = false;
        return html_run_generic_parsing(parser, token, HtmlLexRawtext);
    case HtmlTagNoembed:
        return html_run_generic_parsing(parser, token, HtmlLexRawtext);
    case HtmlTagSelect:
        return startSelect(parser, token);
    case HtmlTagOptgroup:
    case HtmlTagOption:
        return startOption(parser, token);
    case HtmlTagRb:
    case HtmlTagRtc:
        return startRubyBase(parser, token);
    case HtmlTagRp:
    case HtmlTagRt:
        return startRubyText(parser, token);
    case HtmlTagMath:
        return startForeignRoot(parser, token, HtmlNamespaceMathml);
    case HtmlTagSvg:
        return startForeignRoot(parser, token, HtmlNamespaceSvg);
    case HtmlTagCaption:
    case HtmlTagCol:
    case HtmlTagColgroup:
    case HtmlTagFrame:
    case HtmlTagHead:
    case HtmlTagTbody:
    case HtmlTagTd:
    case HtmlTagTfoot:
    case HtmlTagTh:
    case HtmlTagThead:
    case HtmlTagTr:
        // Table parts, frame and head have no meaning in body, so they are reported and dropped.
        return html_error_and_ignore(parser, token);
    default:
        return startOther(parser, token);
    }
}

// ---- End tags -----------------------------------------------------------------------------

// Elements that may stay open at the end of the body without an error.
bool mayStayOpenAtEnd(const HtmlNode* node, bool withOptionsAndRuby) {
    // A foreign element never counts as allowed to stay open.
    if (node->v.element.tagNamespace != HtmlNamespaceHtml)
        return false;
    switch (node->v.element.tag) {
    case HtmlTagDd:
    case HtmlTagDt:
    case HtmlTagLi:
    case HtmlTagP:
    case HtmlTagTbody:
    case HtmlTagTd:
    case HtmlTagTfoot:
    case HtmlTagTh:
    case HtmlTagThead:
    case HtmlTagTr:
    case HtmlTagBody:
    case HtmlTagHtml:
        return true;
    case HtmlTagOptgroup:
    case HtmlTagOption:
    case HtmlTagRb:
    case HtmlTagRp:
    case HtmlTagRt:
    case HtmlTagRtc:
        // Option, optgroup and ruby elements may stay open only at a body or html end tag. At the
        // end of file they count as errors.
        return withOptionsAndRuby;
    default:
        return false;
    }
}

bool anyOpenElementMustClose(HtmlParser* parser, bool withOptionsAndRuby) {
    // Scans the whole stack once and stops at the first element that must close.
    for (uint32_t i = 0; i < html_open_element_count(parser); ++i) {
        if (!mayStayOpenAtEnd(html_open_element_at(parser, i), withOptionsAndRuby))
            return true;
    }
    return false;
}

bool endBodyOrHtml(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    // Without a body in scope, for example in some fragments, the end tag is ignored.
    if (!html_has_element_in_scope(parser, HtmlTagBody))
        return html_error_and_ignore(parser, token);
    bool ok = html_error_unless(parser, token, !anyOpenElementMustClose(parser, true));
    state->insertionMode = HtmlModeAfterBody;
    if (token->v.endTag == HtmlTagHtml)
        return html_reprocess(parser, ok);
    // The body stays open until the end; it records where its end tag stood.
    HtmlNode* body = html_open_element_at(parser, 1);
    if (html_node_is(body, HtmlTagBody)) {
        body->v.element.endPosition = token->position;
        body->v.element.endTagText = token->sourceText;
    }
    return ok;
}

bool endBlock(HtmlParser* parser, HtmlToken* token) {
    HtmlTag tag = token->v.endTag;
    if (!html_has_element_in_scope(parser, tag))
        return html_error_and_ignore(parser, token);
    // Implied end tags and the pop are done by html_close_tags, which also decides the status.
    return html_close_tags(parser, tag);
}

bool endForm(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    // Inside a template, the form pointer is not used, and a form closes like an ordinary block.
    if (templateOpen(parser)) {
        if (!html_has_element_in_scope(parser, HtmlTagForm))
            return html_error_and_ignore(parser, token);
        return html_close_tags(parser, HtmlTagForm);
    }
    HtmlNode* form = state->formElement;
    // formElement is cleared before any check, even when the end tag then turns out to be ignored.
    state->formElement = nullptr;
    if (!form || !html_is_open(parser, form))
        return html_error_and_ignore(parser, token);
    // In scope: no boundary lies between the top of the stack and the form.
    for (uint32_t i = html_open_element_count(parser); i-- > 0;) {
        HtmlNode* node = html_open_element_at(parser, i);
        if (node == form)
            break;
        if (html_node_in_set(node, kHtmlScopeBoundary))
            return html_error_and_ignore(parser, token);
    }
    html_generate_implied_end_tags(parser);
    bool ok = html_error_unless(parser, token, html_get_current_node(parser) == form);
    // When other elements sit above the form, only the form leaves the stack; the elements above
    // stay open.
    if (ok)
        html_pop_current_node(parser);
    else
        html_remove_from_open_elements(parser, form);
    return ok;
}

bool endP(HtmlParser* parser, HtmlToken* token) {
    // With no p in button scope, an empty p is made and the end tag is reprocessed, where it
    // closes that new p. So "</p>" alone yields "<p></p>".
    if (!html_has_element_in_scope(parser, HtmlTagP, HtmlScopeButton)) {
        // A p made for the stray end tag, which the reprocessed token then closes.
        html_add_parse_error(parser, token);
        html_insert_element_of_tag(parser, HtmlTagP, HtmlFlagByParser | HtmlFlagFromEndTag);
        return html_reprocess(parser, false);
    }
    return html_close_tags(parser, HtmlTagP);
}

bool endListItem(HtmlParser* parser, HtmlToken* token) {
    HtmlTag tag = token->v.endTag;
    // li uses list-item scope, so an li outside the nearest list is not closed. dd and dt use
    // default scope.
    HtmlScope scope = tag == HtmlTagLi ? HtmlScopeListItem : HtmlScopeDefault;
    if (!html_has_element_in_scope(parser, tag, scope))
        return html_error_and_ignore(parser, token);
    return html_close_tags(parser, tag);
}

bool endHeading(HtmlParser* parser, HtmlToken* token) {
    // Any heading end tag closes the nearest open heading of any level. "<h1></h2>" closes the h1
    // with an error.
    if (!html_has_element_in_scope(parser, {HtmlTagH1, HtmlTagH2, HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6},
                                   HtmlScopeDefault))
        return html_error_and_ignore(parser, token);
    html_generate_implied_end_tags(parser);
    bool ok = html_error_unless(parser, token, html_current_node_is(parser, token->v.endTag));
    html_pop_until_one_of(parser, {HtmlTagH1, HtmlTagH2, HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6});
    return ok;
}

bool endAppletMarqueeObject(HtmlParser* parser, HtmlToken* token) {
    HtmlTag tag = token->v.endTag;
    if (!html_has_element_in_scope(parser, tag, HtmlScopeTable))
        return html_error_and_ignore(parser, token);
    bool ok = html_close_tags(parser, tag);
    // Clears the formatting list back to the marker pushed at the start tag.
    html_clear_active_formatting_elements(parser);
    return ok;
}

bool endBr(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    html_reconstruct_formatting(parser);
    // "</br>" is reported and treated as a br element.
    html_insert_element_of_tag(parser, HtmlTagBr, HtmlFlagByParser | HtmlFlagFromEndTag);
    html_pop_current_node(parser);
    return false;
}

bool sameUnknownName(const HtmlNode* node, HtmlStringPiece name) {
    return html_same_name(html_source_name(node->v.element.startTagText), name);
}

bool endOther(HtmlParser* parser, HtmlToken* token) {
    HtmlTag tag = token->v.endTag;
    HtmlStringPiece name = html_source_name(token->sourceText);
    // No element of the name open: the walk could only end at a special element.
    if (tag != HtmlTagUnknown ? !html_has_open_element(parser, tag)
                              : !html_name_may_be_open(parser, name, false))
        return html_error_and_ignore(parser, token);
    uint32_t count = html_open_element_count(parser);
    // Searches at most kHtmlEndTagSearchLimit elements from the top.
    uint32_t bottom = count > kHtmlEndTagSearchLimit ? count - kHtmlEndTagSearchLimit : 0;
    for (uint32_t i = count; i-- > bottom;) {
        HtmlNode* node = html_open_element_at(parser, i);
        // Unknown tags share one id, so their written names are also compared.
        if (html_node_is(node, tag) && (tag != HtmlTagUnknown || sameUnknownName(node, name))) {
            // Implied end tags skip the tag itself, then the stack is popped down to and including
            // the match.
            html_generate_implied_end_tags(parser, tag);
            html_pop_until_node(parser, node);
            return true;
        }
        // A special element stops the search, so "<div><span><p></span>" ignores the span end tag.
        if (html_node_in_set(node, kHtmlSpecialSet))
            return html_error_and_ignore(parser, token);
    }
    // Beyond the search's bound (the bottom of the stack, html, is special).
    return html_error_and_ignore(parser, token);
}

bool endTag(HtmlParser* parser, HtmlToken* token) {
    switch (token->v.endTag) {
    case HtmlTagTemplate:
        return html_handle_in_head(parser, token);
    case HtmlTagBody:
    case HtmlTagHtml:
        return endBodyOrHtml(parser, token);
    case HtmlTagAddress:
    case HtmlTagArticle:
    case HtmlTagAside:
    case HtmlTagBlockquote:
    case HtmlTagButton:
    case HtmlTagCenter:
    case HtmlTagDetails:
    case HtmlTagDir:
    case HtmlTagDiv:
    case HtmlTagDl:
    case HtmlTagFieldset:
    case HtmlTagFigcaption:
    case HtmlTagFigure:
    case HtmlTagFooter:
    case HtmlTagHeader:
    case HtmlTagHgroup:
    case HtmlTagListing:
    case HtmlTagMain:
    case HtmlTagMenu:
    case HtmlTagNav:
    case HtmlTagOl:
    case HtmlTagPre:
    case HtmlTagSection:
    case HtmlTagSummary:
    case HtmlTagUl:
        return endBlock(parser, token);
    case HtmlTagForm:
        return endForm(parser, token);
    case HtmlTagP:
        return endP(parser, token);
    case HtmlTagLi:
    case HtmlTagDd:
    case HtmlTagDt:
        return endListItem(parser, token);
    case HtmlTagH1:
    case HtmlTagH2:
    case HtmlTagH3:
    case HtmlTagH4:
    case HtmlTagH5:
    case HtmlTagH6:
        return endHeading(parser, token);
    case HtmlTagA:
    case HtmlTagB:
    case HtmlTagBig:
    case HtmlTagCode:
    case HtmlTagEm:
    case HtmlTagFont:
    case HtmlTagI:
    case HtmlTagNobr:
    case HtmlTagS:
    case HtmlTagSmall:
    case HtmlTagStrike:
    case HtmlTagStrong:
    case HtmlTagTt:
    case HtmlTagU: {
        // Errors are recorded inside; with no such formatting element open the end tag is ignored.
        uint32_t errorsBefore = parser->output->errors.length;
        html_adoption_agency(parser, token, token->v.endTag);
        return parser->output->errors.length == errorsBefore;
    }
    case HtmlTagApplet:
    case HtmlTagMarquee:
    case HtmlTagObject:
        return endAppletMarqueeObject(parser, token);
    case HtmlTagBr:
        return endBr(parser, token);
    default:
        return endOther(parser, token);
    }
}

bool endOfFile(HtmlParser* parser, HtmlToken* token) {
    // One error when anything but these is left open (not one per element: a page of 50,000
    // unclosed elements would otherwise copy the stack 50,000 times).
    bool ok = html_error_unless(parser, token, !anyOpenElementMustClose(parser, false));
    // With templates still open, the end of file is also handled by the template rules, and both
    // statuses must hold.
    if (parser->parserState->templateInsertionModes.length)
        return html_handle_in_template(parser, token) && ok;
    return ok;
}

}  // namespace

// The "in body" insertion mode
VELMO_HTML_MODE(html_handle_in_body) {
    switch (token->type) {
    case HtmlTokenCharacter:
    case HtmlTokenWhitespace:
    case HtmlTokenCdata:
        return characterToken(parser, token);
    case HtmlTokenNul:
        // U+0000 in body text is reported and dropped, unlike in foreign content, where it becomes
        // U+FFFD.
        return html_error_and_ignore(parser, token);
    case HtmlTokenComment:
        html_append_comment(parser, token, html_get_current_node(parser));
        return true;
    case HtmlTokenDoctype:
        return html_error_and_ignore(parser, token);
    case HtmlTokenStartTag:
        return startTag(parser, token);
    case HtmlTokenEndTag:
        return endTag(parser, token);
    case HtmlTokenEof:
        return endOfFile(parser, token);
    }
    return true;
}

}  // namespace velmo
