/*
 * Counts live contexts and hands out serials. Destruction clears the canvas's back pointer if it
 * still names this context.
 */
#include "runtime/graphics/RenderContext.h"

#include <atomic>

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo {

namespace {

std::atomic<uint32_t> gNextSerial{0};
size_t gLiveContexts = 0;  // main thread

}  // namespace

RenderContext::RenderContext(HTMLCanvasElement* canvas, uint32_t type)
    : nativeContext(GraphicsHost::current()),
      ownerCanvas(canvas),
      type(type),
      serialNumber(gNextSerial.fetch_add(1)) {
    ++gLiveContexts;
}

RenderContext::~RenderContext() {
    --gLiveContexts;
    if (HTMLCanvasElement* canvas = ownerCanvas.get()) {
        // A canvas that has since taken another context keeps it.
        if (canvas->context == this)
            canvas->context = nullptr;
    }
}

size_t RenderContext::liveCount() {
    return gLiveContexts;
}

}  // namespace velmo
