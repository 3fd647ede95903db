#pragma once
// The parsed tree, which is also the storage of the page's DOM. A node owns its children, its
// attributes and its text; source pieces point into the parsed text, which the caller keeps
// alive. Every node carries its index in its parent (kept exact by every edit below) and an
// opaque wrapper pointer that belongs to the DOM layer and is never read here.

#include "runtime/html/HtmlRecords.h"
#include "runtime/html/HtmlTag.h"

namespace velmo {

enum HtmlNodeType : int32_t {
    HtmlNodeDocument = 0,
    HtmlNodeElement = 1,
    HtmlNodeText = 2,
    HtmlNodeCdata = 3,
    HtmlNodeComment = 4,
    HtmlNodeWhitespace = 5,  // a text node holding only whitespace
    HtmlNodeTemplate = 6,    // a template element in the HTML namespace
};

// Why the tree builder made or changed a node. Nodes made from their own start tag have none.
enum HtmlParseFlags : uint32_t {
    HtmlFlagNone = 0,
    HtmlFlagByParser = 1,               // made without a start tag of its own
    HtmlFlagImplicitEndTag = 2,         // closed by something else than its own end tag
    HtmlFlagImplied = 8,                // no tag stands for it in the source
    HtmlFlagFromEndTag = 16,            // a p or br made for a stray end tag
    HtmlFlagFromIsindex = 32,           // one of the elements an isindex expands to
    HtmlFlagFromImage = 64,             // an img made from an image start tag
    HtmlFlagReconstructedClone = 128,   // clone made by reconstructing active formatting
    HtmlFlagAdoptionClone = 256,        // clone made by the adoption agency
    HtmlFlagAdoptionMoved = 512,        // moved by the adoption agency
};

enum HtmlQuirksMode : int32_t {
    HtmlNoQuirks = 0,
    HtmlQuirks = 1,
    HtmlLimitedQuirks = 2,
};

enum HtmlAttributeNamespace : int32_t {
    HtmlAttributeNamespaceNone = 0,
    HtmlAttributeNamespaceXlink = 1,
    HtmlAttributeNamespaceXml = 2,
    HtmlAttributeNamespaceXmlns = 3,
};

struct HtmlNode;

struct HtmlDocument {
    HtmlVector children;
    bool hasDoctype;
    char* name;  // the three DOCTYPE strings: owned, null until a DOCTYPE is handled
    char* publicIdentifier;
    char* systemIdentifier;
    HtmlQuirksMode quirksMode;
};

struct HtmlElement {
    HtmlVector children;
    HtmlTag tag;
    HtmlNamespace tagNamespace;
    HtmlStringPiece startTagText;  // "<" to ">"; empty when made without a start tag
    HtmlStringPiece endTagText;    // empty when closed otherwise than by its end tag
    HtmlSourcePosition startPosition;
    HtmlSourcePosition endPosition;  // zero until closed
    HtmlVector attributes;           // of HtmlAttribute
};

// Text, CDATA, comment and whitespace nodes.
struct HtmlText {
    char* text;  // owned UTF-8 after decoding, references and NUL replacement
    HtmlStringPiece sourceText;
    HtmlSourcePosition startPosition;
};

struct HtmlNode {
    HtmlNodeType type;
    HtmlNode* parent;
    void* wrapper;             // the DOM layer's; null when made, clones included
    ptrdiff_t indexInParent;   // -1 while detached
    uint32_t parseFlags;       // HtmlParseFlags bits
    union {
        HtmlDocument document;
        HtmlElement element;
        HtmlText text;
    } v;
};

// An attribute made outside the parser sets namespace, name and value only (empty pieces,
// zero positions).
struct HtmlAttribute {
    HtmlAttributeNamespace attributeNamespace;
    char* name;  // owned; ASCII letters lower-cased by the tokenizer
    HtmlStringPiece nameSource;
    char* value;  // owned; empty string when the attribute has no value
    HtmlStringPiece valueSource;  // quotes included; equals nameSource when there is no value
    HtmlSourcePosition nameStart;
    HtmlSourcePosition nameEnd;
    HtmlSourcePosition valueStart;  // zero (with valueEnd) when there is no value
    HtmlSourcePosition valueEnd;
};

// A new node with parent null, wrapper null, index -1, flags 0 and a zeroed payload that the
// caller fills.
HtmlNode* html_create_node(HtmlParser* parser, HtmlNodeType type);
// Appends a parentless node to an element, template or document.
void html_append_node(HtmlParser* parser, HtmlNode* parent, HtmlNode* node);
// Inserts at index (0..length; -1 appends) and renumbers the later siblings.
void html_insert_node(HtmlParser* parser, HtmlNode* node, HtmlNode* parent, ptrdiff_t index);
// Unlinks the node and renumbers its later siblings; nothing for a detached node.
void html_remove_from_parent(HtmlParser* parser, HtmlNode* node);
// Whether the node is the ancestor itself or lies below it.
inline bool html_node_is_inside(const HtmlNode* node, const HtmlNode* ancestor) {
    for (; node; node = node->parent) {
        if (node == ancestor)
            return true;
    }
    return false;
}
// Frees the node with everything it owns. It neither unlinks the node nor looks at wrappers;
// deep trees are freed without recursion.
void html_destroy_node(HtmlParser* parser, HtmlNode* node);
// First attribute whose name equals name ASCII case-insensitively, or null.
HtmlAttribute* html_get_attribute(const HtmlVector* attributes, const char* name);
void html_destroy_attribute(HtmlParser* parser, HtmlAttribute* attribute);

// The children vector of a document, element or template; null for the text kinds.
inline HtmlVector* html_node_children(HtmlNode* node) {
    switch (node->type) {
    case HtmlNodeDocument:
        return &node->v.document.children;
    case HtmlNodeElement:
    case HtmlNodeTemplate:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

inline bool html_node_is_element(const HtmlNode* node) {
    return node->type == HtmlNodeElement || node->type == HtmlNodeTemplate;
}

// An element of that tag in the HTML namespace.
inline bool html_node_is(const HtmlNode* node, HtmlTag tag) {
    return html_node_is_element(node) && node->v.element.tag == tag &&
           node->v.element.tagNamespace == HtmlNamespaceHtml;
}

inline bool html_node_in_set(const HtmlNode* node, const HtmlTagSet& set) {
    return html_node_is_element(node) &&
           html_tag_in_set(set, node->v.element.tag, node->v.element.tagNamespace);
}

}  // namespace velmo
