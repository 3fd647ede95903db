/*
 * Tracks the WebGL textures made from images and a queue of textures waiting to be evicted or
 * restored, driven by draws, uploads and low-memory reports. uploadImage uploads decoded pixels
 * into the texture that the state record binds, and records its file when it has one. noteDraw
 * stamps bound textures as used and queues any that are evicted or placeholders.
 * setLowMemory(true) runs markingPass and then queuePass. Eviction swaps the storage for a 1 × 1
 * placeholder, and restore decodes the source file again. The list and the queue hold raw
 * pointers, so removeTexture has to take a texture out of both before it goes away.
 */
#include "runtime/graphics/webgl/ImageCache.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo {

namespace {

// glGetError wrapped in a plain function, so it fits ErrorProbe.
GLenum readGLError() {
    return glGetError();
}

// A null counted object gives null; otherwise nativeCast decides whether the native is a
// WebGLTexture.
WebGLTexture* asWebGLTexture(CountedGLTexture* object) {
    return object ? nativeCast<WebGLTexture>(object->textureNative()) : nullptr;
}

// Seconds and microseconds are subtracted separately, and a negative microsecond part is made up
// by the seconds. For example, 1.9 s to 2.1 s gives 1000 − 800 = 200 ms.
double millisecondsSince(const timeval& start) {
    timeval now = platform::Clock::current().wallNow();
    return double(now.tv_sec - start.tv_sec) * 1000.0 + double(now.tv_usec - start.tv_usec) * 0.001;
}

}  // namespace

// Without a test probe, out-of-memory is read from glGetError.
ImageCache::ImageCache(ErrorProbe errorProbe) : probe(errorProbe ? errorProbe : &readGLError) {}

ImageCache::~ImageCache() = default;

// ---- The list and the queue ----------------------------------------------------------------

void ImageCache::addTexture(WebGLTexture* texture) {
    if (texture)
        textures.push_back(texture);
}

void ImageCache::removeTexture(WebGLTexture* texture) {
    // Only the first match in each container is removed.
    auto listed = std::find(textures.begin(), textures.end(), texture);
    if (listed != textures.end())
        textures.erase(listed);
    auto queued = std::find(queue.begin(), queue.end(), texture);
    if (queued != queue.end())
        queue.erase(queued);
}

bool ImageCache::isQueued(const WebGLTexture* texture) const {
    return std::find(queue.begin(), queue.end(), texture) != queue.end();
}

void ImageCache::enqueue(WebGLTexture* texture) {
    // The texture's own mark, not a search, keeps it in the queue at most once.
    if (texture->queued)
        return;
    queue.push_back(texture);
    texture->setQueued(true);
}

WebGLTexture* ImageCache::boundTexture(GLenum target) {
    GLStateShadow* record = GLStateShadow::current();
    // No record, no unit table, or an active unit past the unit count all give null before any
    // table is read.
    if (!record || !record->unitBindings || record->activeUnit >= record->textureUnitCount)
        return nullptr;
    GLenum normal = GLStateShadow::normalizeTextureTarget(target);
    // The slot is the position of the normalized target among the record's four texture targets;
    // the first match decides the answer.
    for (int slot = 0; slot < 4; ++slot) {
        if (GLStateShadow::kTextureTargets[slot] != normal)
            continue;
        const GLStateShadow::UnitBinding& unit = record->unitBindings[record->activeUnit];
        WebGLTexture* texture = asWebGLTexture(unit.objects[slot]);
        // The record's name must equal the object's current name, so an object pointer left in the
        // record after its name changed does not count.
        return texture && texture->name() == unit.names[slot] ? texture : nullptr;
    }
    return nullptr;
}

// ---- Use ---------------------------------------------------------------------------------------

