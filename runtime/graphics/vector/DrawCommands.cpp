/*
 * Keeps the counted references an image command holds and picks the texture it draws with.
 */
#include "runtime/graphics/vector/DrawCommands.h"

#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

ImageDrawCommand::~ImageDrawCommand() {
    // Neither -1 nor 0 names a texture, and with an image set the command's own name is left
    // undeleted.
    if (!image && texture != -1 && texture != 0)
        GLStateShadow::deleteTexture(GLuint(texture));
    setCanvasTexture(nullptr);
    setImage(nullptr);
}

void ImageDrawCommand::setImage(DrawableImage* newImage) {
    // Retaining before releasing keeps the same pointer passed twice from being deleted in
    // between.
    if (newImage)
        newImage->retainImage();
    if (image)
        image->releaseImage();
    image = newImage;
}

void ImageDrawCommand::setCanvasTexture(CountedGLTexture* newTexture) {
    if (newTexture)
        newTexture->retainTexture();
    if (canvasTexture)
        canvasTexture->releaseTexture();
    canvasTexture = newTexture;
}

GLuint ImageDrawCommand::resolveTexture() {
    if (texture != -1)
        return GLuint(texture);
    if (canvasTexture)
        return canvasTexture->textureName();
    if (image)
        return image->drawTexture();
    return 0;
}

}  // namespace velmo
