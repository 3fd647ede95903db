// WebGLContext: the operations that move pixels: uploads from script data, canvases and images,
// compressed uploads, copies from the framebuffer, the two unpack flags, read-back into script
// arrays, and the export of the context's picture.
//
// Script memory is never handed to GL unchecked: an upload or read-back first computes the
// bytes GL will walk for the rectangle at the shadow's unpack or pack alignment (every row
// padded but the last) and refuses a shorter buffer. The runtime's own read-backs run at pack
// alignment 4, whose RGBA rows are never padded, so their buffers are exactly width × height × 4.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/PixelRows.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/webgl/ImageCache.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/script/ScriptMemory.h"

namespace velmo {

namespace {

// Bytes per pixel of an upload; 0 for a format or type WebGL 1.0 does not upload.
int uploadBytesPerPixel(GLenum format, GLenum type) {
    // A format with no known channels is not uploaded at all, whatever its type.
    int components = channelsOfFormat(format);
    if (components == 0)
        return 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return components;
    case GL_FLOAT:
        return 4 * components;
    // The packed types hold a whole pixel in 16 bits, so their size does not depend on the channel
    // count.
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return 2;
    default:
        return 0;
    }
}

// Bytes a texel of an image defined with the format and type holds; a kind GL alone knows the
// size of (an extension's) counts four.
uint64_t texelBytes(GLenum format, GLenum type) {
    // The fallback keeps storage counts non-zero for formats this table does not size.
    const int bytes = uploadBytesPerPixel(format, type);
    return bytes > 0 ? uint64_t(bytes) : 4;
}

// Bytes per pixel of a read-back; 0 for a type readPixels does not take.
uint64_t readBytesPerPixel(int components, GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return uint64_t(components);
    case GL_FLOAT:
        return 4 * uint64_t(components);
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return 2;
    // Half floats are accepted for read-back only; uploadBytesPerPixel has no case for them.
    case kHalfFloatOES:
        return 2 * uint64_t(components);
    default:
        return 0;
    }
}

// The bytes glReadPixels writes for the rectangle at the record's pack alignment.
uint64_t readExtent(uint64_t bytesPerPixel, int32_t width, int32_t height) {
    // An empty or negative rectangle needs no bytes, so any buffer passes the callers' size checks
    // and GL itself answers the call.
    if (width <= 0 || height <= 0)
        return 0;
    GLStateShadow* record = GLStateShadow::current();
    // Without a state shadow the default alignment 4 is used; for RGB bytes 5 wide and 3 high the
    // rows are 15 bytes padded to 16, so the extent is 16 + 16 + 15 = 47.
    return pixelExtent(bytesPerPixel * uint64_t(width), uint64_t(height),
                       record ? record->packAlignment : 4);
}

// Zeros each row of a w × h read-back at the record's pack alignment; the padding between rows
// stays as it was, as GL leaves it.
void zeroRows(void* destination, uint64_t bytesPerPixel, int32_t w, int32_t h) {
    const uint64_t row = bytesPerPixel * uint64_t(w);
    // The extent of two rows is one stride plus one row, so subtracting the row leaves the stride:
    // 15-byte rows at alignment 4 give 31 − 15 = 16.
    const uint64_t stride = readExtent(bytesPerPixel, w, 2) - row;
    // Row i starts at i × stride; the last row ends at the extent, so nothing past the buffer is
    // written.
    for (int32_t i = 0; i < h; ++i)
        memset(static_cast<uint8_t*>(destination) + uint64_t(i) * stride, 0, size_t(row));
}

// Restores a pack or unpack alignment the runtime changed for its own transfer.
class AlignmentScope {
public:
    // Without a shadow the alignment is taken as 4; pixelStorei is called only when the wanted
    // value differs, and the destructor undoes only that change, so the scope must outlive the GL
    // call it guards.
    AlignmentScope(GLenum pname, GLint wanted) : pname(pname) {
        GLStateShadow* record = GLStateShadow::current();
        previous = !record ? 4 : pname == GL_PACK_ALIGNMENT ? record->packAlignment
                                                            : record->unpackAlignment;
        changed = previous != wanted;
        if (changed)
            GLStateShadow::pixelStorei(pname, wanted);
    }
    ~AlignmentScope() {
        if (changed)
            GLStateShadow::pixelStorei(pname, previous);
    }
    AlignmentScope(const AlignmentScope&) = delete;
    AlignmentScope& operator=(const AlignmentScope&) = delete;

private:
    GLenum pname;
    GLint previous = 4;
    bool changed = false;
};

// Pixels from anywhere but an image file: the image cache may no longer restore the bound
// texture from its file.
void forgetImageSource(GLenum target) {
    // Without an image cache there is no source to forget.
    if (ImageCache* cache = ImageCache::current())
        cache->forgetSource(target);
}

}  // namespace

// ---- Unpack flags ----------------------------------------------------------------------------

void WebGLContext::pixelStorei(GLenum pname, int32_t param) {
    // The context is made current first so the state shadow changed below is this context's.
    makeCurrent();
    switch (pname) {
    case GL_PACK_ALIGNMENT:
    case GL_UNPACK_ALIGNMENT:
        // Any other alignment is ignored without an error, leaving the current one in force.
        if (param == 1 || param == 2 || param == 4 || param == 8)
            GLStateShadow::pixelStorei(pname, param);
        break;
    // The two WebGL flags live on the context and are read by later uploads, cache uploads and
    // canvas copies.
    case kUnpackFlipYWebGL:
        flipY = param != 0;
        break;
    case kUnpackPremultiplyAlphaWebGL:
        premultiplyAlpha = param != 0;
        break;
    default:
        break;
    }
}

