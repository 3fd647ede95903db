#pragma once
// The native context's registry of decoded textures by their 32-bit id, so that code holding only
// an id (the display-list renderer's commands) finds the texture. Entries are not owned: a
// texture adds itself when it is made and removes itself when it goes (through ImageRegistry,
// the registry as the images below the context see it). Main thread only.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "runtime/context/ContextSubsystem.h"
#include "runtime/graphics/image/ImageRegistry.h"

namespace velmo {

class NativeTexture;

class ImageSystem final : public ContextSubsystem, public ImageRegistry {
public:
    explicit ImageSystem(NativeContext* context);

    // Inserts the texture under its id unless the id is present.
    void add(uint32_t id, NativeTexture* texture) override;
    // Erases the id; an id that is not there logs "Deleting image FAILED! ...".
    void remove(uint32_t id, NativeTexture* texture) override;
    // The texture or null.
    NativeTexture* find(uint32_t id) const override;
    size_t size() const { return textures.size(); }

private:
    std::unordered_map<uint32_t, NativeTexture*> textures;
};

}  // namespace velmo
