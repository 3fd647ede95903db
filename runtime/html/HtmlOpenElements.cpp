// The stack of open elements: pushing and popping (which close elements and record where),
// scope searches, implied end tags and resetting the insertion mode.
//
// The state keeps, per tag, how many HTML elements of it are open. A scope search or an end tag
// for a tag with none open is answered without walking the stack, which keeps pages with tens
// of thousands of unclosed elements linear.

#include <cassert>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

// FNV-1a over the ASCII-lower-cased name, folded into a bucket.
uint32_t nameBucket(HtmlStringPiece name) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < name.length; ++i) {
        unsigned char c = static_cast<unsigned char>(name.data[i]);
        // Lower-casing only A to Z with c | 0x20 puts names that differ in ASCII case into one
        // bucket, matching html_same_name. Other bytes, non-ASCII included, are hashed unchanged.
        hash = (hash ^ (c >= 'A' && c <= 'Z' ? c | 0x20 : c)) * 16777619u;
    }
    // Folding the high half into the low bits lets all 32 bits affect the bucket. The mask
    // requires kHtmlNameBuckets to be a power of two.
    return (hash ^ (hash >> 16)) & (kHtmlNameBuckets - 1);
}

// delta is +1 on entry to the stack and -1 on leaving it. Adding it as uint32_t turns -1 into a
// wrapping decrement.
void countOpenElement(HtmlParserState* state, const HtmlNode* node, int delta) {
    const HtmlElement& element = node->v.element;
    bool html = element.tagNamespace == HtmlNamespaceHtml;
    // The bound keeps the index inside openHtmlTagCounts. An unknown HTML element is counted under
    // HtmlTagUnknown and then also by name; a foreign element is counted by name only.
    if (html && element.tag <= HtmlTagUnknown)
        state->openHtmlTagCounts[element.tag] += static_cast<uint32_t>(delta);
    if (html && element.tag != HtmlTagUnknown)
        return;
    uint32_t* counts = html ? state->openUnknownNameCounts : state->openForeignNameCounts;
    // The name comes from the start tag text. Elements made without a start tag have an empty
    // piece, so they all share the empty name's bucket.
    counts[nameBucket(html_source_name(element.startTagText))] += static_cast<uint32_t>(delta);
}

// This maps a scope to the set of elements that end a scope search. Select scope is not used here,
// because html_has_element_in_scope treats it as an inverted set.
const HtmlTagSet& boundaryOf(HtmlScope scope) {
    switch (scope) {
    case HtmlScopeListItem:
        return kHtmlListItemScopeBoundary;
    case HtmlScopeButton:
        return kHtmlButtonScopeBoundary;
    case HtmlScopeTable:
        return kHtmlTableScopeBoundary;
    default:
        return kHtmlScopeBoundary;
    }
}

}  // namespace

// Each change to the stack increments structureVersion. A version saved earlier, such as
// reconstructCheckedVersion in the stepping loop, then no longer matches.
void html_note_structure_change(HtmlParser* parser) {
    ++parser->parserState->structureVersion;
}

void html_push_element(HtmlParser* parser, HtmlNode* node) {
    HtmlParserState* state = parser->parserState;
    html_vector_add(parser, node, &state->openElements);
    countOpenElement(state, node, 1);
    ++state->structureVersion;
}

HtmlNode* html_pop_current_node(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    // Pending text is flushed first, so it is inserted before the element leaves the stack.
    html_flush_text_buffer(parser);
    HtmlNode* node = static_cast<HtmlNode*>(html_vector_pop(parser, &state->openElements));
    // An empty stack yields null, which ends the pop-until loops.
    if (!node)
        return nullptr;
    countOpenElement(state, node, -1);
    ++state->structureVersion;
    HtmlElement* element = &node->v.element;
    bool isHtml = element->tagNamespace == HtmlNamespaceHtml;
    // A body or html element whose closed flag is set returns here, before its flags, end position
    // and end tag text are touched.
    if ((isHtml && element->tag == HtmlTagBody && state->closedBodyTag) ||
        (isHtml && element->tag == HtmlTagHtml && state->closedHtmlTag))
        return node;
    const HtmlToken* token = state->currentToken;
    // An element counts as closed by its own end tag only if it is HTML and the current token ends
    // its tag. Otherwise, for example a td popped by </table> or an element popped at EOF, it gets
    // HtmlFlagImplicitEndTag.
    bool ownEndTag = token && isHtml && html_token_is_end(token, element->tag);
    if (!ownEndTag)
        node->parseFlags |= HtmlFlagImplicitEndTag;
    if (token) {
        element->endPosition = token->position;
        // The end position comes from whatever token caused the pop. Any end tag's text is kept,
        // so a p popped by </div> records </div>. Start tags and EOF leave the text empty.
        element->endTagText = token->type == HtmlTokenEndTag ? token->sourceText : HtmlStringPiece{};
    }
    return node;
}

void html_pop_until(HtmlParser* parser, HtmlTag tag) {
    // This pops through and including the first HTML element of the tag. If there is none, the
    // stack is emptied.
    while (HtmlNode* node = html_pop_current_node(parser)) {
        if (html_node_is(node, tag))
            return;
    }
}