// ---- Uploads from script data ----------------------------------------------------------------

namespace {

// The pixels an upload hands GL: the script's own bytes, or a copy premultiplied and/or with
// its rows reversed. Empty result (and a logged error) when the data is refused.
struct UploadPixels {
    // pixels points either at the script's data or into copy, so the UploadPixels must stay alive
    // until GL has read it.
    const void* pixels = nullptr;
    std::vector<uint8_t> copy;
    bool refused = false;
};

UploadPixels prepareUpload(const char* operation, int32_t width, int32_t height, GLenum format,
                           GLenum type, const void* data, uint64_t byteLength, bool premultiply,
                           bool flip) {
    UploadPixels result;
    // A format and type without a pixel size is refused before any byte is looked at.
    int bpp = uploadBytesPerPixel(format, type);
    if (bpp == 0) {
        logWebGLError(operation, "GL_INVALID_VALUE", "format or type invalid");
        result.refused = true;
        return result;
    }
    // From here on a non-refused result hands GL the script's own bytes unless a copy replaces
    // them below.
    result.pixels = data;
    // GL itself refuses negative sizes and reads nothing for an empty rectangle.
    if (width <= 0 || height <= 0)
        return result;
    GLStateShadow* record = GLStateShadow::current();
    int alignment = record ? record->unpackAlignment : 4;
    uint64_t rowBytes = uint64_t(bpp) * uint64_t(width);
    // The bytes GL will read: RGBA bytes 3 wide and 2 high at alignment 8 have 12-byte rows padded
    // to 16, so 16 + 12 = 28 bytes are needed.
    uint64_t need = pixelExtent(rowBytes, uint64_t(height), alignment);
    if (byteLength < need) {
        logWebGLError(operation, "GL_INVALID_OPERATION", "buffer size not big enough");
        result.refused = true;
        result.pixels = nullptr;
        return result;
    }
    // Premultiplication applies only to RGBA bytes; other formats go to GL unchanged even with the
    // flag set.
    bool doPremultiply = premultiply && type == GL_UNSIGNED_BYTE && format == GL_RGBA;
    if (!doPremultiply && !flip)
        return result;
    uint64_t stride = alignedRowStride(rowBytes, alignment);
    // The copy is a whole stride per row, padding of the last row included, so the flip can swap
    // complete strides; with 28 bytes needed and a stride of 16 it holds 32, the last 4 left zero.
    result.copy.assign(size_t(stride * uint64_t(height)), 0);
    // Only the bytes the size check proved present are read from the script's buffer.
    std::memcpy(result.copy.data(), data, size_t(need));
    if (doPremultiply)
        premultiplyAlpha(result.copy.data(), result.copy.data(), width, height, alignment);
    if (flip)
        flipRows(result.copy.data(), result.copy.data(), size_t(stride), size_t(height));
    result.pixels = result.copy.data();
    return result;
}

}  // namespace

bool WebGLContext::acceptsTextureRegion(const char* operation, int32_t level, int64_t xoffset,
                                        int64_t yoffset, int64_t width, int64_t height) {
    // Without a GL context nothing reaches a driver; the sizes still stay within GL's integers.
    const int64_t largest = maxTextureSize > 0 ? maxTextureSize : INT32_MAX;
    int maxLevel = 0;
    // maxLevel is the largest n with largest >> n still above 0: 4096 gives 12, INT32_MAX gives
    // 30.
    while ((largest >> (maxLevel + 1)) > 0)
        ++maxLevel;
    if (level < 0 || level > maxLevel) {
        refuse(operation, GL_INVALID_VALUE, "level out of range");
        return false;
    }
    if (width < 0 || height < 0 || xoffset < 0 || yoffset < 0) {
        refuse(operation, GL_INVALID_VALUE, "negative size or offset");
        return false;
    }
    // The side a level may reach: 4096 at level 3 gives 512; the max keeps it at least 1.
    const int64_t side = std::max<int64_t>(1, largest >> level);
    // Sums are formed in 64 bits, so offsets and sizes near INT32_MAX are compared without
    // wrapping.
    if (xoffset + width > side || yoffset + height > side) {
        refuse(operation, GL_INVALID_VALUE, "size or offset past the largest texture");
        return false;
    }
    return true;
}

void WebGLContext::texImage2D(GLenum target, int32_t level, GLenum internalformat, int32_t w,
                              int32_t h, int32_t border, GLenum format, GLenum type,
                              const void* data, uint64_t byteLength) {
    makeCurrent();
    // Without data nothing is read from script memory, so there is no upload to prepare;
    // texImage2DSized still checks the region and the storage.
    if (!data) {
        forgetImageSource(target);
        texImage2DSized(target, level, internalformat, w, h, border, format, type, nullptr);
        return;
    }
    if (!acceptsTextureRegion("texImage2D", level, 0, 0, w, h))
        return;
    // The script's flags decide whether the bytes go to GL as they are or as a premultiplied
    // and/or flipped copy.
    UploadPixels upload = prepareUpload("texImage2D", w, h, format, type, data, byteLength,
                                        premultiplyAlpha, flipY);
    if (upload.refused)
        return;
    // The cache's source is forgotten only once the upload is accepted, so a refused upload leaves
    // it in place.
    forgetImageSource(target);
    texImage2DSized(target, level, internalformat, w, h, border, format, type, upload.pixels);
}

