// The list of active formatting elements: adding with the three-of-a-kind limit, markers,
// reconstruction, and the adoption agency algorithm that untangles misnested formatting.

#include <cassert>
#include <cstring>

#include "runtime/html/HtmlTreeBuilderInternal.h"

namespace velmo {

namespace {

HtmlVector* formattingList(HtmlParser* parser) {
    return &parser->parserState->activeFormattingElements;
}

// Same tag, namespace and attributes (same count; every attribute of `listed` on `added`
// under a case-insensitive name with byte-identical value).
bool sameFormattingElement(const HtmlNode* listed, const HtmlNode* added) {
    const HtmlElement& a = listed->v.element;
    const HtmlElement& b = added->v.element;
    if (a.tag != b.tag || a.tagNamespace != b.tagNamespace || a.attributes.length != b.attributes.length)
        return false;
    for (uint32_t i = 0; i < a.attributes.length; ++i) {
        const HtmlAttribute* attribute = static_cast<const HtmlAttribute*>(a.attributes.data[i]);
        const HtmlAttribute* other = html_get_attribute(&b.attributes, attribute->name);
        if (!other || std::strcmp(attribute->value, other->value) != 0)
            return false;
    }
    return true;
}

// The node is on the stack with no scope boundary above it.
bool nodeInScope(HtmlParser* parser, const HtmlNode* target) {
    const HtmlVector& open = parser->parserState->openElements;
    for (uint32_t i = open.length; i-- > 0;) {
        const HtmlNode* node = static_cast<const HtmlNode*>(open.data[i]);
        if (node == target)
            return true;
        if (html_node_in_set(node, kHtmlScopeBoundary))
            return false;
    }
    return false;
}

void removeFromList(HtmlParser* parser, uint32_t index) {
    html_vector_remove_at(parser, index, formattingList(parser));
    html_note_structure_change(parser);
}

}  // namespace

void html_add_formatting_element(HtmlParser* parser, HtmlNode* node) {
    HtmlVector* list = formattingList(parser);
    int matches = 0;
    int earliest = -1;
    for (uint32_t i = list->length; i-- > 0;) {
        const void* entry = list->data[i];
        if (html_is_marker(entry))
            break;
        if (sameFormattingElement(static_cast<const HtmlNode*>(entry), node)) {
            ++matches;
            earliest = static_cast<int>(i);
        }
    }
    if (matches >= 3)
        removeFromList(parser, static_cast<uint32_t>(earliest));
    html_vector_add(parser, node, list);
    html_note_structure_change(parser);
}

void html_push_formatting_marker(HtmlParser* parser) {
    html_vector_add(parser, const_cast<HtmlNode*>(&HtmlFormattingMarker), formattingList(parser));
    html_note_structure_change(parser);
}

void html_clear_active_formatting_elements(HtmlParser* parser) {
    HtmlVector* list = formattingList(parser);
    while (list->length) {
        void* entry = html_vector_pop(parser, list);
        if (html_is_marker(entry))
            break;
    }
    html_note_structure_change(parser);
}

HtmlNode* html_find_formatting_element(HtmlParser* parser, HtmlTag tag) {
    HtmlVector* list = formattingList(parser);
    for (uint32_t i = list->length; i-- > 0;) {
        HtmlNode* entry = static_cast<HtmlNode*>(list->data[i]);
        if (html_is_marker(entry))
            return nullptr;
        if (html_node_is(entry, tag))
            return entry;
    }
    return nullptr;
}

void html_reconstruct_formatting_slow(HtmlParser* parser) {
    HtmlParserState* state = parser->parserState;
    HtmlVector* list = &state->activeFormattingElements;
    auto settled = [parser](const void* entry) {
        return html_is_marker(entry) || html_is_open(parser, static_cast<const HtmlNode*>(entry));
    };
    if (list->length && !settled(list->data[list->length - 1])) {
        uint32_t first = list->length - 1;
        while (first > 0 && !settled(list->data[first - 1]))
            --first;
        for (uint32_t i = first; i < list->length; ++i) {
            HtmlNode* clone = html_clone_node(parser, static_cast<HtmlNode*>(list->data[i]), HtmlFlagReconstructedClone);
            html_insert_element(parser, clone, true);
            list->data[i] = clone;
        }
    }
    state->reconstructCheckedVersion = state->structureVersion;
}

// Returns true only when all eight outer rounds finish without an early exit; every other path
// returns false. Each round moves content from the formatting element into clones of it and of the
// entries between it and the first special element above it.
bool html_adoption_agency(HtmlParser* parser, HtmlToken* token, HtmlTag subject) {
    HtmlParserState* state = parser->parserState;
    HtmlVector* list = &state->activeFormattingElements;
    HtmlVector* open = &state->openElements;

    HtmlNode* current = html_get_current_node(parser);
    // A current node that matches `subject` but has no list entry is simply popped, with no error
    // and no reordering.
    if (current && html_node_is(current, subject) && html_vector_index_of(list, current) < 0) {
        html_pop_current_node(parser);
        return false;
    }

    // The number of rounds is fixed at eight, so a deeply misnested run of formatting elements is
    // only partly untangled.
    for (int outer = 0; outer < 8; ++outer) {
        HtmlNode* formatting = html_find_formatting_element(parser, subject);
        if (!formatting)
            return false;
        // The entry is in the list but its element has left the stack, so the entry is dropped and
        // nothing else changes.
        if (!html_is_open(parser, formatting)) {
            html_add_parse_error(parser, token);
            removeFromList(parser, static_cast<uint32_t>(html_vector_index_of(list, formatting)));
            return false;
        }
        // The element is open but sits below a scope boundary: an error is reported and both the
        // list and the stack stay as they are.
        if (!nodeInScope(parser, formatting)) {
            html_add_parse_error(parser, token);
            return false;
        }
        if (formatting != html_get_current_node(parser))
            html_add_parse_error(parser, token);

        uint32_t formattingIndex = static_cast<uint32_t>(html_vector_index_of(open, formatting));
        HtmlNode* furthestBlock = nullptr;
        uint32_t furthestIndex = 0;
        // The scan goes up the stack from just above the formatting element and stops at the first
        // special element, which is the one nearest the formatting element.
        for (uint32_t i = formattingIndex + 1; i < open->length; ++i) {
            HtmlNode* node = static_cast<HtmlNode*>(open->data[i]);
            if (html_node_in_set(node, kHtmlSpecialSet)) {
                furthestBlock = node;
                furthestIndex = i;
                break;
            }
        }
        // With no special element above it, the formatting element and everything above it are
        // popped through html_pop_until_node, and its entry leaves the list.
        if (!furthestBlock) {
            html_pop_until_node(parser, formatting);
            removeFromList(parser, static_cast<uint32_t>(html_vector_index_of(list, formatting)));
            return false;
        }

        // The formatting element is never the bottom of the stack here, so the element just below
        // it exists and becomes the common ancestor.
        assert(formattingIndex > 0);
        HtmlNode* commonAncestor = static_cast<HtmlNode*>(open->data[formattingIndex - 1]);
        // The bookmark is the list position where the formatting element's clone goes, which
        // starts as the slot just after the formatting entry.
        int bookmark = html_vector_index_of(list, formatting) + 1;

        HtmlNode* lastNode = furthestBlock;
        uint32_t nodeIndex = furthestIndex;
        // Walks down the stack from the furthest block. Removing a node at nodeIndex does not
        // shift the lower indices, so `--nodeIndex` still reaches the next node. Example: stack
        // [f@2, x@3 in list, y@4 not in list, block@5]. y leaves the stack. x is cloned to x' at
        // slot 3, the block moves into x', and the bookmark becomes x's list index + 1. Then f is
        // reached and the loop stops.
        for (int counter = 1;; ++counter) {
            HtmlNode* node = static_cast<HtmlNode*>(open->data[--nodeIndex]);
            if (node == formatting)
                break;
            int listIndex = html_vector_index_of(list, node);
            // From the fourth step on, a node that is still listed loses its list entry and is
            // then treated like any unlisted node. The bookmark shifts down by one when the
            // removed entry lay before it.
            if (counter > 3 && listIndex >= 0) {
                removeFromList(parser, static_cast<uint32_t>(listIndex));
                if (listIndex < bookmark)
                    --bookmark;
                listIndex = -1;
            }
            if (listIndex < 0) {
                html_remove_from_open_elements(parser, node);
                continue;
            }
            // The clone replaces the node in both the list and the stack at the same indices, so
            // the original node is no longer tracked anywhere.
            HtmlNode* clone = html_clone_node(parser, node, HtmlFlagAdoptionClone);
            list->data[listIndex] = clone;
            html_replace_in_open_elements(parser, nodeIndex, clone);
            // The bookmark follows only the first clone, the one that receives the furthest block.
            if (lastNode == furthestBlock)
                bookmark = listIndex + 1;
            lastNode->parseFlags |= HtmlFlagAdoptionMoved;
            html_remove_from_parent(parser, lastNode);
            html_append_node(parser, clone, lastNode);
            lastNode = clone;
        }

        // Whatever ends the chain, either the furthest block or the last clone, is detached,
        // flagged and reinserted where content for the common ancestor would go.
        html_remove_from_parent(parser, lastNode);
        lastNode->parseFlags |= HtmlFlagAdoptionMoved;
        HtmlInsertionLocation location = html_appropriate_insertion_location(parser, commonAncestor);
        if (!html_node_is_inside(location.target, lastNode)) {
            html_insert_node(parser, lastNode, location.target, location.index);
        } else if (parser->options->detachedSubtree) {
            // Only a script's edits can have moved the common ancestor below the node (the DOM
            // edits the tree while it is parsed): inserting there would make a cycle. The node
            // stays out of the tree, handed to the DOM layer like any subtree that left it.
            parser->options->detachedSubtree(parser->options->userData, lastNode);
        }

        // The children vectors are swapped instead of copied, so all of the furthest block's
        // children go to the fresh clone of the formatting element, and only their parent pointers
        // are rewritten. The clone then becomes the furthest block's only new child.
        HtmlNode* clone = html_clone_node(parser, formatting, HtmlFlagAdoptionClone);
        formatting->parseFlags |= HtmlFlagImplicitEndTag;
        HtmlVector* from = &furthestBlock->v.element.children;
        HtmlVector* to = &clone->v.element.children;
        HtmlVector moved = *from;
        *from = *to;
        *to = moved;
        for (uint32_t i = 0; i < to->length; ++i)
            static_cast<HtmlNode*>(to->data[i])->parent = clone;
        html_append_node(parser, furthestBlock, clone);

        // Example: list [f, x'] with bookmark 2. Removing f at index 0 lowers the bookmark to 1,
        // so the clone is inserted there, giving [x', f'].
        int formattingListIndex = html_vector_index_of(list, formatting);
        removeFromList(parser, static_cast<uint32_t>(formattingListIndex));
        if (formattingListIndex < bookmark)
            --bookmark;
        html_vector_insert_at(parser, clone, static_cast<uint32_t>(bookmark), list);
        // The clone takes the stack slot just above the furthest block, and the original
        // formatting element leaves both structures. The next round searches again for an entry of
        // `subject`.
        html_remove_from_open_elements(parser, formatting);
        html_insert_into_open_elements(parser, clone,
                                       static_cast<uint32_t>(html_vector_index_of(open, furthestBlock)) + 1);
    }
    return true;
}

}  // namespace velmo
