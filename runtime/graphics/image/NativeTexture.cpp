/*
 * Implements an image object's life: its id and registry entry, asynchronous header loads, and
 * pixel decodes on demand. A load resolves its source on the main thread and posts an
 * ImageLoadTask. The task's readHeader runs on a pool worker, and on completion finishLoad
 * installs the size, format and source and fires onload or onerror. loadGeneration ties each task
 * to the load that posted it; startLoad and dispose both advance it, so a result that arrives
 * after a newer load or a dispose is dropped without an event. decodePixels later decodes from the
 * stored path or the stored encoded bytes.
 */
#include "runtime/graphics/image/NativeTexture.h"

#include <memory>
#include <utility>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/ReadablePaths.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/ImageRegistry.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/script/ScriptMemory.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

// One load, from posting to completion. The worker writes only the result fields; the main
// thread reads them in the completion, after the pool handed the record over.
struct ImageLoadTask {
    enum class Source { Memory, File };

    Source source = Source::Memory;
    std::string text;      // the data URL, or the resolved path
    bool refused = false;  // a path outside the readable folders (decided on the main thread)
    // A copy of loadGeneration taken at posting; finishLoad acts only while the two still match.
    uint64_t generation = 0;

    // Written by the worker, and left false for refused, missing and unreadable sources.
    bool ok = false;
    ImageHeader header;
    ByteBuffer bytes;  // the decoded base64 payload (memory loads)

    // Worker: reads the header; logs a failure.
    void readHeader();
};