void WebGLContext::texImage2DSized(GLenum target, int32_t level, GLenum internalformat,
                                   int32_t w, int32_t h, int32_t border, GLenum format,
                                   GLenum type, const void* pixels) {
    makeCurrent();
    // The storage of the whole image is checked before GL allocates it, at the texel size of the
    // format and type.
    if (!acceptsTextureRegion("texImage2D", level, 0, 0, w, h) ||
        !acceptsStorage("texImage2D", pictureBytes(uint64_t(w), uint64_t(h), texelBytes(format, type))))
        return;
    glTexImage2D(target, level, GLint(internalformat), w, h, border, format, type, pixels);
    // The image is recorded on the bound texture, which also reports any growth of its storage to
    // the collector.
    defineBoundImage(target, level, w, h, format, type);
}

void WebGLContext::texSubImage2D(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                                 int32_t w, int32_t h, GLenum format, GLenum type,
                                 const void* data, uint64_t byteLength) {
    makeCurrent();
    // Here the region is checked before the null case, since no later call repeats the check.
    if (!acceptsTextureRegion("texSubImage2D", level, xoffset, yoffset, w, h))
        return;
    if (!data) {
        forgetImageSource(target);
        // A sub-image changes no sizes, so no image is redefined and no storage reported.
        glTexSubImage2D(target, level, xoffset, yoffset, w, h, format, type, nullptr);
        return;
    }
    UploadPixels upload = prepareUpload("texSubImage2D", w, h, format, type, data, byteLength,
                                        premultiplyAlpha, flipY);
    if (upload.refused)
        return;
    forgetImageSource(target);
    glTexSubImage2D(target, level, xoffset, yoffset, w, h, format, type, upload.pixels);
}

void WebGLContext::compressedTexImage2D(GLenum target, int32_t level, GLenum internalformat,
                                        int32_t w, int32_t h, int32_t border,
                                        uint64_t byteLength, const void* data) {
    makeCurrent();
    if (!acceptsTextureRegion("compressedTexImage2D", level, 0, 0, w, h) ||
        !acceptsStorage("compressedTexImage2D", byteLength))
        return;
    forgetImageSource(target);
    glCompressedTexImage2D(target, level, internalformat, w, h, border, GLsizei(byteLength), data);
    // Format and type 0 mark the image as compressed: its bytes are byteLength, and a partial
    // framebuffer copy never zero-fills it.
    defineBoundImage(target, level, w, h, 0, 0, byteLength);
}

void WebGLContext::compressedTexSubImage2D(GLenum target, int32_t level, int32_t xoffset,
                                           int32_t yoffset, int32_t w, int32_t h, GLenum format,
                                           uint64_t byteLength, const void* data) {
    makeCurrent();
    if (!acceptsTextureRegion("compressedTexSubImage2D", level, xoffset, yoffset, w, h))
        return;
    forgetImageSource(target);
    // A compressed sub-image changes no recorded image or storage.
    glCompressedTexSubImage2D(target, level, xoffset, yoffset, w, h, format, GLsizei(byteLength),
                              data);
}

// ---- Image and canvas sources ----------------------------------------------------------------

namespace {

// The types an image may be uploaded as, with the format each needs.
bool imageTypeMatchesFormat(GLenum type, GLenum format) {
    // Bytes go with any format; each packed type only with the format whose channels it packs.
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return true;
    case GL_UNSIGNED_SHORT_5_6_5:
        return format == GL_RGB;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return format == GL_RGBA;
    default:
        return false;
    }
}

}  // namespace

void WebGLContext::texImage2DFromImage(GLenum target, int32_t level, GLenum internalformat,
                                       GLenum format, GLenum type, NativeTexture* image) {
    makeCurrent();
    // Only a loaded image with pixels goes through the image cache; anything else defines a 1 × 1
    // image of zeros below.
    if (image && image->isLoaded() && image->hasPixelSource()) {
        if (format != internalformat) {
            logWebGLError("texImage2D", "GL_INVALID_ENUM",
                          "format must be the same as internalformat");
            return;
        }
        if (!imageTypeMatchesFormat(type, format)) {
            logWebGLError("texImage2D", "GL_INVALID_ENUM", "type must be matched with format");
            return;
        }
        if (!acceptsStorage("texImage2D", pictureBytes(uint64_t(image->getWidth()), uint64_t(image->getHeight()),
                                                       texelBytes(format, type))))
            return;
        // Without an image cache nothing is uploaded and no image is recorded.
        if (ImageCache* cache = ImageCache::current()) {
            cache->uploadImage(target, level, internalformat, type, image, premultiplyAlpha,
                               flipY);
            defineBoundImage(target, level, image->getWidth(), image->getHeight(), format, type);
        }
        return;
    }
    forgetImageSource(target);
    // GL reads one whole pixel of the format and type asked: up to four 32-bit floats.
    static const uint8_t kPlaceholder[16] = {};
    glTexImage2D(target, level, GLint(internalformat), 1, 1, 0, format, type, kPlaceholder);
    defineBoundImage(target, level, 1, 1, format, type);
}

