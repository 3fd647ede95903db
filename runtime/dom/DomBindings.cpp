// Script classes of the DOM wrappers. The bindings convert and call; the wrappers know nothing
// of the engine.

#include "runtime/dom/DomBindings.h"

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

int32_t canvasWidth(HTMLCanvasElement& canvas) {
    return canvas.width;
}
int32_t canvasHeight(HTMLCanvasElement& canvas) {
    return canvas.height;
}
void setCanvasWidth(HTMLCanvasElement& canvas, int32_t value) {
    HTMLCanvasElement::setWidth(&canvas, value);
}
void setCanvasHeight(HTMLCanvasElement& canvas, int32_t value) {
    HTMLCanvasElement::setHeight(&canvas, value);
}
std::string canvasToDataURL(HTMLCanvasElement& canvas) {
    return HTMLCanvasElement::toDataURL(&canvas);
}

constexpr JSStaticFunction kCanvasFunctions[] = {
    bindFunction<&canvasToDataURL>("toDataURL"),
    kEndOfFunctions,
};
constexpr JSStaticValue kCanvasValues[] = {
    bindValue<&canvasWidth, &setCanvasWidth>("width"),
    bindValue<&canvasHeight, &setCanvasHeight>("height"),
    kEndOfValues,
};

JSClassRef nodeScriptClass() {
    static JSClassRef cls = makeScriptClass("Node", nullptr, nullptr);
    return cls;
}

JSClassRef htmlElementScriptClass() {
    static JSClassRef cls = makeScriptClass("HTMLElement", nullptr, nullptr, nodeScriptClass());
    return cls;
}

}  // namespace

JSClassRef HTMLCanvasElement::scriptClass() {
    return defineScriptClass("HTMLCanvasElement", kCanvasFunctions, kCanvasValues,
                             htmlElementScriptClass());
}

// The classes scripts see so far: the canvas and the two it derives from. Their constructors
// carry the prototypes the browser environment dresses (the canvas's touch listeners).
void registerDomClasses(JSContextRef context, JSObjectRef target) {
    struct Registration {
        JSClassRef (*scriptClass)();
        const char* name;
    };
    static constexpr Registration kClasses[] = {
        {&nodeScriptClass, "Node"},
        {&htmlElementScriptClass, "HTMLElement"},
        {&HTMLCanvasElement::scriptClass, "HTMLCanvasElement"},
    };
    for (const Registration& r : kClasses)
        ScriptConstructor(context, r.scriptClass(), r.name, throwNotAConstructor).installOn(target);
}

void useDom(BindingGroupTable& groups) {
    groups.set(BindingGroup::Dom, &registerDomClasses);
}

}  // namespace velmo
