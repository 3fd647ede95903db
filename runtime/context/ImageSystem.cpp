/*
 * Maps image ids to their textures for lookup. add keeps any existing entry for the id, remove
 * logs an unknown id, and find gives null for a missing one.
 */
#include "runtime/context/ImageSystem.h"

#include "runtime/core/Logger.h"

namespace velmo {

ImageSystem::ImageSystem(NativeContext* context) : ContextSubsystem(context) {
    textures.max_load_factor(1.0f);
}

void ImageSystem::add(uint32_t id, NativeTexture* texture) {
    textures.emplace(id, texture);
}

void ImageSystem::remove(uint32_t id, NativeTexture* texture) {
    if (textures.erase(id) == 0)
        VELMO_LOGE("Deleting image FAILED! Image object img is not in the cache. img:%p",
                   static_cast<void*>(texture));
}

NativeTexture* ImageSystem::find(uint32_t id) const {
    auto it = textures.find(id);
    return it == textures.end() ? nullptr : it->second;
}

}  // namespace velmo
