/*
 * Wraps a DocumentParser: load, loadText, write and onScriptEngineReady pass their work on only
 * while the parser exists. Every query first calls searchRoot, which pumps the parser so text
 * written by scripts is parsed, then walks the elements below the root with forEachElement and
 * nextElement and wraps matches through DomNodeFactory. reset destroys the parser and forgets the
 * host, so every later call finds a null parser and does nothing or answers empty. loadScript
 * keeps its callbacks object alive until the parser reports the download's outcome.
 */
#include "runtime/dom/DomParser.h"

#include <cstring>

#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptNameTable.h"

namespace velmo {

DomParser::DomParser(DocumentParserHost* host)
    : documentParser(std::make_unique<DocumentParser>()), host(host) {}

// Goes through reset so the parser is destroyed and the host cleared the same way as on the
// context's stop.
DomParser::~DomParser() {
    reset();
}

void DomParser::load(const std::string& url, const std::string& path, const std::string& charset) {
    loadText(url, FileUtils::shared().readFileWithCharset(path, false, charset));
}

void DomParser::loadText(const std::string& url, ByteBuffer text) {
    // After reset the parser is null and the text is dropped without a log.
    if (documentParser)
        documentParser->start(url, InputText::fromBytes(std::move(text)), host);
}

void DomParser::write(std::string_view text) {
    if (documentParser)
        documentParser->write(text);
}

void DomParser::onScriptEngineReady() {
    if (documentParser)
        documentParser->onScriptEngineReady();
}

void DomParser::reset() {
    // The parser goes first; the host pointer is cleared after it, so nothing in this object
    // refers to the host once reset returns.
    documentParser.reset();
    host = nullptr;
}

// ---- Queries

namespace {

// The element after `node` in document order within root's subtree, descending into element
// nodes only (type 1: not into template contents nor other kinds); null at the end. Iterative,
// so deep trees cost no stack.
HtmlNode* nextElement(HtmlNode* node, const HtmlNode* root) {
    // Steps into an element's first child first. With root R holding A (containing B) and then C:
    // from A the answer is B.
    if (node->type == HtmlNodeElement && node->v.element.children.length)
        return static_cast<HtmlNode*>(node->v.element.children.data[0]);
    // With no child to enter, it climbs until some ancestor has a next sibling. From B: B has
    // none, so it climbs to A, whose next sibling C is the answer; from C it climbs to R and stops
    // there, giving null.
    for (HtmlNode* n = node; n && n != root; n = n->parent) {
        HtmlNode* parent = n->parent;
        HtmlVector* siblings = parent ? html_node_children(parent) : nullptr;
        // A negative indexInParent or a parent without a child vector counts as having no next
        // sibling, and the climb goes on.
        if (siblings && n->indexInParent >= 0 && uint32_t(n->indexInParent) + 1 < siblings->length)
            return static_cast<HtmlNode*>(siblings->data[n->indexInParent + 1]);
    }
    return nullptr;
}

// Calls visit for every element below root in document order until it answers false.
template <class Visit>
void forEachElement(HtmlNode* root, Visit&& visit) {
    // The walk starts at the root's first child, so the root is never offered to visit, and a root
    // that is not an element or has no children visits nothing.
    if (!root || root->type != HtmlNodeElement || !root->v.element.children.length)
        return;
    for (HtmlNode* n = static_cast<HtmlNode*>(root->v.element.children.data[0]); n; n = nextElement(n, root)) {
        // Non-element nodes are stepped over but not passed to visit. nextElement does not descend
        // into them, so their descendants are never reached.
        if (n->type == HtmlNodeElement && !visit(n))
            return;
    }
}

const char* attributeValue(const HtmlNode* element, const char* name) {
    // Null when the element lacks the attribute, so a missing attribute never matches, not even an
    // empty wanted value.
    const HtmlAttribute* attribute = html_get_attribute(&element->v.element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

// Byte for byte, the whole value (a NUL in the searched text never matches: values hold none).
bool valueEquals(const char* value, const std::string& wanted) {
    // Lengths are compared first, so a wanted text "a\0b" (size 3) never equals a stored "a"
    // (strlen 1).
    return value && std::strlen(value) == wanted.size() && std::memcmp(value, wanted.data(), wanted.size()) == 0;
}

}  // namespace

HtmlNode* DomParser::searchRoot(bool pumpFirst) {
    // With no parser or no page yet, the queries answer empty without pumping.
    if (!documentParser || !documentParser->hasPage())
        return nullptr;
    if (pumpFirst)
        documentParser->pump(false);
    // The pump may have run scripts; the document is still this one (teardown runs from the
    // context's stop only).
    return documentParser && documentParser->output() ? documentParser->output()->root : nullptr;
}

std::vector<Node*> DomParser::getElementsByTagName(const std::string& name) {
    std::vector<Node*> found;
    HtmlTag tag = html_tag_enum(name.c_str());
    forEachElement(searchRoot(true), [&](HtmlNode* element) {
        // An element whose wrapper comes back null is left out instead of entering the list as a
        // null entry.
        if (element->v.element.tag == tag) {
            if (Node* wrapper = DomNodeFactory(this, element))
                found.push_back(wrapper);
        }
        return true;
    });
    return found;
}

namespace {

// Shared by the name and class queries. The whole value must match, so class="a b" matches only "a
// b", not "a".
std::vector<Node*> elementsWithAttribute(DomParser* document, HtmlNode* root, const char* attribute,
                                         const std::string& value) {
    std::vector<Node*> found;
    forEachElement(root, [&](HtmlNode* element) {
        if (valueEquals(attributeValue(element, attribute), value)) {
            if (Node* wrapper = DomNodeFactory(document, element))
                found.push_back(wrapper);
        }
        return true;
    });
    return found;
}

}  // namespace

std::vector<Node*> DomParser::getElementsByName(const std::string& value) {
    return elementsWithAttribute(this, searchRoot(true), "name", value);
}

std::vector<Node*> DomParser::getElementsByClassName(const std::string& value) {
    return elementsWithAttribute(this, searchRoot(true), "class", value);
}

std::vector<Node*> DomParser::querySelectorAll(const std::string& selector) {
    // ".box" searches for the class "box". A lone "." searches for an empty class value, which
    // matches only elements that carry class="".
    if (!selector.empty() && selector[0] == '.')
        return getElementsByClassName(selector.substr(1));
    VELMO_LOGE("DomParser::querySelectorAll: selectors [%s] not support", selector.c_str());
    return {};
}

Node* DomParser::querySelector(const std::string& selector) {
    return getElementById(selector);
}

Node* DomParser::getElementById(const std::string& value) {
    HtmlNode* match = nullptr;
    forEachElement(searchRoot(true), [&](HtmlNode* element) {
        if (valueEquals(attributeValue(element, "id"), value))
            match = element;
        // Returning false ends the walk at the first match, so with duplicate ids the first one in
        // document order wins.
        return match == nullptr;
    });
    return DomNodeFactory(this, match);
}

Node* DomParser::createElement(const std::string& name) {
    if (!documentParser)
        return nullptr;
    return DomNodeFactory(this, documentParser->createElement(name.c_str()));
}

bool DomParser::isInDocument(HtmlNode* node) {
    // A null node answers false without pumping. A detached element, such as one from
    // createElement, never reaches the root along its parent chain, so it also answers false.
    HtmlNode* root = node ? searchRoot(true) : nullptr;
    if (!root)
        return false;
    for (HtmlNode* n = node; n; n = n->parent) {
        if (n == root)
            return true;
    }
    return false;
}

void DomParser::loadScript(const std::string& url, CoreObject* callbacks) {
    // Without callbacks there is no one to tell, so neither onSuccess nor onError is sent.
    if (!callbacks)
        return;
    // The lambda holds its own copy of this reference, which keeps the callbacks object alive
    // until the parser calls back.
    ScriptRef<CoreObject> held(callbacks);
    DocumentParserHost::InsertedScriptDone done = [held](bool ok, const std::string& urlOrResult) {
        invokeJsCallbackString(held.get(), ok ? kScriptNameOnSuccess : kScriptNameOnError, urlOrResult);
    };
    if (DocumentParser* document = parser())
        document->loadInsertedScript(url, std::move(done));
    else
        done(false, url);
}

}  // namespace velmo