void ImageCache::noteDraw() {
    GLStateShadow* record = GLStateShadow::current();
    if (!record || !record->unitBindings)
        return;
    // Clamping to the unit count keeps the loop inside the record's unit table.
    uint32_t units = std::min(record->unitsInUse, record->textureUnitCount);
    for (uint32_t u = 0; u < units; ++u) {
        const GLStateShadow::UnitBinding& unit = record->unitBindings[u];
        // Only the first two slots are counted as draws.
        for (int slot = 0; slot < 2; ++slot) {  // GL_TEXTURE_2D and GL_TEXTURE_CUBE_MAP
            WebGLTexture* texture = asWebGLTexture(unit.objects[slot]);
            if (!texture || texture->name() != unit.names[slot])
                continue;
            // Clearing evicted before queuing decides what queuePass does. A placeholder (evicted
            // false, placeholder true) is restored. A texture marked but not yet swapped (both now
            // false) is skipped, which cancels its eviction.
            if (texture->evicted || texture->placeholder) {
                texture->setEvicted(false);
                enqueue(texture);
            }
            // Every draw stamps the texture, and the marking pass evicts only textures without the
            // stamp.
            texture->setLastUse(kUseStamp);
        }
    }
}

void ImageCache::forgetSource(WebGLTexture* texture) {
    if (!texture)
        return;
    // Without a source, the marking pass skips the texture, so it is never evicted or restored
    // from a file.
    texture->hasSource = false;
    texture->sourcePath.clear();
}

void ImageCache::forgetSource(GLenum target) {
    forgetSource(boundTexture(target));
}

// ---- Uploads -----------------------------------------------------------------------------------

void uploadTexImage(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                    GLsizei height, GLenum format, GLenum type, const void* pixels) {
    // With no current context, the window's context is made current and used.
    GLContext* gl = GLContext::current();
    if (!gl) {
        GraphicsHost* host = GraphicsHost::current();
        gl = host ? host->windowGLContext() : nullptr;
        if (gl)
            gl->makeCurrent();
    }
    // With no context the maximum is 0 and the warning is skipped; the upload goes ahead either
    // way.
    int32_t maxSize = gl ? gl->getMaxTextureSize() : 0;
    if (maxSize > 0 && (width > maxSize || height > maxSize))
        VELMO_LOGW("The size of textrue(%d,%d) exceeds the limitted size(%d) of this device.",
                   width, height, maxSize);
    GLStateShadow* record = GLStateShadow::current();
    GLint alignment = record ? record->unpackAlignment : 4;
    // Rows that are not RGBA may not be a multiple of 4 bytes (RGB at width 5 is 15 bytes), so
    // they are read tightly packed at alignment 1. The alignment read from the record, 4 without
    // one, is put back afterwards.
    bool realign = format != GL_RGBA && alignment != 1;
    if (realign)
        GLStateShadow::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, level, GLint(internalFormat), width, height, 0, format, type, pixels);
    if (realign)
        GLStateShadow::pixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void ImageCache::makePlaceholder(const WebGLTexture& texture) {
    // Sixteen zero bytes cover one pixel of any format up to four 32-bit channels.
    static const uint8_t kZeroPixel[16] = {};
    uploadTexImage(GL_TEXTURE_2D, 0, texture.internalFormat, 1, 1, texture.internalFormat,
                   texture.type, kZeroPixel);
}

void ImageCache::uploadImage(GLenum target, GLint level, GLenum internalFormat, GLenum type,
                             NativeTexture* image, bool premultiply, bool flip) {
    WebGLTexture* texture = boundTexture(target);
    if (!texture || !image)
        return;
    int32_t width = image->getWidth(), height = image->getHeight();
    // The upload info is recorded at the image's reported size before decoding; restore later uses
    // it.
    texture->setUploadInfo(target, level, internalFormat, width, height, type, premultiply, flip);
    int channels = componentsOfFormat(internalFormat);
    int32_t decodedWidth = 0, decodedHeight = 0;
    ByteBuffer pixels =
        image->decodePixels(decodedWidth, decodedHeight, type, channels, premultiply, flip);
    // The decoded size replaces the reported one only when decoding gave pixels; otherwise the
    // upload has null data at the reported size.
    if (!pixels.isNull()) {
        width = decodedWidth;
        height = decodedHeight;
    }
    // Only a 2D texture can be put back from one file: a cube map has six faces.
    bool fromFile = image->getSourceKind() == NativeTexture::kSourceFile && target == GL_TEXTURE_2D;
    if (fromFile)
        texture->setSource(image->getPath());
    else
        forgetSource(texture);
    uploadTexImage(target, level, internalFormat, width, height, internalFormat, type,
                   pixels.data());
    // Out-of-memory is checked only for file-backed uploads. Stamping lastUse on the placeholder
    // lets the next marking pass queue it for restoring.
    if (fromFile && probe() == GL_OUT_OF_MEMORY) {
        makePlaceholder(*texture);
        texture->setLastUse(kUseStamp);
        texture->setEvicted(false);
        texture->setPlaceholder(true);
    }
}

