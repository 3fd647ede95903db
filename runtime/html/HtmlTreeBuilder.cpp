// The tree builder's core: its state, the per-token dispatch between the insertion modes and
// foreign content, making and inserting nodes (with foster parenting), pending text, comments,
// popping, fragment set-up, the end of parsing and error records.

#include "runtime/html/HtmlTreeBuilder.h"

#include <cassert>
#include <cstring>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

// An empty node that stands between groups in the active formatting list; code must compare
// against its address, never its contents, since no real node shares that address.
const HtmlNode HtmlFormattingMarker = {};

// Indexed directly by HtmlInsertionMode in html_handle_token, so the order here must follow the
// enum's values from HtmlModeInitial (0) to HtmlModeAfterAfterFrameset (22).
const HtmlInsertionModeHandler kHtmlInsertionModes[kHtmlInsertionModeCount] = {
    html_handle_initial,
    html_handle_before_html,
    html_handle_before_head,
    html_handle_in_head,
    html_handle_in_head_noscript,
    html_handle_after_head,
    html_handle_in_body,
    html_handle_text,
    html_handle_in_table,
    html_handle_in_table_text,
    html_handle_in_caption,
    html_handle_in_column_group,
    html_handle_in_table_body,
    html_handle_in_row,
    html_handle_in_cell,
    html_handle_in_select,
    html_handle_in_select_in_table,
    html_handle_in_template,
    html_handle_after_body,
    html_handle_in_frameset,
    html_handle_after_frameset,
    html_handle_after_after_body,
    html_handle_after_after_frameset,
};

// ---- State ----------------------------------------------------------------------------------

void html_parser_state_init(HtmlParser* parser) {
    HtmlParserState* state = static_cast<HtmlParserState*>(html_parser_allocate(parser, sizeof(HtmlParserState)));
    // Zeroing sets every pointer to null, every flag to false, all open-name counts and
    // structureVersion to 0; the lines below then set only the fields that need another value.
    std::memset(state, 0, sizeof(HtmlParserState));
    parser->parserState = state;
    state->insertionMode = HtmlModeInitial;
    state->originalInsertionMode = HtmlModeInitial;
    html_vector_init(parser, 10, &state->openElements);
    html_vector_init(parser, 5, &state->activeFormattingElements);
    html_vector_init(parser, 5, &state->templateInsertionModes);
    // framesetOk starts true, and body text or other content later clears it.
    state->framesetOk = true;
    html_string_buffer_init(parser, &state->textNode.buffer);
    // The pending text counts as whitespace until a non-whitespace character is added to it.
    state->textNode.type = HtmlNodeWhitespace;
    // structureVersion starts at 0 from the memset, so this all-ones value can never match it at
    // first, and the first reconstruction check always runs.
    state->reconstructCheckedVersion = ~uint64_t{0};
}

// Returns at once when there is no state, and clears parser->parserState at the end, so a second
// call does nothing.
void html_parser_state_destroy(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    if (!state)
        return;
    // The fragment context element is only stored by html_fragment_parser_init, never inserted, so
    // it is freed here.
    if (state->fragmentContext)
        html_destroy_node(parser, state->fragmentContext);
    html_vector_destroy(parser, &state->openElements);
    html_vector_destroy(parser, &state->activeFormattingElements);
    html_vector_destroy(parser, &state->templateInsertionModes);
    html_string_buffer_destroy(parser, &state->textNode.buffer);
    html_parser_deallocate(parser, state);
    parser->parserState = nullptr;
}

