// Script classes of the document and the DOM wrappers. The bindings convert and call; the
// wrappers know nothing of the engine. None of the classes can be constructed from scripts.

#include "runtime/dom/DomBindings.h"

#include "runtime/dom/DomParser.h"
#include "runtime/dom/DomScriptValues.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

JSValueRef nodeArray(JSContextRef context, const std::vector<Node*>& nodes) {
    static_assert(std::is_base_of_v<CoreObject, Node>);
    // makeNodeArray takes CoreObject* elements. The vector's constructor upcasts each Node* one by
    // one, and the static_assert guarantees that this conversion is valid. An empty list gives a
    // zero count, so the data pointer is never read.
    std::vector<CoreObject*> items(nodes.begin(), nodes.end());
    return makeNodeArray(context, items.size(), items.data());
}

// A found node's script object; undefined (the word 0) when none was found.
JSValueRef nodeOrUndefined(JSContextRef context, Node* node) {
    return node ? getScriptObject(context, node) : nullptr;
}

std::string stringArg(const ScriptCall& call, size_t index) {
    // Converted with the script ToString, so getElementById(5) looks for the id "5" and null for
    // the id "null".
    return jsValueToString(call.context, call.arg(index));
}

// ---- DomParser

template <std::vector<Node*> (DomParser::*Query)(const std::string&)>
JSValueRef listQuery(DomParser& document, const ScriptCall& call) {
    // The member pointer is fixed at compile time, so each table entry gets its own thunk.
    // Argument 0 is converted to text, and the query's node list comes back as a new script array.
    return nodeArray(call.context, (document.*Query)(stringArg(call, 0)));
}

template <Node* (DomParser::*Query)(const std::string&)>
JSValueRef singleQuery(DomParser& document, const ScriptCall& call) {
    // The same shape for queries that find at most one node; undefined when none matched.
    return nodeOrUndefined(call.context, (document.*Query)(stringArg(call, 0)));
}

void documentWrite(DomParser& document, const std::string& text) {
    // The converted argument is held as a std::string and passed on as a view over its full size.
    document.write(text);  // whole: a NUL in the text is kept
}

// JavaScriptCore reads a static function table up to its terminating entry, so kEndOfFunctions
// must stay last. createElement and loadScript are bound to DomParser directly, with no helper.
constexpr JSStaticFunction kDomParserFunctions[] = {
    bindFunction<&listQuery<&DomParser::getElementsByTagName>>("getElementsByTagName"),
    bindFunction<&listQuery<&DomParser::getElementsByName>>("getElementsByName"),
    bindFunction<&listQuery<&DomParser::getElementsByClassName>>("getElementsByClassName"),
    bindFunction<&listQuery<&DomParser::querySelectorAll>>("querySelectorAll"),
    bindFunction<&singleQuery<&DomParser::querySelector>>("querySelector"),
    bindFunction<&singleQuery<&DomParser::getElementById>>("getElementById"),
    bindFunction<&documentWrite>("write"),
    bindFunction<&DomParser::createElement>("createElement"),
    bindFunction<&DomParser::loadScript>("loadScript"),
    kEndOfFunctions,
};

// ---- Node

JSValueRef childNodes(Node& node, const ScriptCall& call) {
    // A new array is made on each read, so node.childNodes === node.childNodes is false.
    return nodeArray(call.context, node.childNodes());
}

JSValueRef parentNode(Node& node, const ScriptCall& call) {
    // Undefined for a node without a parent.
    return nodeOrUndefined(call.context, node.parentNode());
}

constexpr JSStaticFunction kNodeFunctions[] = {
    bindFunction<&Node::appendChild>("appendChild"),
    bindFunction<&Node::insertBefore>("insertBefore"),
    bindFunction<&Node::removeChild>("removeChild"),
    bindFunction<&Node::contains>("contains"),
    kEndOfFunctions,
};
// childNodes and parentNode go through helpers because their Node results must become script
// objects; the other values are bound straight to Node members.
constexpr ScriptStaticValue kNodeValues[] = {
    bindValue<&childNodes>("childNodes"),
    bindValue<&Node::innerText>("innerText"),
    bindValue<&Node::content>("content"),
    bindValue<&Node::nodeValue>("nodeValue"),
    bindValue<&parentNode>("parentNode"),
    kEndOfValues,
};

// ---- HTMLElement

JSValueRef boundingClientRect(Node& node, const ScriptCall& call) {
    DomRect rect = node.getBoundingClientRect();
    // Only the edges are passed; makeDomRect derives the size, so left 10 and right 110 give width
    // 100.
    return makeDomRect(call.context, rect.left, rect.top, rect.right, rect.bottom);
}

JSValueRef attributes(Node& node, const ScriptCall& call) {
    // When Node::attributes gives no vector, the answer is undefined rather than an empty array.
    return makeAttributeArray(call.context, node.attributes());
}

// These sit on HTMLElement, not Node, so Text wrappers have no getAttribute.
constexpr JSStaticFunction kElementFunctions[] = {
    bindFunction<&Node::getAttribute>("getAttribute"),
    bindFunction<&Node::setAttribute>("setAttribute"),
    bindFunction<&Node::removeAttribute>("removeAttribute"),
    bindFunction<&boundingClientRect>("getBoundingClientRect"),
    kEndOfFunctions,
};
constexpr ScriptStaticValue kElementValues[] = {
    bindValue<&attributes>("attributes"),
    kEndOfValues,
};

// ---- HTMLCanvasElement

