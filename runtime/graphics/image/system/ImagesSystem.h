#pragma once
// The images system joins the runtime: the native context's image cache (ImageCacheSystem, with
// the encoders of the native API) and its splash (VelmoSplash), and the script class Image in
// the Canvas2d binding group (see runtime/graphics/image/ImageBindings.h for how the 2D context
// shares that group). The one start-up place calls useImages.

#include "runtime/context/NativeContextFactories.h"

namespace velmo {

void useImages(NativeContextFactories& factories);

}  // namespace velmo