// Needs the parser and tokenizer states to exist already. The tokenizer's start state follows the
// context tag only in the HTML namespace: a textarea context starts in RCDATA, so "&amp;" is
// decoded but "<b>" stays text, while any foreign context starts in data.
void html_fragment_parser_init(HtmlParser* parser, HtmlTag contextTag, HtmlNamespace contextNamespace) {
    HtmlParserState* state = parser->parserState;
    HtmlNode* context = html_create_element(parser, contextTag, HtmlFlagByParser);
    context->v.element.tagNamespace = contextNamespace;
    state->fragmentContext = context;
    if (contextNamespace == HtmlNamespaceHtml) {
        HtmlLexState lexState = HtmlLexData;
        switch (contextTag) {
        case HtmlTagTitle:
        case HtmlTagTextarea:
            lexState = HtmlLexRcdata;
            break;
        case HtmlTagStyle:
        case HtmlTagXmp:
        case HtmlTagIframe:
        case HtmlTagNoembed:
        case HtmlTagNoframes:
            lexState = HtmlLexRawtext;
            break;
        case HtmlTagScript:
            lexState = HtmlLexScriptData;
            break;
        case HtmlTagPlaintext:
            lexState = HtmlLexPlaintext;
            break;
        default:
            break;
        }
        parser->tokenizerState->state = lexState;
    }
    HtmlNode* root = html_create_element(parser, HtmlTagHtml, HtmlFlagByParser | HtmlFlagImplied);
    // The implied html element is inserted while output->root is still null, so
    // html_appropriate_insertion_location puts it at the end of the document; the root is set only
    // after that.
    html_insert_element(parser, root);
    parser->output->root = root;
    // A template context also opens the template mode stack with "in template" before the mode is
    // reset.
    if (contextNamespace == HtmlNamespaceHtml && contextTag == HtmlTagTemplate)
        html_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(HtmlModeInTemplate)),
                        &state->templateInsertionModes);
    html_reset_insertion_mode(parser);
}

bool html_tag_is(const HtmlToken* token, bool isStart, HtmlTag tag) {
    return isStart ? html_token_is_start(token, tag) : html_token_is_end(token, tag);
}

// ---- Errors and common token handling -----------------------------------------------------

HtmlParseError* html_add_parse_error(HtmlParser* parser, const HtmlToken* token) {
    // html_add_error gives null once no more errors may be kept, and then nothing is recorded.
    HtmlParseError* error = html_add_error(parser);
    if (!error)
        return nullptr;
    HtmlParserState* state = parser->parserState;
    error->type = HtmlErrorParser;
    error->position = token->position;
    error->inputPointer = token->sourceText.data;
    HtmlTreeErrorDetail* detail = &error->v.parser;
    detail->inputType = token->type;
    HtmlTag tag = html_token_tag(token);
    // Tokens without a tag (text, comments, EOF) are recorded as HtmlTagUnknown rather than
    // HtmlTagNone.
    detail->inputTag = tag == HtmlTagNone ? HtmlTagUnknown : tag;
    detail->insertionMode = state->insertionMode;
    uint32_t depth = state->openElements.length;
    // Only the open elements nearest the current node are kept, oldest first: with 10 open and a
    // limit of 4, i runs from 6 to 9.
    uint32_t kept = depth < kHtmlErrorTagStackLimit ? depth : kHtmlErrorTagStackLimit;
    html_vector_init(parser, kept, &detail->tagStack);
    for (uint32_t i = depth - kept; i < depth; ++i) {
        const HtmlNode* node = static_cast<const HtmlNode*>(state->openElements.data[i]);
        // Each tag is stored as an integer cast to a pointer, not as a node.
        detail->tagStack.data[detail->tagStack.length++] =
            reinterpret_cast<void*>(static_cast<uintptr_t>(node->v.element.tag));
    }
    return error;
}

// Helpers for the insertion-mode handlers: the return value follows html_handle_token, true when
// the step is clean and false when it recorded an error.
bool html_parse_error(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    return false;
}

bool html_error_unless(HtmlParser* parser, HtmlToken* token, bool condition) {
    if (!condition)
        html_add_parse_error(parser, token);
    return condition;
}

// Ignoring without an error still frees the token and counts as a clean step.
bool html_ignore_token(HtmlParser* parser, HtmlToken* token) {
    html_token_destroy(parser, token);
    return true;
}

bool html_error_and_ignore(HtmlParser* parser, HtmlToken* token) {
    html_add_parse_error(parser, token);
    html_token_destroy(parser, token);
    return false;
}

// Marks the token to be handled again and passes the caller's result through, so a handler can end
// with html_reprocess(parser, html_parse_error(parser, token)).
bool html_reprocess(HtmlParser* parser, bool result) {
    parser->parserState->reprocessCurrentToken = true;
    return result;
}

void html_acknowledge_self_closing_tag(HtmlParser* parser) {
    parser->parserState->selfClosingFlagAcknowledged = true;
}

// ---- Dispatch ---------------------------------------------------------------------------------

