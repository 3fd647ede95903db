/*
 * Joins the images system to the runtime: each native context gets its own ImageCacheSystem and
 * VelmoSplash, and the Image class joins the binding groups.
 */
#include "runtime/graphics/image/system/ImagesSystem.h"

#include "runtime/graphics/image/ImageBindings.h"
#include "runtime/graphics/image/system/ImageCacheSystem.h"
#include "runtime/graphics/image/system/VelmoSplash.h"

namespace velmo {

void useImages(NativeContextFactories& factories) {
    // Neither factory reads the context it is given.
    factories.imageCache = [](NativeContext&) -> std::unique_ptr<ContextImageCache> {
        return std::make_unique<ImageCacheSystem>();
    };
    factories.splash = [](NativeContext&) -> std::unique_ptr<ContextSplash> {
        return std::make_unique<VelmoSplash>();
    };
    useImageClass(factories.bindingGroups);
}

}  // namespace velmo