void WebGLContext::texSubImage2DFromImage(GLenum target, int32_t level, int32_t xoffset,
                                          int32_t yoffset, GLenum format, GLenum type,
                                          NativeTexture* image) {
    makeCurrent();
    if (!image) {
        logWebGLError("texSubImage2D", "GL_INVALID_VALUE", "no image data");
        return;
    }
    int32_t w = 0, h = 0;
    // decodePixels reports the decoded size through w and h, and applies the premultiply and flip
    // flags itself.
    ByteBuffer pixels = image->decodePixels(w, h, type, componentsOfFormat(format),
                                            premultiplyAlpha, flipY);
    // A failed decode returns silently; the region is checked only once the decoded size is known.
    if (pixels.isNull() || !acceptsTextureRegion("texSubImage2D", level, xoffset, yoffset, w, h))
        return;
    forgetImageSource(target);
    // At unpack alignment 1 GL reads the decoded rows with no padding between them; the script's
    // alignment is restored when the scope ends after the call.
    AlignmentScope unpack(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(target, level, xoffset, yoffset, w, h, format, type, pixels.data());
}

void WebGLContext::texImage2DFromCanvas(GLenum target, int32_t level, GLenum internalformat,
                                        GLenum format, GLenum type, HTMLCanvasElement* source) {
    // A canvas with a picture is copied by the picture itself; for a WebGL canvas that is
    // copyPicture below.
    if (RenderContext* picture = source ? nativeCast<RenderContext>(source->context) : nullptr) {
        makeCurrent();
        // The copy is RGBA of the picture's size; a canvas without a picture gives none.
        uint32_t pw = 0, ph = 0;
        // A refusal here reports GL_OUT_OF_MEMORY and uploads nothing.
        if (!picture->pictureSize(pw, ph)) {
            refuse("texImage2D", GL_OUT_OF_MEMORY, "the canvas has no picture");
            return;
        }
        if (!acceptsStorage("texImage2D", pictureBytes(pw, ph, 4)))
            return;
        forgetImageSource(target);
        // The destination is the texture bound to target on the active unit, unit 0 without a
        // state shadow.
        GLuint bound = GLStateShadow::getBoundTexture(GLStateShadow::current()
                                                          ? GLStateShadow::current()->activeUnit
                                                          : 0,
                                                      target);
        picture->copyToTexture(bound, target, level, internalformat, flipY, premultiplyAlpha);
        // An empty picture is copied but leaves no image record.
        if (pw > 0 && ph > 0)
            defineBoundImage(target, level, int32_t(pw), int32_t(ph), GL_RGBA, GL_UNSIGNED_BYTE);
        return;
    }
    makeCurrent();
    // A canvas without a picture gives storage of its own size with no pixels; a side of 0, or no
    // canvas, counts as 1.
    int32_t w = source ? (source->width ? source->width : 1) : 1;
    int32_t h = source ? (source->height ? source->height : 1) : 1;
    if (!acceptsTextureRegion("texImage2D", level, 0, 0, w, h) ||
        !acceptsStorage("texImage2D", pictureBytes(uint64_t(w), uint64_t(h), texelBytes(format, type))))
        return;
    forgetImageSource(target);
    glTexImage2D(target, level, GLint(internalformat), w, h, 0, format, type, nullptr);
    defineBoundImage(target, level, w, h, format, type);
}

void WebGLContext::texSubImage2DFromCanvas(GLenum target, int32_t level, int32_t xoffset,
                                           int32_t yoffset, GLenum, GLenum,
                                           HTMLCanvasElement* source) {
    makeCurrent();
    RenderContext* picture = source ? nativeCast<RenderContext>(source->context) : nullptr;
    // Without a picture nothing is copied; the format and type are not used.
    if (!picture || !acceptsTextureRegion("texSubImage2D", level, xoffset, yoffset, source->width, source->height))
        return;
    forgetImageSource(target);
    GLuint bound = GLStateShadow::getBoundTexture(
        GLStateShadow::current() ? GLStateShadow::current()->activeUnit : 0, target);
    picture->copyToSubTexture(bound, target, level, xoffset, yoffset, premultiplyAlpha);
}

// ---- Copies from the framebuffer -------------------------------------------------------------

bool WebGLContext::acceptsCopyInto(const char* operation, GLenum target, int32_t level) {
    // The copy is accepted unless every condition fails: the bound framebuffer's colour is this
    // very face and level of the texture bound to target.
    if (!framebuffer || !framebuffer->colorTexture || framebuffer->colorFace != target ||
        framebuffer->colorLevel != level || framebuffer->colorTexture.get() != ImageCache::boundTexture(target))
        return true;
    refuse(operation, GL_INVALID_OPERATION, "the texture image is the bound framebuffer's colour attachment");
    return false;
}

void WebGLContext::copyTexImage2D(GLenum target, int32_t level, GLenum internalformat, int32_t x,
                                  int32_t y, int32_t w, int32_t h, int32_t border) {
    makeCurrent();
    // Without a GL context there is no framebuffer to read.
    if (!glContext)
        return;
    if (!acceptsTextureRegion("copyTexImage2D", level, 0, 0, w, h) ||
        !acceptsCopyInto("copyTexImage2D", target, level))
        return;
    // The storage is counted for the rectangle as mapToWindow leaves it.
    mapToWindow(x, y, w, h);
    if (!acceptsStorage("copyTexImage2D",
                        pictureBytes(uint64_t(w), uint64_t(h), texelBytes(internalformat, GL_UNSIGNED_BYTE))))
        return;
    forgetImageSource(target);
    // The channel count serves as bytes per pixel, since these images are recorded as unsigned
    // bytes.
    const int bytesPerPixel = channelsOfFormat(internalformat);
    // An image whose format has no channels is not recorded.
    if (bytesPerPixel > 0)
        defineBoundImage(target, level, w, h, internalformat, GL_UNSIGNED_BYTE);
    SourceClip inside = clipSource(x, y, w, h);
    // A source wholly inside a framebuffer of known size is one GL copy.
    if (inside.whole) {
        glCopyTexImage2D(target, level, internalformat, x, y, w, h, border);
        return;
    }
    if (bytesPerPixel == 0) {
        // GL refuses the format before it reads; the origin is moved where no sum can wrap.
        glCopyTexImage2D(target, level, internalformat, 0, 0, w, h, border);
        return;
    }
    // The image made of zeros, then what of it lies inside the framebuffer copied over them.
    glTexImage2D(target, level, GLint(internalformat), w, h, border, internalformat,
                 GL_UNSIGNED_BYTE, nullptr);
    zeroTextureRegion(target, level, 0, 0, w, h, internalformat, GL_UNSIGNED_BYTE);
    if (inside.width > 0 && inside.height > 0)
        glCopyTexSubImage2D(target, level, GLint(inside.x - x), GLint(inside.y - y),
                            GLint(inside.x), GLint(inside.y), GLsizei(inside.width),
                            GLsizei(inside.height));
}

void WebGLContext::copyTexSubImage2D(GLenum target, int32_t level, int32_t xoffset,
                                     int32_t yoffset, int32_t x, int32_t y, int32_t w,
                                     int32_t h) {
    makeCurrent();
    if (!glContext)
        return;
    if (!acceptsTextureRegion("copyTexSubImage2D", level, xoffset, yoffset, w, h) ||
        !acceptsCopyInto("copyTexSubImage2D", target, level))
        return;
    // Any copy replaces pixels the image cache may have restored from a file.
    forgetImageSource(target);
    mapToWindow(x, y, w, h);
    SourceClip inside = clipSource(x, y, w, h);
    if (inside.whole) {
        glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, w, h);
        return;
    }
    // Zeros where the source lies outside the framebuffer: of the image's own format, when the
    // runtime made the image and knows it.
    WebGLTexture* texture = ImageCache::boundTexture(target);
    const WebGLTexture::Image* image = texture ? texture->findImage(target, level) : nullptr;
    // The zero fill is done only for an uncompressed image of known format that holds the whole
    // destination region; otherwise only the inside part is copied.
    if (image && image->format != 0 && int64_t(xoffset) + w <= image->width &&
        int64_t(yoffset) + h <= image->height)
        zeroTextureRegion(target, level, xoffset, yoffset, w, h, image->format, image->type);
    if (inside.width > 0 && inside.height > 0)
        glCopyTexSubImage2D(target, level, GLint(xoffset + (inside.x - x)),
                            GLint(yoffset + (inside.y - y)), GLint(inside.x), GLint(inside.y),
                            GLsizei(inside.width), GLsizei(inside.height));
}