bool html_is_html_integration_point(const HtmlNode* node) {
    // Only SVG foreignObject, desc and title, and MathML annotation-xml whose encoding attribute
    // is "text/html" or "application/xhtml+xml" in any case, qualify; annotation-xml without the
    // attribute does not.
    if (!html_node_is_element(node))
        return false;
    const HtmlElement& element = node->v.element;
    if (element.tagNamespace == HtmlNamespaceSvg)
        return element.tag == HtmlTagForeignobject || element.tag == HtmlTagDesc || element.tag == HtmlTagTitle;
    if (element.tagNamespace == HtmlNamespaceMathml && element.tag == HtmlTagAnnotationXml) {
        const HtmlAttribute* encoding = html_get_attribute(&element.attributes, "encoding");
        return encoding && (html_stringz_equal_ignoring_case(encoding->value, "text/html") ||
                            html_stringz_equal_ignoring_case(encoding->value, "application/xhtml+xml"));
    }
    return false;
}

namespace {

// Null when nothing is open; in a fragment with only the implied html element open, the context
// element stands in for it.
HtmlNode* adjustedCurrentNode(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    if (state->openElements.length == 0)
        return nullptr;
    if (state->openElements.length == 1 && state->fragmentContext)
        return state->fragmentContext;
    return html_get_current_node(parser);
}

// NUL tokens count as text here, so they reach the insertion mode at integration points too.
bool isTextToken(const HtmlToken* token) {
    return token->type == HtmlTokenCharacter || token->type == HtmlTokenWhitespace || token->type == HtmlTokenNul;
}

// True sends the token to the current insertion mode, false to foreign content. Any token with no
// adjusted node, EOF, and any token under an HTML element go to the mode; in integration points
// only text and start tags do, so their end tags still take the foreign-content rules.
bool goesToInsertionMode(const HtmlNode* adjusted, const HtmlToken* token) {
    if (!adjusted || token->type == HtmlTokenEof)
        return true;
    const HtmlElement& element = adjusted->v.element;
    if (element.tagNamespace == HtmlNamespaceHtml)
        return true;
    if (html_node_in_set(adjusted, kHtmlMathmlTextIntegrationPoints)) {
        if (isTextToken(token))
            return true;
        if (token->type == HtmlTokenStartTag && token->v.startTag.tag != HtmlTagMglyph &&
            token->v.startTag.tag != HtmlTagMalignmark)
            return true;
    }
    // An svg start tag inside MathML annotation-xml is handled by the insertion mode, which
    // creates the SVG element.
    if (element.tagNamespace == HtmlNamespaceMathml && element.tag == HtmlTagAnnotationXml &&
        html_token_is_start(token, HtmlTagSvg))
        return true;
    if (html_is_html_integration_point(adjusted) && (token->type == HtmlTokenStartTag || isTextToken(token)))
        return true;
    return false;
}

}  // namespace

bool html_handle_token(HtmlParser* parser, HtmlToken* token) {
    HtmlParserState* state = parser->parserState;
    // Text in the body, the bulk of most pages, takes a short way to in body's character rule.
    if ((token->type == HtmlTokenCharacter || token->type == HtmlTokenWhitespace) &&
        state->insertionMode == HtmlModeInBody && !state->ignoreNextLinefeed &&
        (!state->fragmentContext || state->openElements.length > 1)) {
        HtmlNode* current = html_get_current_node(parser);
        // Text under a foreign current node must go through the full dispatch below.
        if (current && current->v.element.tagNamespace == HtmlNamespaceHtml) {
            html_reconstruct_formatting(parser);
            html_insert_text_token(parser, token);
            // Whitespace alone leaves framesetOk as it was.
            if (token->type == HtmlTokenCharacter)
                state->framesetOk = false;
            return true;
        }
    }
    // The flag lasts for one token only: it is cleared whatever comes, and just a whitespace token
    // holding "\n" is dropped.
    if (state->ignoreNextLinefeed) {
        state->ignoreNextLinefeed = false;
        if (token->type == HtmlTokenWhitespace && token->v.character == '\n')
            return true;
    }
    // Body and html end tags are noted before dispatch, whether or not the mode then acts on them.
    if (token->type == HtmlTokenEndTag) {
        if (token->v.endTag == HtmlTagBody)
            state->closedBodyTag = true;
        else if (token->v.endTag == HtmlTagHtml)
            state->closedHtmlTag = true;
    }
    if (goesToInsertionMode(adjustedCurrentNode(parser), token))
        return kHtmlInsertionModes[state->insertionMode](parser, token);
    return html_handle_in_foreign_content(parser, token);
}

