#pragma once
// ImageCache: the WebGL textures made from images, and what happens to them when memory is low.
//
// One per native context (made by the images system; `current()`). WebGL tells it of every
// texture it creates and deletes, of every draw, and hands it every texImage2D with an image
// source. It uploads the image into the texture bound on the active unit (the state record's
// binding, never a pointer of its own that could outlive the texture) and remembers, for a
// file-backed 2D texture, its source file. When the device reports low memory (setLowMemory
// turning true) it evicts the file-backed textures not drawn since their upload, each replaced by
// a 1 × 1 placeholder, and reloads an evicted texture from its file once it is drawn again. It
// counts no memory: the only size check is the maximum texture size, which only warns.
//
// What the cache keeps per texture lives in the WebGLTexture (upload info, last use, the
// queued, evicted, placeholder and has-source marks, the source path). A texture whose pixels
// came from anywhere else afterwards (typed arrays, canvases, copies, sub-image updates, a
// framebuffer drawing into it) loses its source: restoring it from the file would lose that.
//
// Passes: the marking pass queues textures to evict (undrawn since upload) or to restore (drawn
// placeholders); the queue pass works through the queue for at most 15 ms of the wall clock
// (platform::Clock), then puts the active unit's 2D binding back as the state record has it.
// Main thread only, inside the runtime's GL context scope.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/core/CurrentInstance.h"

namespace velmo {

class NativeTexture;
class WebGLTexture;

class ImageCache : public CurrentInstance<ImageCache> {
public:
    // How the cache learns of GL_OUT_OF_MEMORY after an upload: glGetError, or a test's probe.
    using ErrorProbe = GLenum (*)();
    // The stamp a drawn texture's last use receives; an upload resets last use to 0.
    static constexpr uint32_t kUseStamp = 1;
    // Work of one queue pass, in milliseconds.
    static constexpr double kPassBudgetMs = 15.0;

    explicit ImageCache(ErrorProbe probe = nullptr);
    // Forgets the list and the queue; the textures are not touched.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // createTexture: appended to the list.
    void addTexture(WebGLTexture* texture);
    // deleteTexture and the texture's destruction: out of the list and the queue.
    void removeTexture(WebGLTexture* texture);

    // The texture object the current state record binds to `target` (faces count as the cube
    // map) on its active unit; null when none, or when the record's name for it is another.
    static WebGLTexture* boundTexture(GLenum target);
    // drawElements and drawArrays: every texture bound on a unit in use counts as drawn; an
    // evicted or placeholder one is queued for restoring.
    void noteDraw();
    // texImage2D with an image: into boundTexture(target); nothing without one.
    void uploadImage(GLenum target, GLint level, GLenum internalFormat, GLenum type,
                     NativeTexture* image, bool premultiply, bool flip);
    // Any other upload, copy or render into boundTexture(target): its source is forgotten.
    void forgetSource(GLenum target);
    static void forgetSource(WebGLTexture* texture);
    // The player's per-frame report; a change to true runs the marking pass, then the queue pass.
    void setLowMemory(bool low);

    // For tests and diagnostics.
    size_t textureCount() const { return textures.size(); }
    size_t queueLength() const { return queue.size(); }
    bool isQueued(const WebGLTexture* texture) const;

private:
    void enqueue(WebGLTexture* texture);
    void markingPass();
    void queuePass();
    // Respecifies the texture bound to GL_TEXTURE_2D as 1 × 1 from one zero pixel.
    static void makePlaceholder(const WebGLTexture& texture);
    void restore(WebGLTexture& texture);

    ErrorProbe probe;
    std::vector<WebGLTexture*> textures;  // creation order; not owned
    std::deque<WebGLTexture*> queue;      // not owned
    bool lowMemory = false;
};

// The checked glTexImage2D of image uploads, into the current GL context (the window's when none
// is current): warns "The size of textrue(%d,%d) exceeds the limitted size(%d) of this device."
// and uploads all the same; a format other than GL_RGBA is uploaded at unpack alignment 1, the
// state record's alignment put back after.
void uploadTexImage(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                    GLsizei height, GLenum format, GLenum type, const void* pixels);

}  // namespace velmo