// ---- Read-back -------------------------------------------------------------------------------

void WebGLContext::readPixelsToView(int32_t x, int32_t y, int32_t w, int32_t h, GLenum format,
                                    GLenum type, const TypedArrayView& view) {
    makeCurrent();
    // Only alpha, RGB and RGBA are read through a view; any other format returns silently.
    int components = format == GL_ALPHA ? 1 : format == GL_RGB ? 3 : format == GL_RGBA ? 4 : 0;
    if (components == 0)
        return;
    uint64_t bytesPerPixel = readBytesPerPixel(components, type);
    // Bytes want a Uint8Array, floats a Float32Array, and every other accepted type (the packed
    // ones and half floats) a Uint16Array.
    TypedArrayView::Kind wanted = TypedArrayView::kUint16;
    const char* kindError = "need Uint16Array for type";
    const char* sizeError = "buffer size not big enough";
    // A type with no read size returns without an error.
    if (bytesPerPixel == 0)
        return;
    if (type == GL_UNSIGNED_BYTE) {
        wanted = TypedArrayView::kUint8;
        kindError = "need Uint8Array for type";
        sizeError = "buffer size not enough";
    } else if (type == GL_FLOAT) {
        wanted = TypedArrayView::kFloat32;
        kindError = "need Float32Array for type";
    }
    // A DataView has no element type: its bytes take any type.
    if (view.kind() != wanted && view.kind() != TypedArrayView::kDataView) {
        logWebGLError("readPixels", "GL_INVALID_OPERATION", kindError);
        return;
    }
    // The size check uses the script's pack alignment, with the last row unpadded.
    uint64_t need = readExtent(bytesPerPixel, w, h);
    if (view.byteLength() < need) {
        logWebGLError("readPixels", "GL_INVALID_OPERATION", sizeError);
        return;
    }
    // A view with no data returns without reading.
    if (!view.data())
        return;
    readFramebuffer(x, y, w, h, format, type, bytesPerPixel, view.data());
}

void WebGLContext::readPixels(int32_t x, int32_t y, int32_t w, int32_t h, GLenum format,
                              GLenum type, void* destination, uint32_t kind,
                              uint64_t byteLength) {
    makeCurrent();
    if (!destination) {
        logWebGLError("readPixels", "GL_INVALID_VALUE", "no destination ArrayBufferView");
        return;
    }
    uint32_t elementSize = 1;
    // The element size of the destination must match the type: 2 for the packed types and half
    // floats, 4 for floats, 1 otherwise.
    if (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1 ||
        type == GL_UNSIGNED_SHORT_5_6_5 || type == kHalfFloatOES)
        elementSize = 2;
    else if (type == GL_FLOAT)
        elementSize = 4;
    if (kind != elementSize || kind == 5) {
        logWebGLError("readPixels", "GL_INVALID_OPERATION",
                      "ArrayBufferView was the wrong type for the pixel format");
        return;
    }
    // A format or type without a known pixel size is never handed a pointer to write through.
    uint64_t bytesPerPixel = readBytesPerPixel(channelsOfFormat(format), type);
    if (bytesPerPixel == 0) {
        logWebGLError("readPixels", "GL_INVALID_ENUM", "format or type invalid");
        return;
    }
    if (byteLength < readExtent(bytesPerPixel, w, h)) {
        logWebGLError("readPixels", "GL_INVALID_OPERATION", "buffer size not big enough");
        return;
    }
    readFramebuffer(x, y, w, h, format, type, bytesPerPixel, destination);
}