void html_pop_until_one_of(HtmlParser* parser, std::initializer_list<HtmlTag> tags) {
    while (HtmlNode* node = html_pop_current_node(parser)) {
        // Foreign elements never match, even when their tag value is in the list.
        if (node->v.element.tagNamespace == HtmlNamespaceHtml && html_tag_in_list(node->v.element.tag, tags))
            return;
    }
}

void html_pop_until_node(HtmlParser* parser, HtmlNode* target) {
    // Elements are matched by pointer identity, whatever their tag.
    while (HtmlNode* node = html_pop_current_node(parser)) {
        if (node == target)
            return;
    }
}

void html_remove_from_open_elements(HtmlParser* parser, HtmlNode* node) {
    HtmlParserState* state = parser->parserState;
    // The search is linear, and an absent node is ignored. Unlike a pop, this flushes no text and
    // sets no end position or flags.
    int index = html_vector_index_of(&state->openElements, node);
    if (index < 0)
        return;
    html_vector_remove_at(parser, static_cast<uint32_t>(index), &state->openElements);
    countOpenElement(state, node, -1);
    ++state->structureVersion;
}

void html_insert_into_open_elements(HtmlParser* parser, HtmlNode* node, uint32_t index) {
    HtmlParserState* state = parser->parserState;
    // Later entries shift up one. The counts and version are updated as for a push.
    html_vector_insert_at(parser, node, index, &state->openElements);
    countOpenElement(state, node, 1);
    ++state->structureVersion;
}

void html_replace_in_open_elements(HtmlParser* parser, uint32_t index, HtmlNode* node) {
    HtmlParserState* state = parser->parserState;
    // The index must be below the length. The counts move from the old node to the new one.
    countOpenElement(state, static_cast<HtmlNode*>(state->openElements.data[index]), -1);
    state->openElements.data[index] = node;
    countOpenElement(state, node, 1);
    ++state->structureVersion;
}

bool html_is_open(HtmlParser* parser, const HtmlNode* node) {
    const HtmlVector& open = parser->parserState->openElements;
    // The scan starts at the top, where the most recent elements are.
    for (uint32_t i = open.length; i-- > 0;) {
        if (open.data[i] == node)
            return true;
    }
    return false;
}

bool html_has_open_element(HtmlParser* parser, HtmlTag tag) {
    // The answer is O(1) from the counts. Only HTML-namespace elements are counted, so a foreign
    // element of that tag value does not make it true.
    return parser->parserState->openHtmlTagCounts[tag] > 0;
}

HtmlStringPiece html_source_name(HtmlStringPiece text) {
    html_tag_from_original_text(&text);
    // The name ends at the first HTML whitespace or '/', so a piece "br/" gives "br".
    for (size_t i = 0; i < text.length; ++i) {
        char c = text.data[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '/') {
            text.length = i;
            break;
        }
    }
    return text;
}

bool html_same_name(HtmlStringPiece a, HtmlStringPiece b) {
    // Lengths are compared first, so the byte comparison never reads past the shorter piece.
    return a.length == b.length && html_ascii_equal_ignoring_case(a.data, b.data, a.length);
}

bool html_name_may_be_open(HtmlParser* parser, HtmlStringPiece name, bool foreign) {
    HtmlParserState* state = parser->parserState;
    const uint32_t* counts = foreign ? state->openForeignNameCounts : state->openUnknownNameCounts;
    // Bucket counts can collide. A true answer means only that an element of this name may be
    // open, while false means none is, which lets a caller skip the stack walk.
    return counts[nameBucket(name)] > 0;
}

bool html_has_element_in_scope(HtmlParser* parser, std::initializer_list<HtmlTag> tags, HtmlScope scope) {
    HtmlParserState* state = parser->parserState;
    bool anyOpen = false;
    // If no listed tag has an open HTML element, the walk is skipped and the answer is false.
    for (HtmlTag tag : tags)
        anyOpen = anyOpen || state->openHtmlTagCounts[tag] > 0;
    if (!anyOpen)
        return false;
    const HtmlVector& open = state->openElements;
    for (uint32_t i = open.length; i-- > 0;) {
        const HtmlNode* node = static_cast<const HtmlNode*>(open.data[i]);
        const HtmlElement& element = node->v.element;
        // Walking top-down, reaching a target before any boundary means it is in scope.
        if (element.tagNamespace == HtmlNamespaceHtml && html_tag_in_list(element.tag, tags))
            return true;
        // Select scope is inverted: every element outside kHtmlSelectScopeMembers is a boundary.
        bool boundary = scope == HtmlScopeSelect ? !html_node_in_set(node, kHtmlSelectScopeMembers)
                                                 : html_node_in_set(node, boundaryOf(scope));
        if (boundary)
            return false;
    }
    return false;
}

