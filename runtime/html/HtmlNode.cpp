/*
 * Creates, links, unlinks and frees tree nodes, and sets up and tears down the parse output that
 * holds the document node and the error list. Creation zeroes a node. Append, insert and remove
 * keep every child's indexInParent equal to its position in the parent's children vector by
 * renumbering the later siblings after each edit. Destruction walks a subtree without recursion
 * and frees each node's strings, attributes and vectors before the node itself. Tearing down the
 * output needs only the options, so it builds a zeroed parser context that carries them for the
 * deallocation calls.
 */
#include "runtime/html/HtmlNode.h"

#include <cassert>
#include <cstring>

#include "runtime/html/HtmlParser.h"

namespace velmo {

HtmlNode* html_create_node(HtmlParser* parser, HtmlNodeType type) {
    HtmlNode* node = static_cast<HtmlNode*>(html_parser_allocate(parser, sizeof(HtmlNode)));
    // Zeroing sets parent, wrapper, flags and the whole union to zero. A payload that needs more,
    // such as a children vector, is set up by the caller, as html_output_init does for the
    // document.
    std::memset(node, 0, sizeof(HtmlNode));
    node->type = type;
    node->indexInParent = -1;
    return node;
}

void html_append_node(HtmlParser* parser, HtmlNode* parent, HtmlNode* node) {
    // The node must be detached. A node still linked elsewhere would end up in two children
    // vectors.
    assert(!node->parent);
    HtmlVector* children = html_node_children(parent);
    assert(children);
    node->parent = parent;
    // The index is taken before the add, so the new last child gets the old length: with 3
    // children it becomes index 3.
    node->indexInParent = children->length;
    html_vector_add(parser, node, children);
}

void html_insert_node(HtmlParser* parser, HtmlNode* node, HtmlNode* parent, ptrdiff_t index) {
    // Any negative index appends.
    if (index < 0) {
        html_append_node(parser, parent, node);
        return;
    }
    HtmlVector* children = html_node_children(parent);
    // Index equal to length is allowed and places the node last.
    assert(children && static_cast<size_t>(index) <= children->length);
    node->parent = parent;
    node->indexInParent = index;
    html_vector_insert_at(parser, node, static_cast<uint32_t>(index), children);
    // Only the siblings after the insertion point shift. Inserting n at 1 into [a,b,c] gives
    // [a,n,b,c], and b and c are renumbered to 2 and 3; the loop reads the length after insertion.
    for (uint32_t i = static_cast<uint32_t>(index) + 1; i < children->length; ++i)
        static_cast<HtmlNode*>(children->data[i])->indexInParent = i;
}

void html_remove_from_parent(HtmlParser* parser, HtmlNode* node) {
    HtmlNode* parent = node->parent;
    if (!parent)
        return;
    HtmlVector* children = html_node_children(parent);
    // The position is found by pointer search rather than read from indexInParent, so this is
    // linear in the number of siblings.
    int index = html_vector_index_of(children, node);
    assert(index >= 0);
    html_vector_remove_at(parser, static_cast<uint32_t>(index), children);
    // Every later sibling moves down one: removing b from [a,b,c] renumbers c from 2 to 1.
    for (uint32_t i = static_cast<uint32_t>(index); i < children->length; ++i)
        static_cast<HtmlNode*>(children->data[i])->indexInParent = i;
    // A null parent lets the node be appended again, since html_append_node asserts that.
    node->parent = nullptr;
    node->indexInParent = -1;
}

void html_destroy_attribute(HtmlParser* parser, HtmlAttribute* attribute) {
    html_parser_deallocate(parser, attribute->name);
    html_parser_deallocate(parser, attribute->value);
    html_parser_deallocate(parser, attribute);
}

namespace {

// Frees what a node owns apart from its children.
void destroyNodeOwnData(HtmlParser* parser, HtmlNode* node) {
    // The type chooses the live union member. The default case covers the text, CDATA, comment and
    // whitespace kinds, each owning one text string.
    switch (node->type) {
    case HtmlNodeDocument:
        html_vector_destroy(parser, &node->v.document.children);
        html_parser_deallocate(parser, node->v.document.name);
        html_parser_deallocate(parser, node->v.document.publicIdentifier);
        html_parser_deallocate(parser, node->v.document.systemIdentifier);
        break;
    case HtmlNodeElement:
    case HtmlNodeTemplate: {
        HtmlVector* attributes = &node->v.element.attributes;
        // Each attribute owns its name and value, so they are freed through html_destroy_attribute
        // before the vector itself.
        for (uint32_t i = 0; i < attributes->length; ++i)
            html_destroy_attribute(parser, static_cast<HtmlAttribute*>(attributes->data[i]));
        html_vector_destroy(parser, attributes);
        // Only the vector storage is freed here; html_destroy_node has already taken every child
        // out of it.
        html_vector_destroy(parser, &node->v.element.children);
        break;
    }
    default:
        html_parser_deallocate(parser, node->v.text.text);
        break;
    }
    // The node is freed last, after its union has been read.
    html_parser_deallocate(parser, node);
}

}  // namespace

void html_destroy_node(HtmlParser* parser, HtmlNode* root) {
    // Post-order without recursion: a page of a million unclosed elements must not exhaust the
    // call stack. Children are taken from the back of each vector, so every step is O(1) and
    // parent pointers lead back up; the root's own parent is never followed.
    HtmlNode* node = root;
    for (;;) {
        HtmlVector* children = html_node_children(node);
        if (children && children->length) {
            // Decrementing length takes the last child out of the vector before descending into
            // it, so on returning to this node the vector is one shorter. A node is freed only
            // when its vector is empty.
            node = static_cast<HtmlNode*>(children->data[--children->length]);
            continue;
        }
        if (node == root) {
            destroyNodeOwnData(parser, node);
            return;
        }
        // The parent is read before the free, because the node's memory is gone afterwards.
        HtmlNode* parent = node->parent;
        destroyNodeOwnData(parser, node);
        node = parent;
    }
}

HtmlAttribute* html_get_attribute(const HtmlVector* attributes, const char* name) {
    // This is a linear scan; with duplicate names the earliest attribute wins.
    for (uint32_t i = 0; i < attributes->length; ++i) {
        HtmlAttribute* attribute = static_cast<HtmlAttribute*>(attributes->data[i]);
        if (html_stringz_equal_ignoring_case(attribute->name, name))
            return attribute;
    }
    return nullptr;
}

// ---- Output --------------------------------------------------------------------------------

void html_output_init(HtmlParser* parser) {
    HtmlParseOutput* output = static_cast<HtmlParseOutput*>(html_parser_allocate(parser, sizeof(HtmlParseOutput)));
    HtmlNode* document = html_create_node(parser, HtmlNodeDocument);
    // The document has no start tag of its own, so it carries HtmlFlagByParser.
    document->parseFlags = HtmlFlagByParser;
    html_vector_init(parser, 1, &document->v.document.children);
    document->v.document.hasDoctype = false;
    document->v.document.quirksMode = HtmlNoQuirks;
    output->document = document;
    // root is null here.
    output->root = nullptr;
    html_vector_init(parser, 5, &output->errors);
    parser->output = output;
}

void html_destroy_output(const HtmlParserOptions* options, HtmlParseOutput* output) {
    // The calls below take a parser, so a zero-initialized context carrying only the caller's
    // options is built on the stack for them.
    HtmlParser context{};
    context.options = options;
    // Freeing the document frees the whole tree beneath it.
    html_destroy_node(&context, output->document);
    for (uint32_t i = 0; i < output->errors.length; ++i)
        html_error_destroy(&context, static_cast<HtmlParseError*>(output->errors.data[i]));
    html_vector_destroy(&context, &output->errors);
    // The output struct is freed last, after its fields have been used.
    html_parser_deallocate(&context, output);
}

}  // namespace velmo
