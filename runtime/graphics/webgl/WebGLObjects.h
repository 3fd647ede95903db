#pragma once
// The WebGL objects: small counted natives that each own one GL name, handed to scripts as
// WebGLBuffer, WebGLFramebuffer, WebGLProgram, WebGLRenderbuffer, WebGLShader and WebGLTexture.
// A WebGLContext makes and deletes them; deleting through the context gives the name up at once
// (it becomes 0) while the object lives on until its last reference goes: its script object,
// the context's bound-object references, the state shadow's per-unit texture references. The
// destructor deletes a name it still owns without making any context current: the names are
// shared by every GL context of the runtime's share group.
//
// WebGLTexture is also the texture record of the image cache, the 2D canvas and the display-list
// renderer, and carries the fields they keep. Main thread only; the counts are plain.
//
// Storage. A texture knows what storage each of its images takes, and each buffer, texture and
// renderbuffer remembers how much storage its definitions were told to the script collector
// (WebGLContext::reportStorage): a page that drops them without delete* must have them collected
// before the driver's memory fills.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/ElementArrayShadow.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class WebGLShader;

class WebGLObject : public CoreObject {
    VELMO_NATIVE_CLASS(WebGLObject, CoreObject)

    GLuint name() const { return glName; }
    // The name is given up (deleted by the context); the object stays valid with name 0.
    GLuint takeName() {
        GLuint n = glName;
        glName = 0;
        return n;
    }

    // The script class "WebGLObject", parent of the six object classes.
    static JSClassRef scriptClass();

    // The bytes of storage not yet told to the collector when the object now holds `held`, which
    // count as told from then on; 0 when it held as much before.
    uint64_t storageToReport(uint64_t held) {
        if (held <= reportedBytes)
            return 0;
        uint64_t grown = held - reportedBytes;
        reportedBytes = held;
        return grown;
    }

protected:
    explicit WebGLObject(GLuint name) : glName(name) {}

    GLuint glName;
    uint64_t reportedBytes = 0;
};

class WebGLBuffer : public ScriptClass<WebGLBuffer, WebGLObject> {
    VELMO_NATIVE_CLASS(WebGLBuffer, WebGLObject)
    explicit WebGLBuffer(GLuint name) : ScriptClass(name) {}
    ~WebGLBuffer() override;
    static JSClassRef scriptClass();

    // What draws are checked against: the size GL last gave the storage (0 when its bufferData
    // failed), and the target of the first bind, which WebGL 1.0 holds the buffer to (GL_ARRAY_
    // BUFFER or GL_ELEMENT_ARRAY_BUFFER; 0 before). An element array also keeps a copy of its
    // indices.
    int64_t byteLength = 0;
    GLenum boundTarget = 0;
    ElementArrayShadow elements;
};

class WebGLTexture;

class WebGLFramebuffer : public ScriptClass<WebGLFramebuffer, WebGLObject> {
    VELMO_NATIVE_CLASS(WebGLFramebuffer, WebGLObject)
    explicit WebGLFramebuffer(GLuint name) : ScriptClass(name) {}
    ~WebGLFramebuffer() override;
    static JSClassRef scriptClass();

    // The texture image last attached as its colour through the context (none: a renderbuffer,
    // whose size GL answers, or nothing), so reads know the framebuffer's size.
    ObjectRef<WebGLTexture> colorTexture;
    GLenum colorFace = 0;
    int32_t colorLevel = 0;
};

class WebGLRenderbuffer : public ScriptClass<WebGLRenderbuffer, WebGLObject> {
    VELMO_NATIVE_CLASS(WebGLRenderbuffer, WebGLObject)
    explicit WebGLRenderbuffer(GLuint name) : ScriptClass(name) {}
    ~WebGLRenderbuffer() override;
    static JSClassRef scriptClass();
};