// ---- Making nodes ---------------------------------------------------------------------------

HtmlNode* html_create_element_from_token(HtmlParser* parser, HtmlToken* token, HtmlNamespace ns) {
    assert(token->type == HtmlTokenStartTag);
    HtmlTag tag = token->v.startTag.tag;
    // Only a template in the HTML namespace becomes a template node; an SVG or MathML element of
    // that tag stays a plain element.
    HtmlNode* node = html_create_node(
        parser, ns == HtmlNamespaceHtml && tag == HtmlTagTemplate ? HtmlNodeTemplate : HtmlNodeElement);
    HtmlElement* element = &node->v.element;
    element->tag = tag;
    element->tagNamespace = ns;
    element->attributes = token->v.startTag.attributes;
    // The attributes move to the element, and the token keeps an empty vector, so freeing the
    // token leaves them alone.
    token->v.startTag.attributes = HtmlVector{};
    element->startTagText = token->sourceText;
    element->startPosition = token->position;
    parser->lastElement = node;
    return node;
}

// Always makes an HTML-namespace element, which is why the template check here needs no namespace
// test.
HtmlNode* html_create_element(HtmlParser* parser, HtmlTag tag, uint32_t flags) {
    HtmlNode* node = html_create_node(parser, tag == HtmlTagTemplate ? HtmlNodeTemplate : HtmlNodeElement);
    node->parseFlags = flags;
    node->v.element.tag = tag;
    node->v.element.tagNamespace = HtmlNamespaceHtml;
    const HtmlToken* token = parser->parserState->currentToken;
    // Elements made while no token is current keep the start position html_create_node gave them.
    if (token)
        node->v.element.startPosition = token->position;
    return node;
}

HtmlNode* html_clone_node(HtmlParser* parser, const HtmlNode* node, HtmlParseFlags reason) {
    assert(html_node_is_element(node));
    HtmlNode* clone = html_create_node(parser, node->type);
    // The clone drops the implicit-end-tag flag of the original and gains HtmlFlagByParser plus
    // the caller's reason.
    clone->parseFlags = (node->parseFlags & ~static_cast<uint32_t>(HtmlFlagImplicitEndTag)) | HtmlFlagByParser | reason;
    HtmlElement* element = &clone->v.element;
    *element = node->v.element;
    // After the struct copy the clone would share the original's vectors, so it gets an empty
    // child list and fresh attribute copies with their own name and value strings.
    html_vector_init(parser, 1, &element->children);
    const HtmlVector& source = node->v.element.attributes;
    html_vector_init(parser, source.length, &element->attributes);
    for (uint32_t i = 0; i < source.length; ++i) {
        const HtmlAttribute* from = static_cast<const HtmlAttribute*>(source.data[i]);
        HtmlAttribute* copy = static_cast<HtmlAttribute*>(html_parser_allocate(parser, sizeof(HtmlAttribute)));
        *copy = *from;
        copy->name = html_copy_stringz(parser, from->name);
        copy->value = html_copy_stringz(parser, from->value);
        html_vector_add(parser, copy, &element->attributes);
    }
    return clone;
}

// ---- Inserting ------------------------------------------------------------------------------

