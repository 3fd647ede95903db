#pragma once
// Where decoded images register by their 32-bit id, so that code holding only an id (the
// display-list renderer's commands) finds the image. The native context's image system
// implements it; an image made while there is none (tests of the image alone) registers
// nowhere. There is one registry at a time (`current()`). Main thread only.

#include <cstdint>

#include "runtime/core/CurrentInstance.h"

namespace velmo {

class NativeTexture;

class ImageRegistry : public CurrentInstance<ImageRegistry> {
public:
    // Inserts the image under its id unless the id is present.
    virtual void add(uint32_t id, NativeTexture* texture) = 0;
    // Erases the id; an id that is not there logs "Deleting image FAILED! ...".
    virtual void remove(uint32_t id, NativeTexture* texture) = 0;
    // The image or null.
    virtual NativeTexture* find(uint32_t id) const = 0;

protected:
    ImageRegistry() = default;
    virtual ~ImageRegistry() = default;
};

}  // namespace velmo
