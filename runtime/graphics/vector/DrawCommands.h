#pragma once
// The two opaque drawing commands the vector renderer queues between its paths, so that text,
// images and paths are drawn in call order within a frame. The canvas makes them and hands them
// over with drawText and drawImage; from then on the back end owns them, draws each at its place
// during the flush and destroys it. The text command is canvas text's (TextDrawCommand.h).

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

#include "runtime/graphics/text/TextDrawCommand.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo {

class CountedGLTexture;

// What an image command needs of a decoded image: counted, with a GL texture made on its first
// draw from the source it still holds.
class DrawableImage {
public:
    virtual void retainImage() = 0;
    virtual void releaseImage() = 0;  // may delete the image
    // The image's GL texture, decoded and uploaded on the first call; 0, which draws nothing,
    // when the image has neither a texture nor a source that decodes.
    virtual GLuint drawTexture() = 0;
    // The texels of the texture drawTexture gave; false when the image does not know them.
    virtual bool textureSize(int32_t& /*width*/, int32_t& /*height*/) const { return false; }

protected:
    ~DrawableImage() = default;
};

// A textured quad: drawImage, drawing another canvas, putImageData. The four vertices are in the
// view's coordinates with the canvas transform applied, for the source corners (u0, v1),
// (u0, v0), (u1, v1), (u1, v0): the index lists 2, 1, 0 and 1, 2, 3 make its two triangles.
class ImageDrawCommand {
public:
    ImageDrawCommand() = default;
    // Deletes the command's own texture when it names one and holds no image; releases the
    // canvas texture and the image.
    ~ImageDrawCommand();
    ImageDrawCommand(const ImageDrawCommand&) = delete;
    ImageDrawCommand& operator=(const ImageDrawCommand&) = delete;

    // Keep one reference each (null: none), releasing any held before.
    void setImage(DrawableImage* image);
    void setCanvasTexture(CountedGLTexture* texture);

    // The texture to draw: the command's own name, else the canvas texture's, else the image's
    // (made on first use), else 0.
    GLuint resolveTexture();
    // The texels of the resolved texture when its image knows them (false for the others).
    bool textureSize(int32_t& width, int32_t& height) const {
        return texture == -1 && !canvasTexture && image && image->textureSize(width, height);
    }

    int32_t texture = -1;  // a GL texture name, or -1: take it from the canvas texture or image
    VectorVertex vertices[4] = {};
    // Memory the command alone may be keeping alive until it is drawn (a picture not yet decoded,
    // a canvas's copy), as its maker judged it: a frame holding much of it is drawn early.
    size_t heldBytes = 0;

private:
    DrawableImage* image = nullptr;
    CountedGLTexture* canvasTexture = nullptr;
};

}  // namespace velmo