namespace {

constexpr const char* kTextureLoadFailure = "Could not load image ";

// A process-wide counter, reset to 0 by the ProcessReset hook below.
uint32_t gImageIdCounter = 0;

uint32_t nextImageId() {
    // The static initializer registers the reset hook once, when the first id is taken.
    static const bool registered = platform::ProcessReset::add([] { gImageIdCounter = 0; });
    (void)registered;
    // Pre-increment, so the first id after a reset is 1.
    return ++gImageIdCounter;
}

// "http://" and "https://" in any case: remote addresses, which the browser script downloads.
bool isRemoteAddress(const std::string& text) {
    auto startsWith = [&text](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i) {
            if (i >= text.size())
                return false;
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

void ImageLoadTask::readHeader() {
    std::string reason;
    if (source == Source::Memory) {
        // The decoded payload is copied into bytes so that finishLoad can keep it for later
        // decoding.
        std::string payload = decodeDataUrl(text);
        std::string decoded = base64Decode(payload.data(), payload.size());
        if (decoded.empty()) {
            // An empty decode result is reported differently depending on whether the URL carried
            // any payload at all.
            reason = payload.empty() ? "no image data in the data URL" : "bad base64 data";
        } else if (bytes.copy(decoded.data(), decoded.size())) {
            ok = probeImageBytes(bytes.data(), bytes.size(), header, reason);
        } else {
            reason = "out of memory";
        }
    } else {
        // A refused path was already logged on the main thread; ok stays false and onerror fires
        // with no second log line.
        if (refused)
            return;
        // A missing file is logged at debug level only, not as an ERROR.
        if (!FileUtils::shared().exists(text)) {
            VELMO_LOGD("------>>>>>>>>> %s", text.c_str());
            return;
        }
        ok = probeImageFile(text, header, reason);
    }
    if (!ok)
        VELMO_LOGE("%s%s", kTextureLoadFailure, reason.c_str());
}

// ---- The object ------------------------------------------------------------------------------

NativeTexture::NativeTexture() : id(nextImageId()) {
    // An image made while no registry is current is never added to one.
    if (ImageRegistry* registry = ImageRegistry::current())
        registry->add(id, this);
}

NativeTexture::~NativeTexture() {
    // The GL texture is deleted first; dispose then clears the fields and removes the id from the
    // registry.
    deleteGLTexture();
    dispose();
}

void NativeTexture::deleteGLTexture() {
    if (glTexture == kNoTexture)
        return;
    GLStateShadow::deleteTexture(glTexture);
    setGLTexture(kNoTexture);
}

void NativeTexture::dispose() {
    // Advancing the generation makes any load still in flight finish without an event.
    ++loadGeneration;
    undecodable = false;
    encodedBytes.clear();
    width = height = 0;
    compressed = false;
    pixelFormatId = 0;
    path.clear();
    if (ImageRegistry* registry = ImageRegistry::current())
        registry->remove(id, this);
}

GLenum NativeTexture::getInternalFormat() const {
    // An id the table does not know gives GL_INVALID_VALUE here and in the two getters below, and
    // 0 from getChannels.
    const PixelFormatTable::Entry* entry = PixelFormatTable::find(pixelFormatId);
    return entry ? entry->internalFormat : GL_INVALID_VALUE;
}

GLenum NativeTexture::getFormat() const {
    const PixelFormatTable::Entry* entry = PixelFormatTable::find(pixelFormatId);
    return entry ? entry->format : GL_INVALID_VALUE;
}

GLenum NativeTexture::getType() const {
    const PixelFormatTable::Entry* entry = PixelFormatTable::find(pixelFormatId);
    return entry ? entry->type : GL_INVALID_VALUE;
}

int NativeTexture::getChannels() const {
    const PixelFormatTable::Entry* entry = PixelFormatTable::find(pixelFormatId);
    return entry ? componentsOfFormat(entry->format) : 0;
}

bool NativeTexture::hasPixelSource() const {
    // A file source needs a path and a memory source needs encoded bytes; any other source kind
    // has no pixels.
    return sourceKind == kSourceFile ? !path.empty()
                                     : sourceKind == kSourceMemory && !encodedBytes.isNull();
}

ByteBuffer NativeTexture::decodePixels(int32_t& outWidth, int32_t& outHeight, GLenum type,
                                       int channels, bool premultiply, bool flip) const {
    ByteBuffer pixels;
    // After a decode has failed because of the picture itself, later calls return empty without
    // decoding again until a new load succeeds.
    if (undecodable || !hasPixelSource())
        return pixels;
    if (sourceKind == kSourceFile)
        pixels = decodeImageFile(path, outWidth, outHeight, type, channels, premultiply, flip);
    else
        pixels = decodeImagePixels(encodedBytes.data(), encodedBytes.size(), outWidth, outHeight,
                                   type, channels, premultiply, flip);
    // Only 8-bit pixels fail for want of a picture alone: a 16-bit type also fails for a channel
    // count it cannot take, which another call may well ask for correctly.
    undecodable = pixels.isNull() && type == GL_UNSIGNED_BYTE && channels >= 1 && channels <= 4;
    return pixels;
}

// ---- Loading ---------------------------------------------------------------------------------

void NativeTexture::loadByBase64(const std::string& text) {
    // A remote address is ignored here: no task is made and no event fires.
    if (isRemoteAddress(text))
        return;
    auto* task = new ImageLoadTask;
    task->source = ImageLoadTask::Source::Memory;
    task->text = text;
    startLoad(task);
}

void NativeTexture::loadByPath(const std::string& given) {
    if (isRemoteAddress(given))
        return;
    auto* task = new ImageLoadTask;
    task->source = ImageLoadTask::Source::File;
    // A refused path still posts a task, so the script receives onerror from the completion, as
    // for any other failed load.
    if (!resolveReadablePath(given, task->text)) {
        VELMO_LOGE("Image: refused \"%s\": not a file of the game or the application",
                   given.c_str());
        task->refused = true;
    }
    startLoad(task);
}

void NativeTexture::startLoad(ImageLoadTask* made) {
    // The shared_ptr takes ownership first, so the task is also freed on the early return.
    std::shared_ptr<ImageLoadTask> task(made);
    // Without a pool, the call ends with no event, and loaded and the generation are left
    // unchanged.
    if (!TaskPool::shared()) {
        VELMO_LOGE("Image: no task pool to load \"%s\" on", task->text.c_str());
        return;
    }
    loaded = false;
    task->generation = ++loadGeneration;
    // The completion holds the image and its script object until the result is delivered; a
    // completion the pool drops at shutdown lets both go without an event.
    TaskPool::post(
        [hold = ScriptRef<NativeTexture>(this), task](uint64_t) { hold->finishLoad(*task); }, 0,
        [task] { task->readHeader(); });
}

void NativeTexture::finishLoad(ImageLoadTask& task) {
    if (task.generation != loadGeneration)
        return;  // a newer load or a dispose came after this one
    if (task.ok) {
        // The old GL texture is deleted because its pixels came from the previous source.
        deleteGLTexture();
        width = task.header.width;
        height = task.header.height;
        compressed = false;
        // The format comes from the stored channel count; only the encoded source is kept, not
        // decoded pixels.
        pixelFormatId = PixelFormatTable::idForChannels(task.header.channels);
        if (task.source == ImageLoadTask::Source::Memory) {
            encodedBytes = std::move(task.bytes);
            path.clear();
            sourceKind = kSourceMemory;
        } else {
            encodedBytes.clear();
            path = std::move(task.text);
            sourceKind = kSourceFile;
        }
        loaded = true;
        undecodable = false;
        // Only encoded bytes count toward native memory, so a file source reports 0.
        reportNativeMemory(scriptContext(), size_t(encodedBytes.size()));
    }
    // Both outcomes reach the script; a stale task has already returned above without firing
    // either.
    callScriptMethod(this, kScriptUndefined, task.ok ? "onload" : "onerror", 0, nullptr);
}

void NativeTexture::setGLTexture(GLuint name, int32_t texelWidth, int32_t texelHeight) {
    // Memory is reported only for a new non-zero name with a positive size: a 256 × 256 texture
    // reports 262144 bytes, and clearing to kNoTexture reports nothing.
    if (name != kNoTexture && name != glTexture && texelWidth > 0 && texelHeight > 0)
        reportNativeMemory(scriptContext(), size_t(texelWidth) * size_t(texelHeight) * 4);
    glTexture = name;
    glTextureWidth = texelWidth;
    glTextureHeight = texelHeight;
}

}  // namespace velmo
