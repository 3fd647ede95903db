// Canvas2dContext: drawing images and other canvases, putting and getting pixels, encoding the
// picture, and handing it to other GL users as a texture.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/PixelRows.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/canvas/CanvasImageSource.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo {

using S = GLStateShadow;

namespace {

// Sizes that truncate toward zero to 0 (or are not numbers) draw nothing.
bool drawableSize(float value) {
    // Both NaN and infinity fail the first test, and any size that truncates to 0 fails the
    // second. For example, 0.9 and -0.7 both become 0 and draw nothing, while 1.2 truncates to 1
    // and is drawn.
    return std::isfinite(value) && std::trunc(value) != 0;
}

// Acts on whatever texture is bound to GL_TEXTURE_2D, so callers bind first. Linear filtering
// without mipmaps and edge clamping keep a texture of any size complete under GLES2.
void setLinearClamp() {
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// ---- The image source --------------------------------------------------------------------------

CanvasImageSource::CanvasImageSource(NativeTexture* source) : image(source) {}

CanvasImageSource::~CanvasImageSource() = default;

// Answers the image's GL texture, decoding and uploading it on the first call and recording the
// name on the image so that later calls reuse it. Answers 0 whenever there is nothing to draw.
GLuint CanvasImageSource::drawTexture() {
    if (!image)
        return 0;
    if (image->getGLTexture() != NativeTexture::kNoTexture)
        return image->getGLTexture();
    // A texture can only be built from a loaded image that still has a pixel source.
    if (!image->isLoaded() || !image->hasPixelSource())
        return 0;
    GLenum format = image->getFormat();
    int channels = image->getChannels();
    // Only 1 to 4 channels and a valid format reach the decode and upload.
    if (channels < 1 || channels > 4 || format == GL_INVALID_VALUE)
        return 0;
    int32_t w = 0, h = 0;
    ByteBuffer pixels = image->decodePixels(w, h, GL_UNSIGNED_BYTE, channels, true, false);
    if (pixels.isNull())
        return 0;
    GLuint name = S::genTexture();
    S::bindTexture(GL_TEXTURE_2D, name);
    setLinearClamp();
    // Rows are packed with alignment 1, so any row width uploads without padding (for example, 3
    // channels × 5 pixels = 15 bytes a row). The previous value, or the GL default of 4 when there
    // is no shadow state, is restored right after.
    GLint unpack = S::current() ? S::current()->unpackAlignment : 4;
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    S::texImage2D(GL_TEXTURE_2D, 0, GLint(image->getInternalFormat()), w, h, 0, format,
                  GL_UNSIGNED_BYTE, pixels.data());
    S::pixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    // The decoded size is recorded with the name, and textureSize reports it.
    image->setGLTexture(name, w, h);
    return name;
}

// Answers false until drawTexture has made a texture, and also for a texture with a zero side.
bool CanvasImageSource::textureSize(int32_t& width, int32_t& height) const {
    if (!image || image->getGLTexture() == NativeTexture::kNoTexture)
        return false;
    width = image->getGLTextureWidth();
    height = image->getGLTextureHeight();
    return width > 0 && height > 0;
}

// ---- Images and canvases -----------------------------------------------------------------------

void Canvas2dContext::queueImage(float sx, float sy, float sw, float sh, float sourceWidth,
                                 float sourceHeight, float dx, float dy, float dw, float dh,
                                 std::unique_ptr<ImageDrawCommand> command) {
    // A negative size moves the rectangle; it never mirrors the picture.
    float left = dw < 0 ? dx + dw : dx, right = left + std::fabs(dw);
    float top = dh < 0 ? dy + dh : dy, bottom = top + std::fabs(dh);
    float sLeft = sw < 0 ? sx + sw : sx, sTop = sh < 0 ? sy + sh : sy;
    // Source coordinates become texture fractions of the source size. For example, sx 10, sw -4
    // and a source width of 20 give sLeft 6, uL 0.3 and uR 0.5.
    float uL = sLeft / sourceWidth, uR = (sLeft + std::fabs(sw)) / sourceWidth;
    float vT = sTop / sourceHeight, vB = (sTop + std::fabs(sh)) / sourceHeight;
    // Each corner holds (x, y, u, v). "bottom" is the larger canvas y, and the order is
    // left-bottom, left-top, right-bottom, right-top.
    const float corners[4][4] = {
        {left, bottom, uL, vB}, {left, top, uL, vT}, {right, bottom, uR, vB}, {right, top, uR, vT}};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        // The canvas transform (a, b, c, d, e, f) maps each corner as x' = a·x + c·y + e and y' =
        // b·x + d·y + f. The texture coordinates stay as they are.
        command->vertices[i] = {matrix[0] * x + matrix[2] * y + matrix[4],
                                matrix[1] * x + matrix[3] * y + matrix[5], corners[i][2],
                                corners[i][3]};
    }
    // A frame must be open before the command is handed to the renderer. Only draws that passed
    // every check reach this point, so a rejected draw never opens a frame.
    ensureFrame();
    renderer->drawImage(std::move(command));
}

// Both the source and destination rectangles are the whole image at its own size. An image with a
// zero side draws nothing.
void Canvas2dContext::drawImage(NativeTexture* image, float dx, float dy) {
    if (!image) {
        VELMO_LOGE("nativeDrawImage: image is null");
        return;
    }
    float w = float(image->getWidth()), h = float(image->getHeight());
    if (w != 0 && h != 0)
        drawImage(image, 0, 0, w, h, dx, dy, w, h);
}

// A negative dw or dh passes this check and moves the rectangle; queueImage never mirrors it.
void Canvas2dContext::drawImage(NativeTexture* image, float dx, float dy, float dw, float dh) {
    if (!image) {
        VELMO_LOGE("nativeDrawImage: image is null");
        return;
    }
    float w = float(image->getWidth()), h = float(image->getHeight());
    if (dw == 0 || dh == 0 || w == 0 || h == 0)
        return;
    drawImage(image, 0, 0, w, h, dx, dy, dw, dh);
}

void Canvas2dContext::drawImage(NativeTexture* image, float sx, float sy, float sw, float sh,
                                float dx, float dy, float dw, float dh) {
    if (!image) {
        VELMO_LOGE("nativeDrawImage: image is null");
        return;
    }
    // Sub-pixel and non-finite sizes are rejected before any command is built.
    if (!drawableSize(sw) || !drawableSize(sh) || !drawableSize(dw) || !drawableSize(dh))
        return;
    // Rectangles that miss the surface under the current transform are dropped here, before
    // anything is allocated.
    if (image->getWidth() <= 0 || image->getHeight() <= 0 || !isVisible(dx, dy, dw, dh))
        return;
    auto command = std::make_unique<ImageDrawCommand>();
    CanvasImageSource* source = CanvasImageSource::create(image);
    command->setImage(source);
    source->releaseImage();
    // A picture not yet decoded keeps its encoded bytes alive for the command, however soon the
    // script drops the image; a decoded one lives on in its texture whoever holds it.
    if (image->getGLTexture() == NativeTexture::kNoTexture)
        command->heldBytes = image->getEncodedBytes().size();
    // The source rectangle is measured in the image's own pixels, so the image size is what
    // normalises it.
    queueImage(sx, sy, sw, sh, float(image->getWidth()), float(image->getHeight()), dx, dy, dw, dh,
               std::move(command));
}

void Canvas2dContext::drawCanvas(HTMLCanvasElement* canvas, float dx, float dy) {
    if (canvas)
        drawCanvas(canvas, 0, 0, float(canvas->width), float(canvas->height), dx, dy,
                   float(canvas->width), float(canvas->height));
}

void Canvas2dContext::drawCanvas(HTMLCanvasElement* canvas, float dx, float dy, float dw,
                                 float dh) {
    if (canvas)
        drawCanvas(canvas, 0, 0, float(canvas->width), float(canvas->height), dx, dy, dw, dh);
}

void Canvas2dContext::drawCanvas(HTMLCanvasElement* canvas, float sx, float sy, float sw,
                                 float sh, float dx, float dy, float dw, float dh) {
    // The same size rules apply as for drawImage. The source canvas's own size stands in for the
    // image size.
    if (!canvas || !drawableSize(sw) || !drawableSize(sh) || !drawableSize(dw) ||
        !drawableSize(dh))
        return;
    if (!isVisible(dx, dy, dw, dh))
        return;
    // When the source canvas has no render context, the destination rectangle, truncated to
    // integers, is cleared instead of drawn.
    auto* source = nativeCast<RenderContext>(canvas->context);
    if (!source) {
        clearRect(int32_t(dx), int32_t(dy), int32_t(dw), int32_t(dh));
        return;
    }
    // This is the source's once-a-frame copy. A source without a picture answers none, and the
    // draw stops below.
    ObjectRef<WebGLTexture> texture = source->getTexture();
    // The source may have made its own GL context current.
    makeCurrent();
    if (!texture || canvas->width <= 0 || canvas->height <= 0)
        return;
    auto command = std::make_unique<ImageDrawCommand>();
    command->setCanvasTexture(texture.get());
    // The copy is held until drawn; one copy drawn many times in a row counts once a frame (the
    // frame this draw joins: one that ends here forgets what it counted).
    ensureFrame();
    // Drawing one 100 × 50 canvas three times in a row charges 20000 bytes to the first command
    // only. Drawing a different canvas in between makes the next draw of this one count again.
    if (texture.get() != lastHeldCopy) {
        command->heldBytes = size_t(canvas->width) * size_t(canvas->height) * 4;
        lastHeldCopy = texture.get();
    }
    queueImage(sx, sy, sw, sh, float(canvas->width), float(canvas->height), dx, dy, dw, dh,
               std::move(command));
}

// ---- Pixels ------------------------------------------------------------------------------------

void Canvas2dContext::getImageData(int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint8_t* destination) {
    // A null destination or an empty size leaves the buffer untouched.
    if (!destination || width < 1 || height < 1)
        return;
    // Zeroing first makes every byte outside the surface, or the whole buffer of a surface without
    // a picture, read as transparent black.
    memset(destination, 0, size_t(width) * 4 * size_t(height));
    if (!surface->hasPicture())
        return;
    makeCurrent();
    // With force, the surface is bound and rendered even when no frame is open, so the read sees
    // all drawing so far.
    flush(true);
    S::flush();
    readPicture(x, y, width, height, destination);
}

void Canvas2dContext::readPicture(int32_t x, int32_t y, int32_t width, int32_t height,
                                  uint8_t* destination) {
    const size_t rowBytes = size_t(width) * 4;
    int64_t ix, iw, iy, ih;
    clampSpan(x, width, surface->getWidth(), ix, iw);
    clampSpan(y, height, surface->getHeight(), iy, ih);
    if (iw == 0 || ih == 0 || !surface->getGLContext())
        return;
    std::vector<uint8_t> inside(size_t(iw) * size_t(ih) * 4);
    GLint pack = S::current() ? S::current()->packAlignment : 4;
    // RGBA rows are always a multiple of 4 bytes, so alignment 4 adds no padding. The caller's
    // alignment is restored after the read.
    S::pixelStorei(GL_PACK_ALIGNMENT, 4);
    // Canvas row r is framebuffer row r, so the rows come back top row first without flipping.
    S::readPixels(GLint(ix), GLint(iy), GLsizei(iw), GLsizei(ih), GL_RGBA, GL_UNSIGNED_BYTE,
                  inside.data());
    S::pixelStorei(GL_PACK_ALIGNMENT, pack);
    // The surface holds premultiplied colours; scripts see straight ones.
    for (int64_t row = 0; row < ih; ++row) {
        const uint8_t* from = &inside[size_t(row * iw) * 4];
        uint8_t* to = destination + size_t(iy - y + row) * rowBytes + size_t(ix - x) * 4;
        for (int64_t col = 0; col < iw; ++col, from += 4, to += 4) {
            uint32_t a = from[3];
            to[3] = uint8_t(a);
            for (int c = 0; c < 3; ++c)
                to[c] = a == 0 ? 0 : uint8_t(std::min<uint32_t>((from[c] * 255u + a / 2) / a, 255));
        }
    }
}

void Canvas2dContext::putImageData(const uint8_t* pixels, size_t byteLength, int32_t width,
                                   int32_t height, int32_t dx, int32_t dy, int32_t dirtyX,
                                   int32_t dirtyY, int32_t dirtyWidth, int32_t dirtyHeight) {
    // The size check is done in 64 bits so that a large width × height cannot wrap into a small
    // product and let a short buffer through.
    if (!pixels || width < 1 || height < 1 ||
        uint64_t(byteLength) < uint64_t(width) * uint64_t(height) * 4 || !surface->hasPicture())
        return;
    // The dirty rectangle, normalised and clamped to the data.
    int64_t rx = dirtyX, ry = dirtyY, rw = dirtyWidth, rh = dirtyHeight;
    // A negative dirty size moves the edge. For example, dirtyX 10 with dirtyWidth -4 becomes rx 6
    // and rw 4.
    if (rw < 0) {
        rx += rw;
        rw = -rw;
    }
    if (rh < 0) {
        ry += rh;
        rh = -rh;
    }
    clampSpan(rx, rw, width, rx, rw);
    clampSpan(ry, rh, height, ry, rh);
    // Then placed at (dx + dirtyX, dy + dirtyY) and clamped to the surface.
    int64_t sx, sw, sy, sh;
    // The clamped dirty rectangle is placed at (dx + rx, dy + ry), then cut to the surface. The
    // result may be empty even when the data is not.
    clampSpan(int64_t(dx) + rx, rw, surface->getWidth(), sx, sw);
    clampSpan(int64_t(dy) + ry, rh, surface->getHeight(), sy, sh);
    if (sw == 0 || sh == 0 || !surface->getGLContext())
        return;
    // Columns and rows in the data where the copy starts. For example, dx -5 with rx 0 clamps to
    // sx 0, so firstCol is 5.
    int64_t firstCol = sx - dx, firstRow = sy - dy;  // in the data
    std::vector<uint8_t> premultiplied(size_t(sw) * size_t(sh) * 4);
    for (int64_t row = 0; row < sh; ++row) {
        const uint8_t* from = pixels + size_t((firstRow + row) * width + firstCol) * 4;
        uint8_t* to = &premultiplied[size_t(row * sw) * 4];
        for (int64_t col = 0; col < sw; ++col, from += 4, to += 4) {
            uint32_t a = from[3];
            for (int c = 0; c < 3; ++c)
                to[c] = uint8_t((from[c] * a + 127) / 255);
            to[3] = uint8_t(a);
        }
    }
    makeCurrent();
    // The queued drawing is rendered before the upload. Rendering it afterwards would paint it
    // over the pixels that were just written.
    flush(true);
    S::activeTexture(GL_TEXTURE0);
    S::bindTexture(GL_TEXTURE_2D, surface->getColorTexture());
    GLint unpack = S::current() ? S::current()->unpackAlignment : 4;
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    S::texSubImage2D(GL_TEXTURE_2D, 0, GLint(sx), GLint(sy), GLsizei(sw), GLsizei(sh), GL_RGBA,
                     GL_UNSIGNED_BYTE, premultiplied.data());
    S::pixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    S::bindTexture(GL_TEXTURE_2D, 0);
    // The pixels changed outside any frame, so the next getTexture makes a new copy.
    textureCopyValid = false;
}

// ---- Encoding ----------------------------------------------------------------------------------

std::string Canvas2dContext::toDataURL() {
    if (!surface->hasPicture())
        return "data:,";
    // The size is taken once, so every strip reads the same full width.
    const int32_t w = int32_t(surface->getWidth()), h = int32_t(surface->getHeight());
    makeCurrent();
    flush(true);
    S::flush();
    // The surface was flushed once above. Each strip reads rows first to first + count across the
    // whole width, through the same straight-alpha conversion as getImageData.
    return encodeDataUrlInStrips(w, h, [this, w](int32_t first, int32_t count, uint8_t* out) {
        readPicture(0, first, w, count, out);
        return true;
    });
}

std::string Canvas2dContext::toTempFilePathSync(int32_t x, int32_t y, int32_t width,
                                                int32_t height, int32_t destWidth,
                                                int32_t destHeight, bool isJpeg, float quality) {
    // Size and memory limits are checked before any temporary file is made.
    if (!tempPictureSizeFits(width, height, destWidth, destHeight, getMaxTextureSize()) ||
        !tempPictureWithinBudget(width, height, destWidth, destHeight))
        return {};
    std::string diskPath, scriptPath;
    if (!nativeContext || !nativeContext->makeTempFilePath(isJpeg ? ".jpg" : ".png", diskPath,
                                                            scriptPath)) {
        VELMO_LOGE("toTempFilePathSync: no temporary file");
        return {};
    }
    // Reading through getImageData gives straight colours, with transparent black outside the
    // surface.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    getImageData(x, y, width, height, pixels.data());
    return writeTempPicture(diskPath, scriptPath, pixels.data(), width, height, false, destWidth,
                            destHeight, isJpeg, quality);
}

// ---- Texture hand-out --------------------------------------------------------------------------

ObjectRef<WebGLTexture> Canvas2dContext::flushToTexture(WebGLTexture* texture) {
    makeCurrent();
    if (!surface->getGLContext())
        return {};
    if (texture) {
        // The surface's own texture would be lost once the given one takes its place.
        if (GLuint old = surface->getColorTexture(); old != 0 && old != texture->name())
            S::deleteTexture(old);
        // Marking the surface dirty makes the forced flush remake its target around the given
        // texture.
        surface->setDirty();
        surface->setColorTexture(texture->name());
    }
    // The pending drawing lands in the texture now attached to the surface.
    flush(true);
    GLuint name = surface->getColorTexture();
    // Detaching the name and marking the surface dirty makes its next bind start with a fresh,
    // cleared texture. The handed-out texture keeps the picture.
    surface->setColorTexture(0);
    surface->setDirty();
    textureCopyValid = false;
    // The caller's texture is answered as given. Otherwise a new WebGLTexture adopts the surface's
    // former colour texture.
    if (texture)
        return ObjectRef<WebGLTexture>(texture);
    return ObjectRef<WebGLTexture>::adopt(new WebGLTexture(name));
}

void Canvas2dContext::copyToTexture(GLuint texture, GLenum target, GLint level, GLenum,
                                    bool flipY, bool premultiplied) {
    makeCurrent();
    GLContext* gl = surface->getGLContext();
    if (!gl || !surface->hasPicture())
        return;
    flush(true);
    GLsizei w = GLsizei(surface->getWidth()), h = GLsizei(surface->getHeight());
    // A cube-map face target is bound through GL_TEXTURE_CUBE_MAP, and anything else through
    // GL_TEXTURE_2D.
    GLenum binding = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    S::activeTexture(GL_TEXTURE0);
    S::bindTexture(binding, texture);
    // Storage is allocated as RGBA at the surface size whatever internal format was asked for,
    // then filled by drawing.
    S::texImage2D(target, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    drawPictureInto(texture, target, level, 0, 0, flipY, premultiplied, true);
}

void Canvas2dContext::copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xoffset,
                                       GLint yoffset, bool premultiplied) {
    makeCurrent();
    if (!surface->getGLContext() || !surface->hasPicture())
        return;
    flush(true);
    GLenum binding = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    // Straight alpha needs the division in a shader. A premultiplied copy can be taken directly
    // from the surface framebuffer that the flush left bound.
    if (!premultiplied) {
        S::activeTexture(GL_TEXTURE0);
        drawPictureInto(texture, target, level, xoffset, yoffset, false, false, false);
        return;
    }
    S::bindTexture(binding, texture);
    // Copies the whole surface from framebuffer origin (0, 0) to the offset in the target.
    S::copyTexSubImage2D(target, level, xoffset, yoffset, 0, 0, GLsizei(surface->getWidth()),
                         GLsizei(surface->getHeight()));
    S::flush();
    S::bindTexture(binding, 0);
}

// Draws the flushed picture into `texture` at (x, y) through the shared framebuffer, whose
// attachments the surface makes again at its next bind: as stored, or divided by its alpha.
void Canvas2dContext::drawPictureInto(GLuint texture, GLenum target, GLint level, GLint x, GLint y,
                                      bool flipY, bool premultiplied, bool clearFirst) {
    GLContext* gl = surface->getGLContext();
    // The present program draws colours as stored, and the straight-alpha program divides them by
    // alpha.
    DrawingBufferProgram* program =
        premultiplied ? gl->getPresentProgram() : gl->getStraightAlphaProgram();
    if (!program || program->program == 0)
        return;
    GLsizei w = GLsizei(surface->getWidth()), h = GLsizei(surface->getHeight());
    GLenum binding = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
    // The copy uses no stencil, and the surface's would make a texture of another size
    // incomplete; the surface's next bind attaches it again.
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The viewport has the surface's size at the offset, so the picture is placed unscaled at (x,
    // y).
    S::viewport(x, y, w, h);
    S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // With blending, culling, depth, scissor and stencil off, the copy replaces the target's
    // pixels.
    for (GLenum cap : {GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_BLEND})
        S::disable(cap);
    if (clearFirst) {
        S::clearColor(0, 0, 0, 0);
        S::clear(GL_COLOR_BUFFER_BIT);
    }
    S::bindTexture(GL_TEXTURE_2D, surface->getColorTexture());
    // Unflipped, the same orientation as the surface: row 0 of the copy is canvas row 0;
    // flipped, the canvas's last row.
    static const float kQuads[2][16] = {
        {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0},
        {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1},
    };
    const float* quad = kQuads[flipY ? 1 : 0];
    // Two triangles, (2, 1, 0) and (1, 2, 3), cover the four vertices of the quad.
    static const uint16_t kIndices[6] = {2, 1, 0, 1, 2, 3};
    S::useProgram(program->program);
    // With no buffers bound, the attribute pointers and indices are read from the static arrays in
    // client memory.
    S::bindBuffer(GL_ARRAY_BUFFER, 0);
    S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLuint position = GLuint(program->positionLocation), coord = GLuint(program->coordLocation);
    S::vertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 16, quad);
    S::vertexAttribPointer(coord, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
    S::enableVertexAttribArray(position);
    S::enableVertexAttribArray(coord);
    S::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
    S::disableVertexAttribArray(position);
    S::disableVertexAttribArray(coord);
    S::useProgram(0);
    S::bindTexture(GL_TEXTURE_2D, 0);
    if (binding != GL_TEXTURE_2D)
        S::bindTexture(binding, 0);
}

bool Canvas2dContext::pictureSize(uint32_t& w, uint32_t& h) const {
    // Both sizes are written even when the answer is false.
    w = surface->getWidth();
    h = surface->getHeight();
    return surface->hasPicture();
}

ObjectRef<WebGLTexture> Canvas2dContext::getTexture() {
    if (!surface->hasPicture())
        return {};
    // A copy is made when none exists or when putImageData or flushToTexture has set
    // textureCopyValid to false.
    if (!textureCopyValid || !textureCopy) {
        makeCurrent();
        if (!surface->getGLContext())
            return {};
        GLuint name = S::genTexture();
        textureCopy = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(name));
        S::activeTexture(GL_TEXTURE0);
        S::bindTexture(GL_TEXTURE_2D, name);
        // Filtering and wrap are set before copyToTexture, which only allocates and draws into the
        // texture.
        setLinearClamp();
        S::bindTexture(GL_TEXTURE_2D, 0);
        // The copy is unflipped and premultiplied, so it matches the surface's own orientation and
        // colours.
        copyToTexture(name, GL_TEXTURE_2D, 0, GL_RGBA, false, true);
        textureCopyValid = true;
    }
    return textureCopy;
}

}  // namespace velmo
