#include "runtime/graphics/webgl/WebGLObjects.h"

#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo {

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
    WebGLShader** slot = shader->type == GL_FRAGMENT_SHADER ? &fragmentShader
                         : shader->type == GL_VERTEX_SHADER ? &vertexShader
                                                            : nullptr;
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
    if (!slot || *slot != shader)
        return false;
    *slot = nullptr;
    return true;
}

WebGLTexture::~WebGLTexture() {
    if (glName != 0)
        GLStateShadow::deleteTexture(glName);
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
    lastUse = 0;
    queued = evicted = placeholder = false;
}

void WebGLTexture::setSource(const std::string& path) {
    sourcePath = path;
    if (!path.empty())
        hasSource = true;
}

}  // namespace velmo