// ---- Low memory ------------------------------------------------------------------------------

void ImageCache::setLowMemory(bool low) {
    // Only a change to true runs the passes; a repeated true does nothing, and false is only
    // recorded.
    if (low == lowMemory)
        return;
    lowMemory = low;
    if (!low)
        return;
    markingPass();
    queuePass();
}

void ImageCache::markingPass() {
    for (WebGLTexture* texture : textures) {
        if (!texture->hasSource)
            continue;
        // A live texture without the use stamp (uploads reset it to 0) is marked evicted and
        // queued. A drawn placeholder that is not already queued is queued, so it is restored.
        if (!texture->evicted && texture->lastUse != kUseStamp) {
            texture->setEvicted(true);
            enqueue(texture);
        } else if (texture->placeholder && texture->lastUse == kUseStamp && !texture->queued) {
            enqueue(texture);
        }
    }
}

void ImageCache::restore(WebGLTexture& texture) {
    int32_t width = 0, height = 0;
    // The file is decoded with the type, channel count and premultiply and flip settings from the
    // original upload.
    ByteBuffer pixels = decodeImageFile(texture.sourcePath, width, height, texture.type,
                                        componentsOfFormat(texture.internalFormat),
                                        texture.premultiplied, texture.flipY);
    if (pixels.isNull()) {
        // Uploaded without data: the texture keeps its size, its contents are undefined.
        width = texture.width;
        height = texture.height;
    }
    // Binds with GL alone and not through the record; queuePass puts the binding back.
    glBindTexture(GL_TEXTURE_2D, texture.name());
    uploadTexImage(GL_TEXTURE_2D, texture.level, texture.internalFormat, width, height,
                   texture.internalFormat, texture.type, pixels.data());
    // Still out of memory: the texture becomes a placeholder again and is not marked evicted.
    // lastUse is left as it is, so a drawn texture is retried on the next low-memory pass.
    if (probe() == GL_OUT_OF_MEMORY) {
        VELMO_LOGW("restore  still out of memory %s", texture.sourcePath.c_str());
        makePlaceholder(texture);
        texture.setEvicted(false);
        texture.setPlaceholder(true);
    } else {
        texture.setPlaceholder(false);
    }
}

// The pass binds each texture it works on with GL alone and leaves the state record as the
// scripts set it; at the end GL is put back to the record's binding.
void ImageCache::queuePass() {
    // The budget clock starts before the context switch, so the switch counts toward the 15 ms.
    timeval start = platform::Clock::current().wallNow();
    GLContext* window = GraphicsHost::current() ? GraphicsHost::current()->windowGLContext()
                                                : nullptr;
    // The window context is made current only when there is work.
    if (window && !queue.empty())
        window->makeCurrent();
    bool bound = false;
    while (!queue.empty()) {
        WebGLTexture* texture = queue.front();
        queue.pop_front();
        // The mark is cleared on pop, so a texture can be queued again later.
        texture->setQueued(false);
        // Equal marks mean nothing to do. Both false is a live texture (or an eviction cancelled
        // by a draw); both true is already a placeholder. Evicted without a placeholder is swapped
        // out, and a placeholder that is not evicted is restored.
        if (texture->evicted == texture->placeholder)
            continue;
        bound = true;
        if (texture->evicted) {
            // Gives the storage back.
            glBindTexture(GL_TEXTURE_2D, texture->name());
            makePlaceholder(*texture);
            texture->setPlaceholder(true);
        } else {
            restore(*texture);
        }
        // The budget is checked after each texture, so a pass handles at least one. Textures still
        // in the queue keep their queued mark for the next pass.
        if (millisecondsSince(start) > kPassBudgetMs)
            break;
    }
    // GL's binding was changed only if some texture was bound above.
    if (!bound)
        return;
    GLStateShadow* record = GLStateShadow::current();
    // The active unit's 2D binding goes back to what the record holds, or to 0 without a record.
    glBindTexture(GL_TEXTURE_2D,
                  record ? GLStateShadow::getBoundTexture(record->activeUnit, GL_TEXTURE_2D) : 0);
}

}  // namespace velmo
