#pragma once
// What an image draw command holds of a script Image: a counted handle on its NativeTexture that
// makes the image's GL texture on its first draw (decoded with premultiplied alpha, as the canvas
// blends, and not flipped: row 0 is the top), then keeps it in the image for every later draw.
// An image that is not loaded, or has nothing to decode, draws nothing. Main thread, GL current.

#include "runtime/graphics/vector/DrawCommands.h"
#include "runtime/script/CoreObject.h"

namespace velmo {

class NativeTexture;

class CanvasImageSource final : public DrawableImage {
public:
    // A new source holding the image; its one reference belongs to the caller.
    static CanvasImageSource* create(NativeTexture* image) { return new CanvasImageSource(image); }

    void retainImage() override { ++count; }
    void releaseImage() override {
        if (--count == 0)
            delete this;
    }
    GLuint drawTexture() override;
    bool textureSize(int32_t& width, int32_t& height) const override;

private:
    explicit CanvasImageSource(NativeTexture* image);
    ~CanvasImageSource();

    ObjectRef<NativeTexture> image;
    int count = 1;
};

}  // namespace velmo
