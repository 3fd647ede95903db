#pragma once
// What the native context and the native API's canvas group need of the images system: the
// texture cache (told every frame whether memory is low) and the image encoders behind toDataUrl
// and saveToFile. Without it nothing is encoded: the data URL is the empty text and nothing is
// saved. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

class ContextImageCache {
public:
    virtual ~ContextImageCache() = default;
    virtual void setLowMemory(bool low) {}
    // RGBA pixels (width × height × 4 bytes of `byteLength`, top row first) as a PNG data URL.
    virtual std::string toDataUrl(const void* rgba, size_t byteLength, int32_t width,
                                  int32_t height) {
        return std::string();
    }
    // Decodes the data URL and saves the picture under the file name (the photo album).
    virtual void saveToFile(const std::string& fileName, const std::string& dataUrl) {}
};

}  // namespace velmo
