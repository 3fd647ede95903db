/*
 * Makes and caches the native wrappers that scripts see for parser nodes, and runs their DOM
 * methods directly on the parser's tree. DomNodeFactory picks the wrapper class from the node type
 * and element tag, stores the wrapper in the node's wrapper field and registers the node with the
 * document's parser. The wrapper's destructor clears that field again. Reads check the node
 * through prepare before touching its fields. Changes go through the parser and then call the
 * virtual hooks onAddToDocument or onAttributeChanged, which subclasses such as HTMLScriptElement
 * override.
 */
#include "runtime/dom/Node.h"

#include <string>

#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/DomParser.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

template <class Wrapper>
Node* makeWrapper(DomParser* document, HtmlNode* node) {
    return new Wrapper(document, node);
}

Node* makeElementWrapper(DomParser* document, HtmlNode* node) {
    switch (node->v.element.tag) {
    case HtmlTagScript:
        return makeWrapper<HTMLScriptElement>(document, node);
    case HtmlTagA:
        return makeWrapper<HTMLAnchorElement>(document, node);
    case HtmlTagVideo:
        return makeWrapper<HTMLVideoElement>(document, node);
    case HtmlTagCanvas:
        return makeWrapper<HTMLCanvasElement>(document, node);
    case HtmlTagInput:
        return makeWrapper<HTMLInputElement>(document, node);
    case HtmlTagTextarea:
        return makeWrapper<HTMLTextAreaElement>(document, node);
    // Any other tag, a div for example, gets the plain HTMLElement wrapper.
    default:
        return makeWrapper<HTMLElement>(document, node);
    }
}

// Copies the name and lowers it byte by byte, so "Width" becomes "width". Each char is cast to
// unsigned char first, so bytes above 127 reach html_ascii_lower as 128 to 255 and not as negative
// values.
std::string lowerAscii(const std::string& name) {
    std::string lowered = name;
    for (char& c : lowered)
        c = char(html_ascii_lower(static_cast<unsigned char>(c)));
    return lowered;
}

}  // namespace

Node* DomNodeFactory(DomParser* document, HtmlNode* node) {
    if (!node)
        return nullptr;
    // A node that already has a wrapper returns it, so repeated calls for one node never make a
    // second object.
    if (node->wrapper)
        return static_cast<Node*>(node->wrapper);
    DocumentParser* parser = document ? document->parser() : nullptr;
    if (!parser)
        return nullptr;  // no document to end the wrapper's life
    Node* wrapper = nullptr;
    // Only element and text nodes are wrapped here; every other node type leaves wrapper null and
    // the call returns null.
    if (node->type == HtmlNodeElement)
        wrapper = makeElementWrapper(document, node);
    else if (node->type == HtmlNodeText)
        wrapper = makeWrapper<Text>(document, node);
    if (!wrapper)
        return nullptr;
    // The wrapper is cached on the node before it is registered, so the parser's teardown can
    // reach it and clear node later.
    node->wrapper = wrapper;
    parser->addWrapped(node);
    return wrapper;
}

// After teardown node is null, so there is no parser node left to touch.
Node::~Node() {
    if (node)
        node->wrapper = nullptr;
}

bool Node::prepare() const {
    if (!node || !document)
        return false;
    // Pumping may run written scripts, which is why node is checked again when the result is
    // returned.
    if (DocumentParser* parser = document->parser())
        parser->pump(false);
    return node != nullptr;
}

bool Node::isInDocument() const {
    // A wrapper made outside a document (the native API's canvases) is never in one.
    return node && document && document->isInDocument(node);
}

std::vector<Node*> Node::childNodes() {
    std::vector<Node*> children;
    if (!prepare() || node->type != HtmlNodeElement)
        return children;
    // DomNodeFactory does not pump the parser, so this reference into the children vector stays
    // valid for the whole loop.
    const HtmlVector& vector = node->v.element.children;
    for (uint32_t i = 0; i < vector.length; ++i) {
        // Children that get no wrapper are skipped, so an index in the result can differ from the
        // same child's index in the parser vector.
        if (Node* wrapper = DomNodeFactory(document, static_cast<HtmlNode*>(vector.data[i])))
            children.push_back(wrapper);
    }
    return children;
}