HtmlInsertionLocation html_appropriate_insertion_location(HtmlParser* parser, HtmlNode* overrideTarget) {
    HtmlParserState* state = parser->parserState;
    HtmlNode* target = overrideTarget ? overrideTarget : html_get_current_node(parser);
    // Without a root or a target, nodes go to the end of the document.
    if (!parser->output->root || !target)
        return HtmlInsertionLocation{parser->output->document, -1};
    // Foster parenting applies only while it is switched on and the target is one of
    // kHtmlFosterParentingTargets.
    if (!state->fosterParentInsertions || !html_node_in_set(target, kHtmlFosterParentingTargets))
        return HtmlInsertionLocation{target, -1};

    // Foster parenting: into the last template when it is above the last table, else before
    // the last table (or at the end of the element below it when the table has no parent).
    HtmlVector* open = &state->openElements;
    int lastTable = -1;
    // Searches down from the current node, so a template found before any table wins.
    for (int i = static_cast<int>(open->length) - 1; i >= 0; --i) {
        HtmlNode* node = static_cast<HtmlNode*>(open->data[i]);
        if (html_node_is(node, HtmlTagTemplate))
            return HtmlInsertionLocation{node, -1};
        if (html_node_is(node, HtmlTagTable)) {
            lastTable = i;
            break;
        }
    }
    // With no table open, the bottom element (html) receives the node.
    if (lastTable < 0)
        return HtmlInsertionLocation{static_cast<HtmlNode*>(open->data[0]), -1};
    HtmlNode* table = static_cast<HtmlNode*>(open->data[lastTable]);
    // Inserting at the table's index places the node just before the table in its parent.
    if (table->parent)
        return HtmlInsertionLocation{table->parent, table->indexInParent};
    // The element at 0 is html, so a table found here always has an element below it.
    assert(lastTable > 0);
    return HtmlInsertionLocation{static_cast<HtmlNode*>(open->data[lastTable - 1]), -1};
}

void html_insert_element(HtmlParser* parser, HtmlNode* node, bool reconstructing) {
    // Pending text is flushed first so it lands before the new element; callers that pass
    // reconstructing as true skip that flush.
    if (!reconstructing)
        html_flush_text_buffer(parser);
    HtmlInsertionLocation location = html_appropriate_insertion_location(parser, nullptr);
    html_insert_node(parser, node, location.target, location.index);
    html_push_element(parser, node);
}

HtmlNode* html_insert_element_from_token(HtmlParser* parser, HtmlToken* token) {
    HtmlNode* node = html_create_element_from_token(parser, token, HtmlNamespaceHtml);
    html_insert_element(parser, node);
    return node;
}

HtmlNode* html_insert_element_of_tag(HtmlParser* parser, HtmlTag tag, uint32_t flags) {
    HtmlNode* node = html_create_element(parser, tag, flags);
    html_insert_element(parser, node);
    return node;
}

HtmlNode* html_insert_void_element(HtmlParser* parser, HtmlToken* token) {
    HtmlNode* node = html_insert_element_from_token(parser, token);
    // A void element is pushed and popped at once, so it never stays open, and its self-closing
    // flag counts as acknowledged.
    html_pop_current_node(parser);
    html_acknowledge_self_closing_tag(parser);
    return node;
}

namespace {

const char* namespaceUri(HtmlNamespace ns) {
    switch (ns) {
    case HtmlNamespaceSvg:
        return "http://www.w3.org/2000/svg";
    case HtmlNamespaceMathml:
        return "http://www.w3.org/1998/Math/MathML";
    default:
        // Any namespace other than SVG and MathML maps to the HTML URI.
        return "http://www.w3.org/1999/xhtml";
    }
}

}  // namespace

HtmlNode* html_insert_foreign_element(HtmlParser* parser, HtmlToken* token, HtmlNamespace ns) {
    HtmlNode* node = html_create_element_from_token(parser, token, ns);
    html_insert_element(parser, node);
    const HtmlVector& attributes = node->v.element.attributes;
    // Only attributes in the xmlns namespace are checked: "xmlns" must equal this element's
    // namespace URI and "xlink" the XLink URI, and each mismatch records one error while the
    // element is kept.
    for (uint32_t i = 0; i < attributes.length; ++i) {
        const HtmlAttribute* attribute = static_cast<const HtmlAttribute*>(attributes.data[i]);
        if (attribute->attributeNamespace != HtmlAttributeNamespaceXmlns)
            continue;
        bool wrong = (std::strcmp(attribute->name, "xmlns") == 0 && std::strcmp(attribute->value, namespaceUri(ns)) != 0) ||
                     (std::strcmp(attribute->name, "xlink") == 0 &&
                      std::strcmp(attribute->value, "http://www.w3.org/1999/xlink") != 0);
        if (wrong)
            html_add_parse_error(parser, token);
    }
    return node;
}

