/*
 * Connects Canvas2dContext to JavaScriptCore. A table of bound functions defines the script class,
 * registerCanvas2dBindings installs it with the Image class on a target object, and useCanvas2d
 * registers both that installer and the factory used for 2D contexts. Most entries bind a context
 * method directly. The free functions adapt calls whose overload depends on the argument count,
 * whose data arrives as a typed array, or whose buffer must be checked first.
 */
#include "runtime/graphics/canvas/Canvas2dBindings.h"

#include <string>

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/image/ImageBindings.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptCallbacks.h"

namespace velmo {

namespace {

using binding::readArg;
using C2d = Canvas2dContext;

// The numbers after a source: 2, 4 or 8 of them.
template <class Source>
void drawSource(C2d& ctx, const ScriptCall& call,
                void (C2d::*draw3)(Source*, float, float),
                void (C2d::*draw5)(Source*, float, float, float, float),
                void (C2d::*draw9)(Source*, float, float, float, float, float, float, float,
                                   float)) {
    // A source whose native belongs to another class reads as none and is passed on as null.
    auto source = readArg<Source*>(call, 0);
    auto n = [&](size_t i) { return readArg<float>(call, i); };
    // The count picks the overload: drawImage(img, 10, 20) has argc 3 and calls draw3(img, 10,
    // 20); 5 and 9 pass four or eight numbers; any other count draws nothing.
    switch (call.argc) {
    case 3:
        (ctx.*draw3)(source.get(), n(1), n(2));
        break;
    case 5:
        (ctx.*draw5)(source.get(), n(1), n(2), n(3), n(4));
        break;
    case 9:
        (ctx.*draw9)(source.get(), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8));
        break;
    default:
        break;
    }
}

void nativeDrawImage(C2d& ctx, const ScriptCall& call) {
    // The same name is passed three times; each parameter's pointer-to-member type selects the
    // matching overload.
    drawSource<NativeTexture>(ctx, call, &C2d::drawImage, &C2d::drawImage, &C2d::drawImage);
}

void nativeDrawCanvas(C2d& ctx, const ScriptCall& call) {
    drawSource<HTMLCanvasElement>(ctx, call, &C2d::drawCanvas, &C2d::drawCanvas, &C2d::drawCanvas);
}

// One argument: a colour; two: a gradient kind and its buffer.
template <void (C2d::*SetColour)(uint32_t), void (C2d::*SetGradient)(int32_t, const void*, size_t)>
void setStyle(C2d& ctx, const ScriptCall& call) {
    // argc 1 carries a packed colour; argc 2 a gradient kind and a typed array read as raw bytes;
    // other counts change nothing.
    if (call.argc == 1) {
        (ctx.*SetColour)(readArg<uint32_t>(call, 0));
    } else if (call.argc == 2) {
        ScriptBytes data(TypedArrayView::fromValue(call.context, call.arg(1)));
        (ctx.*SetGradient)(readArg<int32_t>(call, 0), data.data(), data.byteLength());
    }
}

void nativeArc(C2d& ctx, float x, float y, float radius, float start, float end,
               bool anticlockwise) {
    ctx.arc(x, y, radius, start, end, anticlockwise);
}

// The destination must hold w × h × 4 bytes (10 × 10 needs 400); a smaller or missing buffer, or a
// side below 1, leaves it untouched.
void nativeGetImageData(C2d& ctx, int32_t x, int32_t y, int32_t w, int32_t h,
                        ScriptWritableUint8 destination) {
    // w × h × 4 can pass 32 bits: compared in 64.
    if (w < 1 || h < 1 || !destination.data() ||
        uint64_t(destination.byteLength()) < uint64_t(w) * uint64_t(h) * 4)
        return;
    ctx.getImageData(x, y, w, h, static_cast<uint8_t*>(destination.data()));
}

void nativePutImageData(C2d& ctx, ScriptBytes data, int32_t width, int32_t height, int32_t dx,
                        int32_t dy, int32_t dirtyX, int32_t dirtyY, int32_t dirtyWidth,
                        int32_t dirtyHeight) {
    // The buffer and its byte length pass through unchecked here.
    ctx.putImageData(static_cast<const uint8_t*>(data.data()), data.byteLength(), width, height,
                     dx, dy, dirtyX, dirtyY, dirtyWidth, dirtyHeight);
}

void fillText(C2d& ctx, const std::string& text, float x, float y) {
    ctx.fillText(text, x, y);
}

void strokeText(C2d& ctx, const std::string& text, float x, float y) {
    ctx.strokeText(text, x, y);
}

// Each entry pairs a callable with the script name it answers to; the list ends with
// kEndOfFunctions.
constexpr JSStaticFunction kCanvas2dFunctions[] = {
    bindFunction<&C2d::scale>("scale"),
    bindFunction<&C2d::rotate>("rotate"),
    bindFunction<&C2d::translate>("translate"),
    bindFunction<&C2d::transform>("transform"),
    bindFunction<&C2d::setTransform>("setTransform"),
    bindFunction<&C2d::save>("save"),
    bindFunction<&C2d::restore>("restore"),
    bindFunction<&nativeDrawImage>("nativeDrawImage"),
    bindFunction<&nativeDrawCanvas>("nativeDrawCanvas"),
    bindFunction<&C2d::setComposite>("nativeSetComposite"),
    bindFunction<&C2d::setGlobalAlpha>("nativeSetGlobalAlpha"),
    bindFunction<&setStyle<&C2d::setFillStyle, &C2d::setFillGradient>>("nativeSetFillStyle"),
    bindFunction<&C2d::setLineWidth>("nativeSetLineWidth"),
    bindFunction<&C2d::setLineCap>("nativeSetLineCap"),
    bindFunction<&setStyle<&C2d::setStrokeStyle, &C2d::setStrokeGradient>>(
        "nativeSetStrokeStyle"),
    bindFunction<&C2d::setFontInfo>("nativeSetFontInfo"),
    bindFunction<&C2d::clearRect>("clearRect"),
    bindFunction<&C2d::beginPath>("beginPath"),
    bindFunction<&C2d::closePath>("closePath"),
    bindFunction<&C2d::clip>("clip"),
    bindFunction<&C2d::fill>("fill"),
    bindFunction<&C2d::stroke>("stroke"),
    bindFunction<&C2d::fillRect>("fillRect"),
    bindFunction<&C2d::rect>("rect"),
    bindFunction<&C2d::moveTo>("moveTo"),
    bindFunction<&C2d::lineTo>("lineTo"),
    bindFunction<&C2d::quadraticCurveTo>("quadraticCurveTo"),
    bindFunction<&C2d::bezierCurveTo>("bezierCurveTo"),
    bindFunction<&nativeArc>("nativeArc"),
    bindFunction<&C2d::setFontPath>("nativeSetFontPath"),
    bindFunction<&C2d::getTextWidth>("nativeGetTextWidth"),
    bindFunction<&C2d::setTextBaseline>("nativeSetTextBaseline"),
    bindFunction<&C2d::setTextAlign>("nativeSetTextAlign"),
    bindFunction<&strokeText>("strokeText"),
    bindFunction<&fillText>("fillText"),
    bindFunction<&nativeGetImageData>("nativeGetImageData"),
    bindFunction<&nativePutImageData>("nativePutImageData"),
    bindFunction<&C2d::toTempFilePathSync>("toTempFilePathSync"),
    kEndOfFunctions,
};
// 38 functions plus the terminator; adding or removing an entry means changing this count.
static_assert(std::size(kCanvas2dFunctions) == 38 + 1);

CanvasRenderingContext* make2dContext(HTMLCanvasElement* canvas, uint32_t) {
    // The second argument is not used; the caller receives the new context.
    return new Canvas2dContext(canvas);
}

}  // namespace

JSClassRef Canvas2dContext::scriptClass() {
    return defineScriptClass("CanvasRenderingContext2D", kCanvas2dFunctions);
}

void registerCanvas2dBindings(JSContextRef context, JSObjectRef target) {
    if (!target)
        return;
    // Image is registered on the same target before the 2D class.
    registerImageClass(context, target);
    // A script calling the constructor reaches throwNotAConstructor, so objects only come from the
    // native side.
    ScriptConstructor(context, Canvas2dContext::scriptClass(), "CanvasRenderingContext2D",
                      &throwNotAConstructor)
        .installOn(target);
}

void useCanvas2d(BindingGroupTable& groups) {
    // Both are needed: the factory makes contexts of kType2d, the group installs the script
    // constructors.
    setCanvasContextFactory(CanvasRenderingContext::kType2d, &make2dContext);
    groups.set(BindingGroup::Canvas2d, &registerCanvas2dBindings);
}

}  // namespace velmo