const char* Node::innerText() {
    if (!prepare() || node->type != HtmlNodeElement)
        return nullptr;
    const HtmlVector& vector = node->v.element.children;
    // Stops at the first text child: for <p>a<b>x</b>c</p> the result is "a", not "axc".
    for (uint32_t i = 0; i < vector.length; ++i) {
        const HtmlNode* child = static_cast<const HtmlNode*>(vector.data[i]);
        if (child->type == HtmlNodeText)
            return child->v.text.text;
    }
    return nullptr;
}

const char* Node::content() {
    if (!prepare() || node->type != HtmlNodeElement)
        return nullptr;
    const HtmlAttribute* attribute = html_get_attribute(&node->v.element.attributes, "content");
    return attribute ? attribute->value : nullptr;
}

const char* Node::nodeValue() {
    if (!prepare() || node->type != HtmlNodeText)
        return nullptr;
    return node->v.text.text;
}

Node* Node::parentNode() {
    if (!prepare())
        return nullptr;
    // A null parent returns null through the factory's own null check.
    return DomNodeFactory(document, node->parent);
}

void Node::appendChild(Node* child) {
    insertBefore(child, nullptr);
}

void Node::insertBefore(Node* child, Node* reference) {
    if (!prepare() || !child || !child->node)
        return;
    DocumentParser* parser = document->parser();
    // A reference wrapper whose node was cleared gives a null before, so the child is appended at
    // the end.
    HtmlNode* before = reference ? reference->node : nullptr;
    // When the parser refuses the move, for example when the target is a text node, no hook runs.
    if (!parser || !parser->insertBefore(node, child->node, before))
        return;
    // Held: the child's script may drop its last reference while it is told.
    ObjectRef<Node> keep(child);
    child->onAddToDocument();
}

void Node::removeChild(Node* child) {
    if (!prepare() || !child || !child->node)
        return;
    // Removal runs no hook; only insertion tells the child.
    if (DocumentParser* parser = document->parser())
        parser->removeChild(child->node);
}

bool Node::contains(Node* other) {
    if (!prepare() || !other || !other->node)
        return false;
    // Only the direct parent pointer is compared, so a grandchild gives false.
    return other->node->parent == node;
}

const HtmlVector* Node::attributes() {
    if (!prepare() || node->type != HtmlNodeElement)
        return nullptr;
    return &node->v.element.attributes;
}

const char* Node::getAttribute(const std::string& name) {
    if (!prepare() || node->type != HtmlNodeElement)
        return nullptr;
    const HtmlAttribute* attribute = html_get_attribute(&node->v.element.attributes, name.c_str());
    return attribute ? attribute->value : nullptr;
}

void Node::setAttribute(const std::string& name, const std::string& value) {
    if (!prepare())
        return;
    DocumentParser* parser = document->parser();
    if (!parser)
        return;
    std::string lowered = lowerAscii(name);
    // The lowered name is used both to store the value and to tell the hook. A script writing
    // "WIDTH" therefore reaches a canvas as "width", after the parser already holds the new value.
    parser->setAttribute(node, lowered.c_str(), value.c_str());
    onAttributeChanged(lowered);
}

void Node::removeAttribute(const std::string& name) {
    if (!prepare())
        return;
    DocumentParser* parser = document->parser();
    if (!parser)
        return;
    std::string lowered = lowerAscii(name);
    parser->removeAttribute(node, lowered.c_str());
    onAttributeChanged(lowered);
}

DomRect Node::getBoundingClientRect() const {
    if (!node)
        return {};
    // Skips prepare and reports the window's size, whatever the element is; only a missing node
    // gives the all-zero rectangle.
    return DomRect{0, 0, ScreenMetrics::getWindowWidth(), ScreenMetrics::getWindowHeight()};
}

void HTMLScriptElement::onAddToDocument() {
    // Called with no arguments; the script method's result is dropped, and a wrapper without a
    // script object does nothing.
    if (JSObjectRef object = scriptObject())
        ScriptObject{scriptContext(), object}.callMethod("onAddToDocument", 0, nullptr);
}

}  // namespace velmo
