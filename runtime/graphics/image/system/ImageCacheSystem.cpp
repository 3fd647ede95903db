/*
 * Serves the native API's encoders for the context's image cache: toDataUrl checks its buffer,
 * then hands the RGBA pixels to encodeDataUrl, and saveToFile passes straight through to
 * saveDataUrlToFile.
 */
#include "runtime/graphics/image/system/ImageCacheSystem.h"

#include "runtime/core/Logger.h"
#include "runtime/graphics/image/ImageEncoder.h"

namespace velmo {

std::string ImageCacheSystem::toDataUrl(const void* rgba, size_t byteLength, int32_t width,
                                        int32_t height) {
    // The size is multiplied in 64 bits so that large sizes cannot overflow; a 2 × 3 picture needs
    // at least 24 bytes.
    if (!rgba || width < 1 || height < 1 ||
        uint64_t(byteLength) < uint64_t(width) * uint64_t(height) * 4) {
        VELMO_LOGE("toDataUrl: %zu bytes are no %dx%d RGBA picture", byteLength, width, height);
        return std::string();
    }
    return encodeDataUrl(static_cast<const uint8_t*>(rgba), width, height, false, width, height);
}

void ImageCacheSystem::saveToFile(const std::string& fileName, const std::string& dataUrl) {
    saveDataUrlToFile(fileName, dataUrl);  // the album logs what it refuses
}

}  // namespace velmo
