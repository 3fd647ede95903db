#include "runtime/dom/HTMLCanvasElement.h"

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/RenderContext.h"
#include "runtime/graphics/WebGLContext.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

HTMLCanvasElement::~HTMLCanvasElement() {
    if (GraphicsHost* host = GraphicsHost::current())
        host->canvasDestroyed(this);
}

bool HTMLCanvasElement::prepareFrame(GLContext*) {
    if (!added)
        onAddToDocument();
    if (!context)
        return false;
    if (context->contextType() == RenderContext::kTypeWebGL)
        static_cast<WebGLContext*>(context)->drawToDrawingBuffer();
    return true;
}

void HTMLCanvasElement::onAddToDocument() {
    if (JSObjectRef object = scriptObject())
        ScriptObject{scriptContext(), object}.callMethod("onAddToDocument", 0, nullptr);
    if (GraphicsHost* host = GraphicsHost::current())
        host->adoptMainCanvas(this);
    added = true;
}

ObjectRef<RenderContext> HTMLCanvasElement::getContext(HTMLCanvasElement* canvas, int32_t type,
                                                       uint32_t attributes) {
    if (!canvas)
        return {};
    if (!canvas->added && canvas->isInDocument()) {
        if (GraphicsHost* host = GraphicsHost::current())
            host->adoptMainCanvas(canvas);
    }
    if (canvas->context) {
        if (canvas->context->contextType() == uint32_t(type))
            return ObjectRef<RenderContext>(canvas->context);
        return {};
    }
    RenderContext* made = nullptr;
    if (type == RenderContext::kTypeWebGL) {
        made = new WebGLContext(canvas, attributes);
    } else if (type == RenderContext::kType2d) {
        // The 2D context joins with the canvas renderer.
        VELMO_LOGW("HTMLCanvasElement::getContext: no 2d context in this build");
    }
    canvas->context = made;
    return ObjectRef<RenderContext>::adopt(made);
}

namespace {

// One side of the canvas: stored, told to the screen metrics for the main canvas, and passed to
// the context as the new size.
void setSide(HTMLCanvasElement* canvas, int32_t value, int32_t HTMLCanvasElement::*side,
             void (*tellMetrics)(int)) {
    if (!canvas || value < 0 || value == canvas->*side)
        return;
    canvas->*side = value;
    if (canvas->isMain)
        tellMetrics(value);
    if (canvas->context)
        canvas->context->resize(canvas->width, canvas->height);
}

}  // namespace

void HTMLCanvasElement::setWidth(HTMLCanvasElement* canvas, int32_t value) {
    setSide(canvas, value, &HTMLCanvasElement::width, &ScreenMetrics::setCanvasWidth);
}

void HTMLCanvasElement::setHeight(HTMLCanvasElement* canvas, int32_t value) {
    setSide(canvas, value, &HTMLCanvasElement::height, &ScreenMetrics::setCanvasHeight);
}

std::string HTMLCanvasElement::toDataURL(HTMLCanvasElement* canvas) {
    if (!canvas || !canvas->context)
        return {};
    return canvas->context->toDataURL();
}

}  // namespace velmo
