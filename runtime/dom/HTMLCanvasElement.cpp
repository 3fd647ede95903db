#include "runtime/dom/HTMLCanvasElement.h"

#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

CanvasContextFactory gContextFactories[CanvasRenderingContext::kTypeCount] = {};
CanvasPictureEncoder gPictureEncoder = nullptr;

// The largest blank picture toDataURL encodes (64 MiB of pixels); a canvas set larger answers
// "data:," as an empty one does, instead of asking for gigabytes.
constexpr int64_t kMaxBlankPicturePixels = int64_t(1) << 24;

}  // namespace

void setCanvasContextFactory(uint32_t type, CanvasContextFactory make) {
    if (type < CanvasRenderingContext::kTypeCount)
        gContextFactories[type] = make;
}

void setCanvasPictureEncoder(CanvasPictureEncoder encode) {
    gPictureEncoder = encode;
}

CanvasContextFactory canvasContextFactory(uint32_t type) {
    return type < CanvasRenderingContext::kTypeCount ? gContextFactories[type] : nullptr;
}

namespace {

// Offers the canvas as the main canvas. An engine often sizes its canvas before adding it, when
// the size reached no screen metrics: a canvas sized before it became main tells them its size
// now, or the screen would scale it to nothing. One still at its first size is left to tell them
// when it is sized, as a canvas made main does.
void adoptAsMain(HTMLCanvasElement* canvas) {
    CanvasHost* host = CanvasHost::current();
    if (!host || canvas->isMain || !host->adoptMainCanvas(canvas) || !canvas->isMain ||
        !canvas->sizedBeforeMain)
        return;
    ScreenMetrics::setCanvasWidth(canvas->width);
    ScreenMetrics::setCanvasHeight(canvas->height);
}

}  // namespace

HTMLCanvasElement::~HTMLCanvasElement() {
    if (CanvasHost* host = CanvasHost::current())
        host->canvasDestroyed(this);
}

bool HTMLCanvasElement::prepareFrame() {
    if (!added)
        onAddToDocument();
    if (!context)
        return false;
    context->prepareFrame();
    return true;
}

void HTMLCanvasElement::onAddToDocument() {
    if (JSObjectRef object = scriptObject())
        ScriptObject{scriptContext(), object}.callMethod("onAddToDocument", 0, nullptr);
    adoptAsMain(this);
    added = true;
}

ObjectRef<CanvasRenderingContext> HTMLCanvasElement::getContext(HTMLCanvasElement* canvas,
                                                                int32_t type, uint32_t attributes) {
    if (!canvas)
        return {};
    if (!canvas->added && canvas->isInDocument())
        adoptAsMain(canvas);
    if (canvas->context) {
        if (canvas->context->contextType() == uint32_t(type))
            return ObjectRef<CanvasRenderingContext>(canvas->context);
        return {};
    }
    CanvasContextFactory make = type >= 0 ? canvasContextFactory(uint32_t(type)) : nullptr;
    if (!make && type >= 0 && uint32_t(type) < CanvasRenderingContext::kTypeCount)
        VELMO_LOGW("HTMLCanvasElement::getContext: no context of type %d in this build", type);
    CanvasRenderingContext* made = make ? make(canvas, attributes) : nullptr;
    canvas->context = made;
    return ObjectRef<CanvasRenderingContext>::adopt(made);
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
    else
        canvas->sizedBeforeMain = true;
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
    if (!canvas)
        return {};
    if (canvas->context)
        return canvas->context->toDataURL();
    if (!gPictureEncoder)
        return {};
    int64_t pixels = int64_t(canvas->width) * canvas->height;
    if (pixels <= 0 || pixels > kMaxBlankPicturePixels) {
        if (pixels > 0)
            VELMO_LOGW("HTMLCanvasElement::toDataURL: %dx%d is too large for a blank picture",
                       canvas->width, canvas->height);
        return "data:,";
    }
    std::vector<uint8_t> transparent(size_t(pixels) * 4, 0);
    return gPictureEncoder(transparent.data(), canvas->width, canvas->height);
}

}  // namespace velmo
