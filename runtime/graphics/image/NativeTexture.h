#pragma once
// NativeTexture: the native behind a script Image (class "Image" on velmo_native).
//
// Loading is two-stepped (ImageDecoder.h): loadByBase64 and loadByPath post a task whose worker
// reads only the header (size and channels), and "onload" or "onerror" fires from its completion
// on the main thread; the pixels are decoded later by whoever uploads the image. The worker fills
// only its own task record; the completion applies the record to the image all at once, so a
// script never sees half a load. A completion overtaken by a newer load or a dispose is dropped
// without an event. Each load replaces what an earlier one left (bytes or path, size, format)
// and gives up the image's GL texture, which its uploader makes again from the new picture.
//
// A path handed to loadByPath must name a file of the game or of the application
// (resolveReadablePath); any other path fails with "onerror" and a log line, so an image can
// never read an arbitrary file back through a canvas. "http://" and "https://" texts are ignored
// without an event: the browser script downloads remote images itself and passes local paths.
//
// While a load is in flight the image and its script object are held (scriptRetain), so a
// script that drops its Image still hears the result. Images register with the image registry
// (ImageRegistry.h) under an id from a process-wide counter (the first image gets 1). Main
// thread, except the header read of each load.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "runtime/core/ByteBuffer.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

struct ImageLoadTask;

class NativeTexture : public ScriptClass<NativeTexture> {
    VELMO_NATIVE_CLASS(NativeTexture, CoreObject)

    enum SourceKind : uint32_t { kSourceNone = 0, kSourceFile = 1, kSourceMemory = 2 };
    // The GL texture name while none exists.
    static constexpr GLuint kNoTexture = 0xFFFFFFFF;

    // Reference count 1, no picture, not loaded; the next id; registered.
    NativeTexture();
    // Deletes the GL texture when there is one, then disposes.
    ~NativeTexture() override;
    // The script constructor's factory (new velmo_native.Image()).
    static NativeTexture* create() { return new NativeTexture(); }
    // The script class "Image" (ImageBindings.cpp).
    static JSClassRef scriptClass();

    // A data URL (or a text whose base64 payload decodeDataUrl finds).
    void loadByBase64(const std::string& text);
    void loadByPath(const std::string& path);
    // Drops the picture (bytes, size, format, path), cancels a load in flight (no event follows)
    // and unregisters the image.
    void dispose();

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    bool isCompressed() const { return compressed; }
    uint32_t getImageId() const { return id; }
    bool isLoaded() const { return loaded; }
    uint32_t getPixelFormatId() const { return pixelFormatId; }
    // The pixel format table's columns; GL_INVALID_VALUE (1281) while the format is unknown.
    GLenum getInternalFormat() const;
    GLenum getFormat() const;
    GLenum getType() const;
    // Channels of the picture as stored (0 while unknown).
    int getChannels() const;
    SourceKind getSourceKind() const { return sourceKind; }
    // The encoded file of an image loaded from memory; empty otherwise.
    const ByteBuffer& getEncodedBytes() const { return encodedBytes; }
    // The resolved file path of an image loaded from a file; empty otherwise.
    const std::string& getPath() const { return path; }
    // Whether the image has something to decode (encoded bytes or a path).
    bool hasPixelSource() const;

    // The GL texture its uploader made (kNoTexture for none). Setting another deletes nothing:
    // the uploader owns the switch.
    GLuint getGLTexture() const { return glTexture; }
    // Its texels, as the uploader made it (0 x 0: not said). A new texture's storage is told to
    // the collector, as a loaded picture's encoded bytes are: a page that drops its images must
    // have them collected before their memory fills the process.
    void setGLTexture(GLuint name, int32_t texelWidth = 0, int32_t texelHeight = 0);
    int32_t getGLTextureWidth() const { return glTextureWidth; }
    int32_t getGLTextureHeight() const { return glTextureHeight; }

    // Decodes the picture (from its file or its bytes) as ImageDecoder's functions do. Empty when
    // the image has nothing to decode or decoding fails. A picture whose header read but whose
    // pixels do not decode (a file cut short, a damaged stream) is not tried again, so its
    // failure is logged once: until a new load, every later call answers empty at once.
    ByteBuffer decodePixels(int32_t& outWidth, int32_t& outHeight, GLenum type, int channels,
                            bool premultiply, bool flip) const;
    bool failedToDecode() const { return undecodable; }

private:
    friend struct ImageLoadTask;
    // Posts the header read; the completion calls finishLoad.
    void startLoad(ImageLoadTask* task);
    // Applies a successful record, or leaves the image as it was; then "onload" or "onerror".
    void finishLoad(ImageLoadTask& task);
    void deleteGLTexture();

    GLuint glTexture = kNoTexture;
    int32_t glTextureWidth = 0, glTextureHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool compressed = false;
    uint32_t pixelFormatId = 0;
    ByteBuffer encodedBytes;
    std::string path;
    SourceKind sourceKind = kSourceNone;
    uint32_t id;
    bool loaded = false;
    // The picture's pixels did not decode (decodePixels).
    mutable bool undecodable = false;
    // Advanced by every load and every dispose: a completion of an older value is stale.
    uint64_t loadGeneration = 0;
};

}  // namespace velmo
