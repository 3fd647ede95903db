/*
 * Gives the WebGL objects their native behaviour: each destructor deletes a GL name it still holds
 * through the state shadow, a program keeps one vertex and one fragment slot, and a texture keeps
 * a list of images keyed by face and level whose byte counts add up to the storage it reports.
 */
#include "runtime/graphics/webgl/WebGLObjects.h"

#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo {

// A name of 0 was already given up through takeName and deleted by the context, so only a name
// still owned is deleted here; the same holds for every destructor below.
WebGLBuffer::~WebGLBuffer() {
    if (glName != 0)
        GLStateShadow::deleteBuffer(glName);
}

WebGLFramebuffer::~WebGLFramebuffer() {
    if (glName != 0)
        GLStateShadow::deleteFramebuffer(glName);
}

WebGLRenderbuffer::~WebGLRenderbuffer() {
    if (glName != 0)
        GLStateShadow::deleteRenderbuffer(glName);
}

WebGLShader::~WebGLShader() {
    if (glName != 0)
        GLStateShadow::deleteShader(glName);
}

WebGLProgram::~WebGLProgram() {
    if (glName != 0)
        GLStateShadow::deleteProgram(glName);
}

bool WebGLProgram::attach(WebGLShader* shader) {
    if (!shader || shader->name() == 0)
        return false;
    // The slot is chosen by the shader's type: any type but fragment or vertex gets none, so
    // attach refuses it.
    WebGLShader** slot = shader->type == GL_FRAGMENT_SHADER ? &fragmentShader
                         : shader->type == GL_VERTEX_SHADER ? &vertexShader
                                                            : nullptr;
    // An occupied slot is refused even when it holds this same shader, so a second attach of one
    // shader returns false.
    if (!slot || *slot)
        return false;
    *slot = shader;
    return true;
}

bool WebGLProgram::detach(WebGLShader* shader) {
    if (!shader || shader->name() == 0)
        return false;
    WebGLShader** slot = shader->type == GL_FRAGMENT_SHADER ? &fragmentShader
                         : shader->type == GL_VERTEX_SHADER ? &vertexShader
                                                            : nullptr;
    // Only the very shader in the slot is detached; another shader of the same type leaves the
    // slot as it is.
    if (!slot || *slot != shader)
        return false;
    *slot = nullptr;
    return true;
}

WebGLTexture::~WebGLTexture() {
    if (glName != 0)
        GLStateShadow::deleteTexture(glName);
    // The texture also leaves the image cache's records, whether or not it still owned a name.
    if (ImageCache* cache = ImageCache::current())
        cache->removeTexture(this);
}

void WebGLTexture::setUploadInfo(GLenum uploadTarget, GLint uploadLevel, GLenum format,
                                 GLint uploadWidth, GLint uploadHeight, GLenum uploadType,
                                 bool uploadPremultiplied, bool uploadFlipY) {
    target = uploadTarget;
    level = uploadLevel;
    internalFormat = format;
    width = uploadWidth;
    height = uploadHeight;
    type = uploadType;
    premultiplied = uploadPremultiplied;
    flipY = uploadFlipY;
    // A new upload starts the cache bookkeeping afresh: no last use and none of the marks.
    lastUse = 0;
    queued = evicted = placeholder = false;
}

void WebGLTexture::defineImage(const Image& image) {
    // At most one image is kept per face and level, so a redefinition replaces it in place.
    for (Image& held : images) {
        if (held.face == image.face && held.level == image.level) {
            held = image;
            return;
        }
    }
    images.push_back(image);
}

const WebGLTexture::Image* WebGLTexture::findImage(GLenum face, int32_t imageLevel) const {
    for (const Image& held : images)
        if (held.face == face && held.level == imageLevel)
            return &held;
    return nullptr;
}

void WebGLTexture::defineMipmaps() {
    // The level-0 images are copied out first, because defineImage below may grow images and would
    // move the elements a loop over images was walking.
    std::vector<Image> bases;
    for (const Image& held : images)
        if (held.level == 0 && held.width > 0 && held.height > 0)
            bases.push_back(held);
    for (Image next : bases) {
        // The bytes per texel come from the base image by integer division; a 256 × 256 base of
        // 262144 bytes gives 4, so the 128 × 128 level is recorded at 65536 bytes.
        const uint64_t bytesPerTexel = next.bytes / (uint64_t(next.width) * uint64_t(next.height));
        // Each side halves independently and stops at 1: a 4 × 1 base gives 2 × 1 at level 1 and 1
        // × 1 at level 2; a 1 × 1 base adds nothing.
        while (next.width > 1 || next.height > 1) {
            next.width = next.width > 1 ? next.width / 2 : 1;
            next.height = next.height > 1 ? next.height / 2 : 1;
            next.level += 1;
            next.bytes = bytesPerTexel * uint64_t(next.width) * uint64_t(next.height);
            defineImage(next);
        }
    }
}

uint64_t WebGLTexture::storageBytes() const {
    uint64_t total = 0;
    for (const Image& held : images)
        total += held.bytes;
    return total;
}

void WebGLTexture::setSource(const std::string& path) {
    sourcePath = path;
    // An empty path replaces sourcePath but leaves hasSource as it was.
    if (!path.empty())
        hasSource = true;
}

}  // namespace velmo