void WebGLContext::readFramebuffer(int32_t x, int32_t y, int32_t w, int32_t h, GLenum format, GLenum type,
                                   uint64_t bytesPerPixel, void* destination) {
    // When readsHeldBackClear answers true, the read gives zeros at the pack alignment in place of
    // the framebuffer's pixels.
    if (!readsHeldBackClear()) {
        // The origin is moved into window coordinates before the clip against the framebuffer.
        offsetToWindow(x, y);
        readClipped(x, y, w, h, format, type, bytesPerPixel, destination);
        return;
    }
    if (w <= 0 || h <= 0)
        return;
    zeroRows(destination, bytesPerPixel, w, h);
}

std::vector<uint8_t> WebGLContext::readRGBA(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint8_t> pixels;
    if (w <= 0 || h <= 0)
        return pixels;
    // At pack alignment 4 RGBA rows have no padding, so exactly w × h × 4 bytes suffice; the
    // buffer starts as zeros.
    pixels.assign(size_t(w) * size_t(h) * 4, 0);
    AlignmentScope pack(GL_PACK_ALIGNMENT, 4);
    readClipped(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, 4, pixels.data());
    return pixels;
}

// ---- Source rectangles -----------------------------------------------------------------------

bool WebGLContext::boundFramebufferSize(int64_t& w, int64_t& h) {
    GLStateShadow* record = glContext ? glContext->getStateShadow() : nullptr;
    // Framebuffer 0, or no shadow, leaves the size unknown.
    if (!record || record->framebuffer == 0)
        return false;
    GLint type = GL_NONE, name = 0;
    // The colour attachment's kind decides how its size is asked: a renderbuffer through GL, a
    // texture through the runtime's records.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE)
        return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (type == GL_RENDERBUFFER) {
        GLint rw = 0, rh = 0;
        // The renderbuffer is bound only to ask its size; the binding the shadow holds is restored
        // at once so GL and the shadow agree.
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &rw);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &rh);
        glBindRenderbuffer(GL_RENDERBUFFER, record->renderbuffer);
        w = rw;
        h = rh;
        return true;
    }
    if (type != GL_TEXTURE)
        return false;
    // The context's own colour texture behind its default framebuffer, or the texture image a
    // script attached to its framebuffer.
    const bool ownDefault = record->framebuffer == defaultFramebuffer;
    WebGLTexture* texture = ownDefault ? colorTexture.get()
                                       : framebuffer ? framebuffer->colorTexture.get() : nullptr;
    // An attachment whose name differs from the texture the runtime expects counts as unknown
    // size.
    if (!texture || texture->name() != GLuint(name))
        return false;
    const WebGLTexture::Image* image =
        ownDefault ? texture->findImage(GL_TEXTURE_2D, 0)
                   : texture->findImage(framebuffer->colorFace, framebuffer->colorLevel);
    if (!image)
        return false;
    w = image->width;
    h = image->height;
    return true;
}

WebGLContext::SourceClip WebGLContext::clipSource(int32_t x, int32_t y, int32_t w, int32_t h) {
    int64_t fw = 0, fh = 0;
    bool known = boundFramebufferSize(fw, fh);
    if (!known) {
        // No framebuffer is larger than the largest texture or renderbuffer: clipped to that,
        // no coordinate GL sees can wrap, and GL itself leaves pixels past the real edge alone.
        GLint renderbufferMax = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferMax);
        // An unknown size clips to the largest texture or renderbuffer side, at least 1.
        fw = fh = std::max<int64_t>({int64_t(maxTextureSize), int64_t(renderbufferMax), 1});
    }
    SourceClip clip;
    clampSpan(x, w, fw, clip.x, clip.width);
    clampSpan(y, h, fh, clip.y, clip.height);
    // whole is false whenever the size is unknown, so callers then always take their clipped path.
    clip.whole = known && clip.x == x && clip.y == y && clip.width == w && clip.height == h;
    return clip;
}

