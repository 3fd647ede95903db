// The canvas group of the native API: canvas elements and their drawing contexts, image encoding
// (data URLs, the photo album) and fonts. Canvases and WebGL contexts are wired; until the 2D
// context, image encoding and the font cache join, getContext of type 0 gives undefined, the
// string results are empty, the line height is 0 and saveToFile does nothing.

#include "runtime/core/NativeContext.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/RenderContext.h"
#include "runtime/script/VelmoNative.h"

namespace velmo {

CoreObject* VelmoNative::createCanvas(bool main) {
    auto* canvas = new HTMLCanvasElement();
    NativeContext* context = NativeContext::current();
    if (main && context) {
        // The previous main canvas loses its mark; the new one is main and counts as added.
        if (auto* previous = static_cast<HTMLCanvasElement*>(context->getMainCanvas()))
            previous->isMain = false;
        context->setMainCanvas(canvas);
        canvas->isMain = true;
        canvas->added = true;
    }
    return canvas;
}

ScriptValue VelmoNative::getContext(HTMLCanvasElement* canvas, int32_t type, int32_t attributes) {
    ObjectRef<RenderContext> made = HTMLCanvasElement::getContext(canvas, type, uint32_t(attributes));
    if (!made)
        return ScriptValue::undefined();
    return ScriptValue::fromObject(made.get());
}
std::string VelmoNative::toDataUrl(const void*, size_t, int32_t, int32_t) { return std::string(); }
void VelmoNative::saveToFile(const std::string&, const std::string&) {}
std::string VelmoNative::gameLoadFont(const std::string&) { return std::string(); }
float VelmoNative::getTextHeight(const std::string&, const std::string&, float, bool, bool) { return 0; }

}  // namespace velmo
