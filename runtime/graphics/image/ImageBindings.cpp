/*
 * Exposes NativeTexture to scripts as the class "Image": two constant tables list its script
 * functions and read-only values, scriptClass builds the class from them, and registerImageClass
 * installs a constructor that calls NativeTexture::create. useImageClass puts that installer in
 * the Canvas2d slot and sets the canvas picture encoder.
 */
#include "runtime/graphics/image/ImageBindings.h"

#include "runtime/dom/CanvasRenderingContext.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo {

namespace {

// Each table ends with its end marker, which marks where the entries stop.
constexpr JSStaticFunction kImageFunctions[] = {
    bindFunction<&NativeTexture::loadByBase64>("loadByBase64"),
    bindFunction<&NativeTexture::loadByPath>("loadByPath"),
    bindFunction<&NativeTexture::dispose>("dispose"),
    kEndOfFunctions,
};

// Getter-only bindings, so scripts can read these values but not set them.
constexpr ScriptStaticValue kImageValues[] = {
    bindValue<&NativeTexture::getWidth>("width"),
    bindValue<&NativeTexture::getHeight>("height"),
    bindValue<&NativeTexture::isCompressed>("isCompressed"),
    bindValue<&NativeTexture::getImageId>("imageId"),
    kEndOfValues,
};

}  // namespace

JSClassRef NativeTexture::scriptClass() {
    return defineScriptClass("Image", kImageFunctions, kImageValues);
}

void registerImageClass(JSContextRef context, JSObjectRef target) {
    // With a null target nothing is installed and no error is raised.
    if (target)
        ScriptConstructor(context, NativeTexture::scriptClass(), "Image",
                          scriptConstructor<&NativeTexture::create>)
            .installOn(target);
}

void useImageClass(BindingGroupTable& groups) {
    groups.set(BindingGroup::Canvas2d, &registerImageClass);
    // A canvas without a context answers toDataURL with a blank picture of its size.
    setCanvasPictureEncoder([](const uint8_t* rgba, int32_t width, int32_t height) {
        return encodeDataUrl(rgba, width, height, false, 0, 0);
    });
}

}  // namespace velmo
