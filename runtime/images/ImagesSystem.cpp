/*
 * Registers the image module with the native context: factories that make an ImageCacheSystem as
 * the image cache and a VelmoSplash as the splash screen, plus the image class bindings.
 */
#include "runtime/images/ImagesSystem.h"

#include "runtime/graphics/image/ImageBindings.h"
#include "runtime/images/ImageCacheSystem.h"
#include "runtime/images/VelmoSplash.h"

namespace velmo {

void useImages(NativeContextFactories& factories) {
    factories.imageCache = [](NativeContext&) -> std::unique_ptr<ContextImageCache> {
        return std::make_unique<ImageCacheSystem>();
    };
    factories.splash = [](NativeContext&) -> std::unique_ptr<ContextSplash> {
        return std::make_unique<VelmoSplash>();
    };
    useImageClass(factories.bindingGroups);
}

}  // namespace velmo
