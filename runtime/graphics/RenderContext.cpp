#include "runtime/graphics/RenderContext.h"

#include <atomic>

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo {

namespace {

std::atomic<uint32_t> gNextSerial{0};

}  // namespace

RenderContext::RenderContext(HTMLCanvasElement* canvas, uint32_t type)
    : nativeContext(GraphicsHost::current()),
      ownerCanvas(canvas),
      type(type),
      serialNumber(gNextSerial.fetch_add(1)) {}

RenderContext::~RenderContext() {
    if (HTMLCanvasElement* canvas = ownerCanvas.get()) {
        if (canvas->context == this)
            canvas->context = nullptr;
    }
}

}  // namespace velmo
