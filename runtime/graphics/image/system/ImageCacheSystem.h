#pragma once
// The images system as the native context sees it (its image-cache seam): the context's
// ImageCache, told every frame whether memory is low, and the encoders behind the native API's
// toDataUrl and saveToFile. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/context/seams/ImageCacheSeam.h"
#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo {

class ImageCacheSystem final : public ContextImageCache {
public:
    explicit ImageCacheSystem(ImageCache::ErrorProbe probe = nullptr) : cache(probe) {}

    void setLowMemory(bool low) override { cache.setLowMemory(low); }
    // encodeDataUrl of the pixels at their size; no pixels, a buffer shorter than width × height
    // × 4 bytes or an empty size give the empty text, with a log line.
    std::string toDataUrl(const void* rgba, size_t byteLength, int32_t width,
                          int32_t height) override;
    // saveDataUrlToFile: the picture goes to the photo album; the name is not used.
    void saveToFile(const std::string& fileName, const std::string& dataUrl) override;

    ImageCache& getCache() { return cache; }

private:
    ImageCache cache;
};

}  // namespace velmo
