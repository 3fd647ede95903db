// The canvas group of the native API: canvas elements and their drawing contexts (the DOM and the
// main-canvas rule of the native context), image encoding (the images system) and fonts (the
// fonts system). Without those systems the string results are empty, the line height is 0 and
// saveToFile does nothing.

#include "runtime/context/Seams.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

CoreObject* VelmoNative::createCanvas(bool main) {
    auto* canvas = new HTMLCanvasElement();
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    if (main && owner) {
        owner->makeMainCanvas(canvas);
        // A mini-game's main canvas covers the window from its first frame: a context made on it
        // at once has a drawing buffer, and a viewport, of the window's size.
        if (ScreenMetrics::getWindowWidth() > 0 && ScreenMetrics::getWindowHeight() > 0) {
            HTMLCanvasElement::setWidth(canvas, ScreenMetrics::getWindowWidth());
            HTMLCanvasElement::setHeight(canvas, ScreenMetrics::getWindowHeight());
        }
    }
    return canvas;
}

ScriptValue VelmoNative::getContext(HTMLCanvasElement* canvas, int32_t type, int32_t attributes) {
    ObjectRef<CanvasRenderingContext> made =
        HTMLCanvasElement::getContext(canvas, type, uint32_t(attributes));
    if (!made)
        return ScriptValue::undefined();
    return ScriptValue::fromObject(made.get());
}

std::string VelmoNative::toDataUrl(const void* rgba, size_t byteLength, int32_t width,
                                   int32_t height) {
    return seams::imageCache().toDataUrl(rgba, byteLength, width, height);
}

void VelmoNative::saveToFile(const std::string& fileName, const std::string& dataUrl) {
    seams::imageCache().saveToFile(fileName, dataUrl);
}

std::string VelmoNative::gameLoadFont(const std::string& path) {
    return seams::fonts().gameLoadFont(path);
}

float VelmoNative::getTextHeight(const std::string& font, const std::string& text, float size,
                                 bool bold, bool italic) {
    return seams::fonts().getTextHeight(font, text, size, bold, italic);
}

}  // namespace velmo