void WebGLContext::readClipped(int32_t x, int32_t y, int32_t w, int32_t h, GLenum format,
                               GLenum type, uint64_t bytesPerPixel, void* destination) {
    // Pending commands are flushed before any read.
    glFlush();
    // An empty or negative side is GL's to answer (nothing, or its INVALID_VALUE).
    if (w <= 0 || h <= 0) {
        glReadPixels(x, y, w, h, format, type, destination);
        return;
    }
    SourceClip inside = clipSource(x, y, w, h);
    if (inside.whole) {
        glReadPixels(x, y, w, h, format, type, destination);
        return;
    }
    // The whole destination is zeroed first, so the parts outside the framebuffer read as zeros.
    zeroRows(destination, bytesPerPixel, w, h);
    if (inside.width == 0 || inside.height == 0)
        return;
    // Read tightly into a buffer of zeros, then row by row into place.
    const uint64_t insideRow = bytesPerPixel * uint64_t(inside.width);
    std::vector<uint8_t> pixels(size_t(insideRow * uint64_t(inside.height)), 0);
    {
        // The inside part is read at alignment 1, tightly packed, and the script's alignment
        // returns when the block ends.
        AlignmentScope pack(GL_PACK_ALIGNMENT, 1);
        glReadPixels(GLint(inside.x), GLint(inside.y), GLsizei(inside.width),
                     GLsizei(inside.height), format, type, pixels.data());
    }
    // The scope has ended, so the destination stride is at the caller's pack alignment.
    const uint64_t stride = readExtent(bytesPerPixel, w, 2) - bytesPerPixel * uint64_t(w);
    // The first copied row starts as many rows and pixels in as the clip moved the rectangle.
    uint8_t* to = static_cast<uint8_t*>(destination) + uint64_t(inside.y - y) * stride +
                  uint64_t(inside.x - x) * bytesPerPixel;
    for (int64_t row = 0; row < inside.height; ++row)
        memcpy(to + uint64_t(row) * stride, pixels.data() + uint64_t(row) * insideRow,
               size_t(insideRow));
}

void WebGLContext::zeroTextureRegion(GLenum target, int32_t level, int32_t xoffset,
                                     int32_t yoffset, int32_t w, int32_t h, GLenum format,
                                     GLenum type) {
    const int bytesPerPixel = uploadBytesPerPixel(format, type);
    // An unknown format or an empty region is not filled.
    if (bytesPerPixel == 0 || w <= 0 || h <= 0)
        return;
    // A strip of about a mebibyte at a time: a copy of a large region needs no large buffer.
    const uint64_t row = uint64_t(bytesPerPixel) * uint64_t(w);
    // Rows per strip are a mebibyte over the row size, between 1 and h: 1024 RGBA bytes make
    // 4096-byte rows, so 256 rows per call.
    const int32_t rows = int32_t(std::clamp<uint64_t>((uint64_t(1) << 20) / row, 1, uint64_t(h)));
    std::vector<uint8_t> zeros(size_t(row * uint64_t(rows)), 0);
    AlignmentScope unpack(GL_UNPACK_ALIGNMENT, 1);
    // The last strip takes what rows remain: 1000 rows go in strips of 256, 256, 256 and 232.
    for (int32_t done = 0; done < h; done += rows)
        glTexSubImage2D(target, level, xoffset, yoffset + done, w, std::min(rows, h - done),
                        format, type, zeros.data());
}

// ---- Storage told to the collector -----------------------------------------------------------

void WebGLContext::defineBoundImage(GLenum target, int32_t level, int32_t w, int32_t h,
                                    GLenum format, GLenum type, uint64_t compressedBytes) {
    WebGLTexture* texture = ImageCache::boundTexture(target);
    // No bound texture or a negative size leaves nothing recorded.
    if (!texture || w < 0 || h < 0)
        return;
    WebGLTexture::Image image;
    image.face = target;
    image.level = level;
    image.width = w;
    image.height = h;
    image.format = format;
    image.type = type;
    // Format 0 marks a compressed image, whose bytes are what the caller passed.
    image.bytes = format == 0 ? compressedBytes : pictureBytes(uint64_t(w), uint64_t(h), texelBytes(format, type));
    texture->defineImage(image);
    // The texture's total is passed on, and only growth over what it reported before reaches the
    // collector.
    reportStorage(*texture, texture->storageBytes());
}

// ---- Export ----------------------------------------------------------------------------------

std::string WebGLContext::toDataURL() {
    makeCurrent();
    int32_t x = 0, y = 0, w = int32_t(width), h = int32_t(height);
    // Drawing into the window, the picture is read at the screen's scale.
    if (drawsIntoWindow()) {
        w = truncateToInt(ScreenMetrics::getScaleX() * float(w));
        h = truncateToInt(ScreenMetrics::getScaleY() * float(h));
    }
    offsetToWindow(x, y);
    // Only the window's picture is read bottom row first and needs flipping.
    const bool flip = drawsIntoWindow();
    // A picture read at the window's scale is resized to the drawing buffer's size as a whole;
    // otherwise it is read and encoded a strip at a time, the window's picture from its top row.
    if (w != int32_t(width) && h != int32_t(height)) {
        // The budget covers the read buffer and the resized copy together.
        const uint64_t copies = pictureBytes(uint64_t(std::max(w, 0)), uint64_t(std::max(h, 0)), 4) +
                                pictureBytes(width, height, 4);
        if (!withinAllocationBudget(copies)) {
            VELMO_LOGW("WebGL.toDataURL: %dx%d read and resized is more than one call may allocate", w, h);
            // Over budget the answer is an empty data URL.
            return "data:,";
        }
        std::vector<uint8_t> pixels = readRGBA(x, y, w, h);
        return encodeDataUrl(pixels.data(), w, h, flip, int32_t(width), int32_t(height));
    }
    return encodeDataUrlInStrips(w, h, [&](int32_t first, int32_t count, uint8_t* out) {
        // A flipped strip is read from the bottom-origin rows mirroring it: with h 100, the strip
        // of rows 0 to 9 is read at y + 90, then reversed.
        std::vector<uint8_t> rows = readRGBA(x, flip ? y + h - first - count : y + first, w, count);
        if (flip)
            flipRows(rows.data(), rows.data(), size_t(w) * 4, size_t(count));
        // The strip is exactly count rows of w × 4 bytes, the size readRGBA returns.
        memcpy(out, rows.data(), rows.size());
        return true;
    });
}