class WebGLShader : public ScriptClass<WebGLShader, WebGLObject> {
    VELMO_NATIVE_CLASS(WebGLShader, WebGLObject)
    WebGLShader(GLuint name, GLenum type) : ScriptClass(name), type(type) {}
    ~WebGLShader() override;
    static JSClassRef scriptClass();

    GLenum type;
};

class WebGLProgram : public ScriptClass<WebGLProgram, WebGLObject> {
    VELMO_NATIVE_CLASS(WebGLProgram, WebGLObject)
    explicit WebGLProgram(GLuint name) : ScriptClass(name) {}
    ~WebGLProgram() override;
    static JSClassRef scriptClass();

    // Fills the slot of the shader's type; false for none, a shader with name 0, another type
    // or a slot already filled.
    bool attach(WebGLShader* shader);
    // Empties the slot of the shader's type when it holds this shader; false otherwise.
    bool detach(WebGLShader* shader);

    // Not counted: a program does not keep its shaders alive, and only compares these.
    WebGLShader* vertexShader = nullptr;
    WebGLShader* fragmentShader = nullptr;

    // From the last linkProgram: whether it linked, and one bit per attribute location the
    // linked program reads (a matrix attribute reads one location per column).
    bool linked = false;
    uint64_t attribLocations = 0;
};

class WebGLTexture : public ScriptClass<WebGLTexture, WebGLObject>, public CountedGLTexture {
    VELMO_NATIVE_CLASS(WebGLTexture, WebGLObject)
    explicit WebGLTexture(GLuint name) : ScriptClass(name) {}
    ~WebGLTexture() override;
    static JSClassRef scriptClass();

    void retainTexture() override { retain(); }
    void releaseTexture() override { release(); }
    GLuint textureName() const override { return glName; }
    CoreObject* textureNative() override { return this; }

    // Records the last image-cache upload; last use 0; the queued, evicted and placeholder marks
    // cleared.
    void setUploadInfo(GLenum target, GLint level, GLenum internalFormat, GLint width,
                       GLint height, GLenum type, bool premultiplied, bool flipY);
    void setLastUse(uint32_t stamp) { lastUse = stamp; }
    void setQueued(bool value) { queued = value; }
    void setEvicted(bool value) { evicted = value; }
    void setPlaceholder(bool value) { placeholder = value; }
    // A non-empty path marks the texture as having a source.
    void setSource(const std::string& path);
    void setFilterFlag(bool value) { filterFlag = value; }
    // Counts the new mask before releasing the old one; null clears it.
    void setAlphaMaskTexture(WebGLTexture* texture) { alphaMask = texture; }

    // One image of the texture as a definition through the runtime left it: a face (or
    // GL_TEXTURE_2D) and level, its size, the format and type a zero fill of it takes (0 when
    // unknown, as for compressed images) and its bytes.
    struct Image {
        GLenum face = 0;
        int32_t level = 0;
        int32_t width = 0, height = 0;
        GLenum format = 0, type = 0;
        uint64_t bytes = 0;
    };
    // Records `image`, replacing the earlier image of its face and level.
    void defineImage(const Image& image);
    // The image of (face, level); null when the runtime never defined it.
    const Image* findImage(GLenum face, int32_t level) const;
    // What generateMipmap makes: every level below each face's level 0, halving down to 1 × 1.
    void defineMipmaps();
    // The bytes of all its images.
    uint64_t storageBytes() const;

    GLenum target = 0;
    GLenum internalFormat = 0;
    GLint level = 0;
    GLenum type = 0;
    bool flipY = false;
    bool premultiplied = false;
    GLint width = -1;
    GLint height = -1;
    uint32_t lastUse = 0;
    bool queued = false;
    bool evicted = false;
    bool placeholder = false;
    bool hasSource = false;
    std::string sourcePath;
    bool filterFlag = true;
    ObjectRef<WebGLTexture> alphaMask;

private:
    std::vector<Image> images;
};

}  // namespace velmo
