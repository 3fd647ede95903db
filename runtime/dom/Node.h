#pragma once
// The script-visible DOM is the HTML parser's own tree: a script-visible node is a small native
// wrapper around one parser node, made the first time the node is handed to a script. `Node` is
// the base of every wrapper; `HTMLElement` the base of the element wrappers.
//
// A wrapper starts with reference count 1, the document's reference; script objects and native
// holders add their own. After the document is torn down its `node` is null and every method
// answers as for a missing node. Main thread only.

#include "runtime/script/CoreObject.h"

namespace velmo {

class DomParser;
struct HtmlNode;

class Node : public CoreObject {
    VELMO_NATIVE_CLASS(Node, CoreObject)

    Node(DomParser* document, HtmlNode* node) : document(document), node(node) {}

    // Runs after a script inserted the node; nothing unless a class below says otherwise.
    virtual void onAddToDocument() {}

    // Whether the node is in its document's tree; a wrapper without a document or a node is in
    // none.
    bool isInDocument() const;

    DomParser* document;  // not counted
    HtmlNode* node;       // null once the document has been torn down
};

class HTMLElement : public Node {
    VELMO_NATIVE_CLASS(HTMLElement, Node)

    using Node::Node;
};

}  // namespace velmo