int32_t canvasWidth(HTMLCanvasElement& canvas) {
    return canvas.width;
}
int32_t canvasHeight(HTMLCanvasElement& canvas) {
    return canvas.height;
}
void setCanvasWidth(HTMLCanvasElement& canvas, int32_t value) {
    // setWidth ignores negative and unchanged values. Otherwise it writes the width attribute,
    // tells the screen metrics for the main canvas and resizes any context, so canvas.width = -1
    // leaves the width as it was.
    HTMLCanvasElement::setWidth(&canvas, value);
}
void setCanvasHeight(HTMLCanvasElement& canvas, int32_t value) {
    HTMLCanvasElement::setHeight(&canvas, value);
}
JSValueRef canvasToDataURL(HTMLCanvasElement& canvas, const ScriptCall& call) {
    // stringToJsValue keeps NUL bytes. With no context and no picture encoder the script sees "".
    return stringToJsValue(call.context, HTMLCanvasElement::toDataURL(&canvas)).value;
}

constexpr JSStaticFunction kCanvasFunctions[] = {
    bindFunction<&canvasToDataURL>("toDataURL"),
    kEndOfFunctions,
};
// Each property has both a getter and a setter, so scripts can assign width and height.
constexpr ScriptStaticValue kCanvasValues[] = {
    bindValue<&canvasWidth, &setCanvasWidth>("width"),
    bindValue<&canvasHeight, &setCanvasHeight>("height"),
    kEndOfValues,
};

// The base class: no wrapper is ever a plain Node, so it has no native class of its own here.
JSClassRef nodeScriptClass() {
    // The function-local static is made on the first call, and Text and HTMLElement both name it
    // as their parent, so they share the one Node class.
    static JSClassRef cls = makeScriptClass("Node", kNodeFunctions, kNodeValues);
    return cls;
}

// The classes in the order they are made and installed: a parent before its children.
struct Registration {
    // Calling it makes the class on its first use, and that includes its parent chain, since each
    // class passes its parent's scriptClass.
    JSClassRef (*scriptClass)();
    const char* name;
};
constexpr Registration kDomClasses[] = {
    {&nodeScriptClass, "Node"},
    {&Text::scriptClass, "Text"},
    {&HTMLElement::scriptClass, "HTMLElement"},
    {&HTMLAnchorElement::scriptClass, "HTMLAnchorElement"},
    {&HTMLCanvasElement::scriptClass, "HTMLCanvasElement"},
    {&HTMLVideoElement::scriptClass, "HTMLVideoElement"},
    {&HTMLInputElement::scriptClass, "HTMLInputElement"},
    {&HTMLTextAreaElement::scriptClass, "HTMLTextAreaElement"},
    {&HTMLScriptElement::scriptClass, "HTMLScriptElement"},
};

void install(JSContextRef context, JSObjectRef target, const Registration& r) {
    // Only the class is made when target is null; no constructor is installed.
    JSClassRef cls = r.scriptClass();  // made once per process; a target gets its own constructor
    if (target)
        ScriptConstructor(context, cls, r.name, throwNotAConstructor).installOn(target);
}

}  // namespace

JSClassRef DomParser::scriptClass() {
    // DomParser has no parent class and no values, only functions.
    return defineScriptClass("DomParser", kDomParserFunctions);
}

JSClassRef Text::scriptClass() {
    // Text adds nothing of its own and only inherits Node's members.
    return defineScriptClass("Text", nullptr, nullptr, nodeScriptClass());
}

JSClassRef HTMLElement::scriptClass() {
    return defineScriptClass("HTMLElement", kElementFunctions, kElementValues, nodeScriptClass());
}

JSClassRef HTMLAnchorElement::scriptClass() {
    // Like the other element classes below it, it adds nothing and inherits HTMLElement's members.
    return defineScriptClass("HTMLAnchorElement", nullptr, nullptr, HTMLElement::scriptClass());
}

JSClassRef HTMLCanvasElement::scriptClass() {
    // The only element subclass with members of its own: toDataURL, and width and height.
    return defineScriptClass("HTMLCanvasElement", kCanvasFunctions, kCanvasValues,
                             HTMLElement::scriptClass());
}

JSClassRef HTMLVideoElement::scriptClass() {
    return defineScriptClass("HTMLVideoElement", nullptr, nullptr, HTMLElement::scriptClass());
}

JSClassRef HTMLInputElement::scriptClass() {
    return defineScriptClass("HTMLInputElement", nullptr, nullptr, HTMLElement::scriptClass());
}

JSClassRef HTMLTextAreaElement::scriptClass() {
    return defineScriptClass("HTMLTextAreaElement", nullptr, nullptr, HTMLElement::scriptClass());
}

JSClassRef HTMLScriptElement::scriptClass() {
    return defineScriptClass("HTMLScriptElement", nullptr, nullptr, HTMLElement::scriptClass());
}

void registerDomParserClass(JSContextRef context, JSObjectRef target) {
    // The engine's set-up replaces the constructor with the document's own script object.
    install(context, target, Registration{&DomParser::scriptClass, "DomParser"});
}

void registerDomClasses(JSContextRef context, JSObjectRef target) {
    for (const Registration& r : kDomClasses)
        install(context, target, r);
}

// Only stores the two register functions. No class is made and nothing is installed until the
// table runs its groups.
void useDom(BindingGroupTable& groups) {
    groups.set(BindingGroup::DomParser, &registerDomParserClass);
    groups.set(BindingGroup::Dom, &registerDomClasses);
}

}  // namespace velmo