// Only attributes whose names the element lacks are moved in; existing ones keep their values. The
// token is freed at the end, so the caller must not use it afterwards.
void html_merge_attributes(HtmlParser* parser, HtmlToken* token, HtmlNode* node) {
    HtmlVector* from = &token->v.startTag.attributes;
    HtmlVector* to = &node->v.element.attributes;
    for (uint32_t i = 0; i < from->length; ++i) {
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(from->data[i]);
        if (!html_get_attribute(to, attribute->name)) {
            html_vector_add(parser, attribute, to);
            from->data[i] = nullptr;  // moved; html_token_destroy skips null slots
        }
    }
    html_token_destroy(parser, token);
}

// ---- Pending text -----------------------------------------------------------------------------

void html_insert_text_slow(HtmlParser* parser, const HtmlToken* token, int32_t codePoint, HtmlTokenType kind) {
    HtmlTextBuffer* text = &parser->parserState->textNode;
    // The first character of a run fixes where the run starts in the source and its position.
    if (text->buffer.length == 0) {
        text->start = token->sourceText.data;
        text->startPosition = token->position;
    }
    // ASCII goes in as one byte; anything else is encoded through the code point appender.
    if (codePoint < 0x80)
        html_string_buffer_append_byte(parser, static_cast<char>(codePoint), &text->buffer);
    else
        html_string_buffer_append_codepoint(parser, codePoint, &text->buffer);
    // CDATA or any non-whitespace character sets the type, while whitespace never changes it, so "
    // a " ends up as text.
    if (kind == HtmlTokenCdata)
        text->type = HtmlNodeCdata;
    else if (kind != HtmlTokenWhitespace)
        text->type = HtmlNodeText;
}

void html_flush_text_buffer(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    HtmlTextBuffer* text = &state->textNode;
    // With no pending text nothing happens, so calling this before every insertion is cheap.
    if (text->buffer.length == 0)
        return;
    HtmlInsertionLocation location = html_appropriate_insertion_location(parser, nullptr);
    // Text whose location is the document itself is dropped, though the buffer is still cleared
    // below.
    if (location.target->type != HtmlNodeDocument) {
        HtmlNode* node = html_create_node(parser, text->type);
        node->v.text.text = html_string_buffer_to_string(parser, &text->buffer);
        // The source text runs from the first character to the start of the current token; with no
        // current token, or an end not past the start, its length is 0.
        const char* end = state->currentToken ? state->currentToken->sourceText.data : text->start;
        node->v.text.sourceText = HtmlStringPiece{text->start, end > text->start ? static_cast<size_t>(end - text->start) : 0};
        node->v.text.startPosition = text->startPosition;
        html_insert_node(parser, node, location.target, location.index);
    }
    html_string_buffer_clear(&text->buffer);
    text->type = HtmlNodeWhitespace;
}

void html_append_comment(HtmlParser* parser, HtmlToken* token, HtmlNode* parent) {
    // Pending text is flushed first to keep document order. The comment goes to the given parent
    // directly, with no foster parenting, and takes the token's text, which is nulled in the token
    // so freeing the token leaves it alone.
    html_flush_text_buffer(parser);
    HtmlNode* node = html_create_node(parser, HtmlNodeComment);
    node->v.text.text = token->v.text;
    token->v.text = nullptr;
    node->v.text.sourceText = token->sourceText;
    node->v.text.startPosition = token->position;
    html_append_node(parser, parent, node);
}

// ---- Generic text elements ------------------------------------------------------------------

bool html_run_generic_parsing(HtmlParser* parser, HtmlToken* token, HtmlLexState lexState) {
    // Used for elements whose content the tokenizer reads as RCDATA or RAWTEXT: the element is
    // inserted, the tokenizer switched, and the current mode saved so Text mode can go back to it
    // at the end tag.
    HtmlParserState* state = parser->parserState;
    html_insert_element_from_token(parser, token);
    parser->tokenizerState->state = lexState;
    state->originalInsertionMode = state->insertionMode;
    state->insertionMode = HtmlModeText;
    return true;
}

// ---- The end --------------------------------------------------------------------------------

void html_finish_parsing(HtmlParser* parser) {
    html_flush_text_buffer(parser);
    // Pops until html_get_current_node returns null, leaving the open elements empty.
    while (html_get_current_node(parser))
        html_pop_current_node(parser);
}

}  // namespace velmo