std::string WebGLContext::toTempFilePathSync(int32_t x, int32_t y, int32_t w, int32_t h,
                                             int32_t destWidth, int32_t destHeight, bool isJpeg,
                                             float quality) {
    makeCurrent();
    // The size is checked before any temporary file is made.
    if (!tempPictureSizeFits(w, h, destWidth, destHeight, maxTextureSize))
        return {};
    std::string filePath, scriptPath;
    GraphicsHost* host = GraphicsHost::current();
    if (!host || !host->makeTempFilePath(isJpeg ? ".jpg" : ".png", filePath, scriptPath)) {
        VELMO_LOGE("WebGLContext::toTempFilePathSync: no temporary file can be made");
        return std::string();
    }
    mapToWindow(x, y, w, h);
    // After mapping, an empty picture or one over kMaxImagePixels is refused.
    if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kMaxImagePixels) {
        VELMO_LOGE("WebGLContext::toTempFilePathSync: no picture of %dx%d", w, h);
        return std::string();
    }
    if (!tempPictureWithinBudget(w, h, destWidth, destHeight))
        return std::string();
    std::vector<uint8_t> pixels = readRGBA(x, y, w, h);
    return writeTempPicture(filePath, scriptPath, pixels.data(), w, h, drawsIntoWindow(),
                            destWidth, destHeight, isJpeg, quality);
}

// ---- The picture as a texture ----------------------------------------------------------------

void WebGLContext::copyPicture(GLuint texture, GLenum target, bool sub, GLint level,
                               GLenum internalFormat, GLint xoffset, GLint yoffset, bool flipY) {
    makeCurrent();
    if (!glContext)
        return;
    // bindTarget is what the binding is saved and restored under; target stays what the upload
    // names.
    GLenum bindTarget = GLStateShadow::normalizeTextureTarget(target);
    GLStateShadow* record = GLStateShadow::current();
    // The previous binding is put back at the end, so the copy leaves the unit's binding as it
    // found it.
    GLuint previous = GLStateShadow::getBoundTexture(record ? record->activeUnit : 0, bindTarget);
    GLStateShadow::bindTexture(bindTarget, texture);
    int32_t w = int32_t(width), h = int32_t(height);
    if (drawsIntoWindow()) {
        // Rows of 4 bytes are never padded at alignment 4 or less; 8 is taken down to 4.
        GLint pack = record ? record->packAlignment : 4;
        GLint unpack = record ? record->unpackAlignment : 4;
        // Alignment 8 would pad nothing for RGBA but is lowered to 4; the scopes restore both on
        // leaving the block.
        AlignmentScope packScope(GL_PACK_ALIGNMENT, pack == 8 ? 4 : pack);
        AlignmentScope unpackScope(GL_UNPACK_ALIGNMENT, unpack == 8 ? 4 : unpack);
        std::vector<uint8_t> pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4, 0);
        if (!pixels.empty()) {
            int32_t x = 0, y = 0;
            offsetToWindow(x, y);
            glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // GL reads bottom row first: a flipped copy keeps that order.
            if (!flipY)
                flipRows(pixels.data(), pixels.data(), size_t(w) * 4, size_t(h));
        }
        // An empty picture still defines or updates the image, with no data.
        const void* data = pixels.empty() ? nullptr : pixels.data();
        if (sub)
            glTexSubImage2D(target, 0, xoffset, yoffset, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
        else
            glTexImage2D(target, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    } else if (sub) {
        // Outside the window GL copies straight from the bound framebuffer, from the origin.
        glCopyTexSubImage2D(target, level, xoffset, yoffset, 0, 0, w, h);
    } else {
        glCopyTexImage2D(target, level, internalFormat, 0, 0, w, h, 0);
    }
    GLStateShadow::bindTexture(bindTarget, previous);
}

// A WebGL picture is copied as GL holds it, whichever alpha is asked for.
void WebGLContext::copyToTexture(GLuint texture, GLenum target, GLint level,
                                 GLenum internalFormat, bool flipY, bool) {
    // The alpha argument is ignored: the picture is copied as GL holds it.
    copyPicture(texture, target, false, level, internalFormat, 0, 0, flipY);
}

void WebGLContext::copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xoffset,
                                    GLint yoffset, bool) {
    // A sub-copy is never flipped.
    copyPicture(texture, target, true, level, 0, xoffset, yoffset, false);
}

ObjectRef<WebGLTexture> WebGLContext::getTexture() {
    makeCurrent();
    // The new texture gets a fresh name, and its single reference is adopted into the result.
    ObjectRef<WebGLTexture> texture =
        ObjectRef<WebGLTexture>::adopt(new WebGLTexture(GLStateShadow::genTexture()));
    GLStateShadow* record = GLStateShadow::current();
    // With per-unit bindings tracked, unit 0 is made active so the binding below goes there.
    if (record && record->unitBindings)
        GLStateShadow::activeTexture(GL_TEXTURE0);
    GLStateShadow::bindTexture(GL_TEXTURE_2D, texture->name());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unit 0's 2D binding is left empty once the parameters are set.
    GLStateShadow::bindTexture(GL_TEXTURE_2D, 0);
    // The picture is copied unflipped into level 0 as RGBA.
    copyToTexture(texture->name(), GL_TEXTURE_2D, 0, GL_RGBA, false, true);
    return texture;
}

}  // namespace velmo
