#pragma once
// The script-visible DOM is the HTML parser's own tree: a script-visible node is a small native
// wrapper around one parser node, made the first time the node is handed to a script
// (DomNodeFactory) and cached in the node's wrapper field, so a node always shows the same
// script object. `Node` is the base of every wrapper; `HTMLElement` the base of the element
// wrappers; a text node gets a `Text`. Documents, comments, CDATA, whitespace-only text and
// template elements get none.
//
// A wrapper starts with reference count 1, the document's reference, which the document's
// teardown releases; script objects and native holders add their own. After the teardown its
// `node` is null and every method answers as for a missing node (empty, null or false).
//
// Every method but getBoundingClientRect first parses text that scripts wrote and that is still
// pending, and may therefore run scripts of that text before it returns: callers hold no
// pointers into node vectors across a call. Main thread only.
//
// Kept on purpose, as the game scripts this runtime serves expect: contains looks at direct
// children only; innerText is the text of the first text child; the names of attributes a
// script sets are lower-cased (ASCII) and found again ASCII case-insensitively.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/script/ScriptClass.h"

namespace velmo {

class DomParser;
struct HtmlNode;
struct HtmlVector;

struct DomRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Node : public CoreObject {
    VELMO_NATIVE_CLASS(Node, CoreObject)

    Node(DomParser* document, HtmlNode* node) : document(document), node(node) {}
    // Clears the node's wrapper field while the node is still there.
    ~Node() override;

    // Runs after a script inserted the node; nothing unless a class below says otherwise.
    virtual void onAddToDocument() {}
    // Runs after a script set or removed an attribute (its name lower-cased); nothing unless a
    // class below says otherwise.
    virtual void onAttributeChanged(const std::string& name) {}

    // Whether the node is in its document's tree (after parsing pending written text); a
    // wrapper without a document or a node is in none.
    bool isInDocument() const;

    // For an element, the wrappers of its children in order, leaving out children that get no
    // wrapper; empty otherwise.
    std::vector<Node*> childNodes();
    // The text of an element's first text child; null otherwise.
    const char* innerText();
    // An element's attribute "content"; null otherwise.
    const char* content();
    // A text node's text; null otherwise.
    const char* nodeValue();
    // The parent's wrapper; null for a node without one (or whose parent gets none).
    Node* parentNode();
    // Moves child (out of any parent it has) to the end of this node's children, then tells the
    // child it was added. Refused (nothing happens) when this node cannot have children (a text
    // node) or child is this node or one of its ancestors.
    void appendChild(Node* child);
    // The same before reference, or at the end when reference is null or has no node.
    void insertBefore(Node* child, Node* reference);
    // Takes child out of whatever parent it has (not necessarily this node); the document keeps
    // it as a detached node.
    void removeChild(Node* child);
    // Whether other is a direct child of this node (a node does not contain itself).
    bool contains(Node* other);
    // An element's attribute vector (of HtmlAttribute); null for other nodes.
    const HtmlVector* attributes();
    // The value of the element's first attribute of that name, ASCII case ignored; else null.
    const char* getAttribute(const std::string& name);
    // The name's ASCII capitals are lowered, then the attribute is set or removed.
    void setAttribute(const std::string& name, const std::string& value);
    void removeAttribute(const std::string& name);
    // The window's rectangle (0, 0, window width, window height); all zero without a node.
    DomRect getBoundingClientRect() const;

    DomParser* document;  // not counted
    HtmlNode* node;       // null once the document has been torn down

protected:
    // Parses pending written text; false when the wrapper has no node (also afterwards: a
    // written script may not take it away, but the teardown does).
    bool prepare() const;
};

class Text : public ScriptClass<Text, Node> {
    VELMO_NATIVE_CLASS(Text, Node)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

class HTMLElement : public ScriptClass<HTMLElement, Node> {
    VELMO_NATIVE_CLASS(HTMLElement, Node)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

class HTMLScriptElement : public ScriptClass<HTMLScriptElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLScriptElement, HTMLElement)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
    // The browser script loads a script element that a script inserted: its script object's
    // "onAddToDocument".
    void onAddToDocument() override;
};

class HTMLAnchorElement : public ScriptClass<HTMLAnchorElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLAnchorElement, HTMLElement)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

class HTMLVideoElement : public ScriptClass<HTMLVideoElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLVideoElement, HTMLElement)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

class HTMLInputElement : public ScriptClass<HTMLInputElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLInputElement, HTMLElement)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

class HTMLTextAreaElement : public ScriptClass<HTMLTextAreaElement, HTMLElement> {
    VELMO_NATIVE_CLASS(HTMLTextAreaElement, HTMLElement)
    using ScriptClass::ScriptClass;
    static JSClassRef scriptClass();
};

// The node's wrapper, made on the first call: the element classes by tag alone (script,
// a, video, canvas, input, textarea, else HTMLElement; whatever the namespace), Text for a text
// node, null for a null node and every other kind. A new wrapper is registered with the
// document, whose teardown ends it.
Node* DomNodeFactory(DomParser* document, HtmlNode* node);

}  // namespace velmo