void html_generate_implied_end_tags(HtmlParser* parser, HtmlTag exception) {
    // Elements in the implied set are popped until the exception tag is reached. With [.., li, p]
    // and exception li, p is popped and the walk stops at li.
    for (HtmlNode* node; (node = html_get_current_node(parser)) && html_node_in_set(node, kHtmlImpliedEndTags) &&
                         !html_node_is(node, exception);)
        html_pop_current_node(parser);
}

void html_generate_implied_end_tags_thoroughly(HtmlParser* parser) {
    for (HtmlNode* node; (node = html_get_current_node(parser)) && html_node_in_set(node, kHtmlImpliedEndTagsThoroughly);)
        html_pop_current_node(parser);
}

bool html_close_tags(HtmlParser* parser, HtmlTag tag) {
    html_generate_implied_end_tags(parser, tag);
    // ok is html_error_unless's result for whether the current node is now the tag. The pop runs
    // either way.
    bool ok = html_error_unless(parser, parser->parserState->currentToken, html_current_node_is(parser, tag));
    html_pop_until(parser, tag);
    return ok;
}

bool html_close_p_in_button_scope(HtmlParser* parser) {
    // When no p is in button scope there is nothing to close, which counts as success.
    if (!html_has_element_in_scope(parser, HtmlTagP, HtmlScopeButton))
        return true;
    return html_close_tags(parser, HtmlTagP);
}

void html_clear_stack_back_to(HtmlParser* parser, std::initializer_list<HtmlTag> tags) {
    // The first HTML element of a listed tag stays on the stack; an empty stack also ends the
    // loop.
    for (HtmlNode* node; (node = html_get_current_node(parser));) {
        if (node->v.element.tagNamespace == HtmlNamespaceHtml && html_tag_in_list(node->v.element.tag, tags))
            return;
        html_pop_current_node(parser);
    }
}

void html_reset_insertion_mode(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    const HtmlVector& open = state->openElements;
    for (uint32_t i = open.length; i-- > 0;) {
        bool last = i == 0;
        HtmlNode* node = static_cast<HtmlNode*>(open.data[i]);
        // In fragment parsing the bottom entry is judged as the context element.
        if (last && state->fragmentContext)
            node = state->fragmentContext;
        const HtmlElement& element = node->v.element;
        if (element.tagNamespace != HtmlNamespaceHtml) {
            // Foreign elements are skipped, except at the bottom, where the mode becomes in body.
            if (last) {
                state->insertionMode = HtmlModeInBody;
                return;
            }
            continue;
        }
        switch (element.tag) {
        case HtmlTagSelect:
            if (!last) {
                // Below a select, a table reached before any template gives in select in table. A
                // select at the bottom does no search.
                for (uint32_t j = i; j-- > 0;) {
                    HtmlNode* ancestor = static_cast<HtmlNode*>(open.data[j]);
                    if (html_node_is(ancestor, HtmlTagTemplate))
                        break;
                    if (html_node_is(ancestor, HtmlTagTable)) {
                        state->insertionMode = HtmlModeInSelectInTable;
                        return;
                    }
                }
            }
            state->insertionMode = HtmlModeInSelect;
            return;
        case HtmlTagTd:
        case HtmlTagTh:
            // A td or th at the bottom does not give in cell; it falls through to in body.
            if (!last) {
                state->insertionMode = HtmlModeInCell;
                return;
            }
            break;
        case HtmlTagTr:
            state->insertionMode = HtmlModeInRow;
            return;
        case HtmlTagTbody:
        case HtmlTagThead:
        case HtmlTagTfoot:
            state->insertionMode = HtmlModeInTableBody;
            return;
        case HtmlTagCaption:
            state->insertionMode = HtmlModeInCaption;
            return;
        case HtmlTagColgroup:
            state->insertionMode = HtmlModeInColumnGroup;
            return;
        case HtmlTagTable:
            state->insertionMode = HtmlModeInTable;
            return;
        case HtmlTagTemplate: {
            const HtmlVector& modes = state->templateInsertionModes;
            // A template takes the top of the template insertion modes. If that stack is empty,
            // the walk goes on downward, or gives in body at the bottom.
            if (modes.length) {
                state->insertionMode =
                    static_cast<HtmlInsertionMode>(reinterpret_cast<intptr_t>(modes.data[modes.length - 1]));
                return;
            }
            break;
        }
        case HtmlTagHead:
            // A head at the bottom gives in body.
            if (!last) {
                state->insertionMode = HtmlModeInHead;
                return;
            }
            break;
        case HtmlTagBody:
            state->insertionMode = HtmlModeInBody;
            return;
        case HtmlTagFrameset:
            state->insertionMode = HtmlModeInFrameset;
            return;
        case HtmlTagHtml:
            // An html element gives after head once a head element exists, otherwise before head.
            state->insertionMode = state->headElement ? HtmlModeAfterHead : HtmlModeBeforeHead;
            return;
        default:
            break;
        }
        // At the bottom with no match the mode is in body. With an empty stack the loop never runs
        // and the mode stays unchanged.
        if (last) {
            state->insertionMode = HtmlModeInBody;
            return;
        }
    }
}

}  // namespace velmo
