// The image cache on a real GL context: image uploads into the active unit's texture, the low-
// memory passes (eviction to placeholders, restoring drawn ones from their files, the out-of-
// memory paths through an injected GL error), textures that leave, the budget of a pass, and
// the state record after it. Also WebGL's image sources, toDataURL and toTempFilePathSync.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "MainThreadDrain.h"
#include "ShadowAudit.h"
#include "TestTempDir.h"
#include "WebGLTestHost.h"
#include "platform/foundation/Clock.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo::test {
namespace {

// The GL errors the cache reads after its uploads, in order; GL_NO_ERROR when none is queued.
std::deque<GLenum> gInjectedErrors;
int gErrorReads = 0;
GLenum injectedError() {
    ++gErrorReads;
    if (gInjectedErrors.empty())
        return GL_NO_ERROR;
    GLenum e = gInjectedErrors.front();
    gInjectedErrors.pop_front();
    return e;
}

// A clock that moves 10 ms at every reading.
class CrawlingClock final : public platform::Clock {
public:
    timeval wallNow() override {
        micros += 10000;
        return timeval{time_t(micros / 1000000), suseconds_t(micros % 1000000)};
    }
    int64_t steadyNanos() override { return micros * 1000; }
    int64_t micros = 1000000;
};

// Writes a solid w × h PNG of one colour.
void writeSolidPng(const std::string& path, int w, int h, const uint8_t rgba[4]) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), rgba, rgba + 4);
    ASSERT_TRUE(saveImageFile(path, pixels.data(), w, h, false, w, h, 4, false, 0));
}

class TempFileHost final : public WebGLTestHost {
public:
    bool makeTempFilePath(const std::string& extension, std::string& filePath,
                          std::string& scriptPath) override {
        if (folder.empty())
            return false;
        std::string name = "shot" + std::to_string(++made) + extension;
        filePath = folder + "/" + name;
        scriptPath = "user://tmp/" + name;
        return true;
    }
    std::string folder;
    int made = 0;
};

class ImageCacheTest : public WebGLTest {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        // The same window as WebGLTest's, under a host that can make temporary files.
        auto host2 = std::make_unique<TempFileHost>();
        host2->window = std::move(host->window);
        host = std::move(host2);
        FileUtils::shared().setWorkDirectory(dir.path());
        TaskPool::init();
        auto* worker = new TaskWorker;
        ASSERT_TRUE(worker->start());
        TaskPool::shared()->addWorker(worker);
        gInjectedErrors.clear();
        gErrorReads = 0;
        cache = std::make_unique<ImageCache>(&injectedError);
        canvas = makeCanvas(true);
        gl = makeContext(canvas.get());
        writeSolidPng(dir / "red.png", 2, 2, kRed);
        writeSolidPng(dir / "green.png", 4, 4, kGreen);
    }
    void TearDown() override {
        TaskPool::shutdown();
        gl = nullptr;
        canvas = nullptr;
        cache.reset();
        FileUtils::shared().reset();
        platform::Clock::setCurrent(nullptr);
        WebGLTest::TearDown();
    }

    // A loaded image: loadByPath for a path, loadByBase64 for a data URL.
    ObjectRef<NativeTexture> loadImage(const std::string& source) {
        auto image = ObjectRef<NativeTexture>::adopt(new NativeTexture());
        if (source.rfind("data:", 0) == 0)
            image->loadByBase64(source);
        else
            image->loadByPath(source);
        EXPECT_TRUE(drainMainThreadUntil([&] { return image->scriptRefCountForTesting() == 0; }));
        EXPECT_TRUE(image->isLoaded()) << source;
        return image;
    }
    // A texture bound on unit 0 holding the image.
    ObjectRef<WebGLTexture> uploaded(NativeTexture* image) {
        ObjectRef<WebGLTexture> texture = gl->createTexture();
        gl->activeTexture(GL_TEXTURE0);
        gl->bindTexture(GL_TEXTURE_2D, texture.get());
        gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, image);
        return texture;
    }
    void draw(bool elements) {
        if (elements) {
            const uint16_t indices[3] = {0, 1, 2};
            // Client-side indices; with no program GL draws nothing, which is all the cache needs.
            gl->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT,
                             int64_t(reinterpret_cast<intptr_t>(indices)));
        } else {
            gl->drawArrays(GL_TRIANGLES, 0, 3);
        }
    }

    static constexpr uint8_t kRed[4] = {255, 0, 0, 255};
    static constexpr uint8_t kGreen[4] = {0, 255, 0, 255};
    static constexpr uint32_t kRedTexel = 0xFF0000FF, kGreenTexel = 0x00FF00FF;
    TempDir dir;
    std::unique_ptr<ImageCache> cache;
    ObjectRef<HTMLCanvasElement> canvas;
    ObjectRef<WebGLContext> gl;
};

TEST_F(ImageCacheTest, AnImageGoesIntoTheActiveUnitsTextureAndKeepsItsSource) {
    ObjectRef<NativeTexture> image = loadImage(dir / "red.png");
    ObjectRef<WebGLTexture> a = gl->createTexture(), b = gl->createTexture();
    EXPECT_EQ(cache->textureCount(), 2u);
    // A on unit 0, B on unit 1, then unit 0 selected: B was bound last, A receives the image.
    gl->activeTexture(GL_TEXTURE0);
    gl->bindTexture(GL_TEXTURE_2D, a.get());
    gl->activeTexture(GL_TEXTURE1);
    gl->bindTexture(GL_TEXTURE_2D, b.get());
    gl->activeTexture(GL_TEXTURE0);
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, image.get());
    EXPECT_EQ(a->width, 2);
    EXPECT_TRUE(a->hasSource);
    EXPECT_EQ(a->sourcePath, image->getPath());
    EXPECT_EQ(b->width, -1);
    EXPECT_EQ(texel(a.get(), 1, 1), kRedTexel);
    EXPECT_EQ(auditShadow(*GLStateShadow::current()), "");
}

TEST_F(ImageCacheTest, ImageSourcesAreValidatedAndAnUnloadedImageGivesAPlaceholder) {
    ObjectRef<NativeTexture> image = loadImage(dir / "red.png");
    ObjectRef<WebGLTexture> texture = uploaded(image.get());
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGB, GL_UNSIGNED_BYTE, image.get());
    EXPECT_TRUE(logged("WebGL.texImage2D: Error(GL_INVALID_ENUM): format must be the same as "
                       "internalformat"));
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4,
                            image.get());
    EXPECT_TRUE(logged("WebGL.texImage2D: Error(GL_INVALID_ENUM): type must be matched with format"));
    EXPECT_EQ(texel(texture.get(), 1, 1), kRedTexel) << "refused calls change nothing";

    auto unloaded = ObjectRef<NativeTexture>::adopt(new NativeTexture());
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, unloaded.get());
    EXPECT_EQ(texel(texture.get(), 0, 0), 0u);
    EXPECT_FALSE(texture->hasSource) << "the placeholder is not the file's picture";
}

// A picture whose header reads but whose pixels do not decode (a file cut in half) gives its
// texture the header's size and no picture: it draws nothing. It is tried, and logged, once.
TEST_F(ImageCacheTest, APictureThatDoesNotDecodeGivesATransparentTexture) {
    writeSolidPng(dir / "cut.png", 64, 64, kGreen);
    std::filesystem::resize_file(dir / "cut.png", std::filesystem::file_size(dir / "cut.png") / 2);
    ObjectRef<NativeTexture> image = loadImage(dir / "cut.png");
    ObjectRef<NativeTexture> red = loadImage(dir / "red.png");
    ObjectRef<WebGLTexture> texture = uploaded(red.get());
    clearLog();
    for (int i = 0; i < 2; ++i) {
        gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, image.get());
        EXPECT_EQ(texture->findImage(GL_TEXTURE_2D, 0)->width, 64);
        EXPECT_EQ(texel(texture.get(), 0, 0), 0u);
        EXPECT_EQ(texel(texture.get(), 63, 63), 0u);
    }
    EXPECT_EQ(loggedCount("Could not load image"), 1u);
}

TEST_F(ImageCacheTest, SubImagesComeDecodedWithTheUnpackFlags) {
    ObjectRef<NativeTexture> green = loadImage(dir / "green.png");
    std::vector<uint8_t> top = {255, 0, 0, 255, 0, 0, 255, 255};  // red over blue, 1 × 2
    std::string url = encodeDataUrl(top.data(), 1, 2, false, 0, 0);
    ObjectRef<NativeTexture> column = loadImage(url);
    ObjectRef<WebGLTexture> texture = uploaded(green.get());
    gl->pixelStorei(kUnpackFlipYWebGL, 1);
    gl->pixelStorei(GL_UNPACK_ALIGNMENT, 8);
    gl->texSubImage2DFromImage(GL_TEXTURE_2D, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, column.get());
    // Flipped: the blue row is uploaded first, at y = 1.
    EXPECT_EQ(texel(texture.get(), 2, 1), 0x0000FFFFu);
    EXPECT_EQ(texel(texture.get(), 2, 2), kRedTexel);
    EXPECT_EQ(texel(texture.get(), 0, 0), kGreenTexel);
    EXPECT_EQ(GLStateShadow::current()->unpackAlignment, 8);
    EXPECT_FALSE(texture->hasSource) << "part of it no longer comes from the file";
    gl->texSubImage2DFromImage(GL_TEXTURE_2D, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(logged("WebGL.texSubImage2D: Error(GL_INVALID_VALUE): no image data"));
    EXPECT_EQ(auditShadow(*GLStateShadow::current()), "");
}

TEST_F(ImageCacheTest, LowMemoryEvictsUndrawnFileTexturesAndRestoresThemOnceDrawn) {
    ObjectRef<NativeTexture> file = loadImage(dir / "red.png");
    ObjectRef<NativeTexture> memory =
        loadImage(encodeDataUrl(std::vector<uint8_t>(16, 200).data(), 2, 2, false, 0, 0));
    ObjectRef<WebGLTexture> undrawn = uploaded(file.get());
    ObjectRef<WebGLTexture> fromMemory = uploaded(memory.get());
    ObjectRef<WebGLTexture> drawnElements = uploaded(file.get());
    draw(true);
    ObjectRef<WebGLTexture> drawnArrays = uploaded(file.get());
    draw(false);
    gl->bindTexture(GL_TEXTURE_2D, nullptr);

    cache->setLowMemory(true);
    EXPECT_TRUE(undrawn->evicted && undrawn->placeholder);
    EXPECT_EQ(texel(undrawn.get(), 0, 0), 0u) << "a 1 x 1 placeholder";
    for (WebGLTexture* kept : {fromMemory.get(), drawnElements.get(), drawnArrays.get()}) {
        EXPECT_FALSE(kept->evicted || kept->placeholder);
        EXPECT_EQ(texel(kept, 1, 1), kept == fromMemory.get() ? 0xC8C8C8C8u : kRedTexel);
    }

    // Drawn again: queued, still the placeholder until the next transition to low memory.
    gl->bindTexture(GL_TEXTURE_2D, undrawn.get());
    draw(true);
    EXPECT_TRUE(cache->isQueued(undrawn.get()));
    EXPECT_FALSE(undrawn->evicted);
    cache->setLowMemory(true);  // no change: no pass
    EXPECT_TRUE(undrawn->placeholder);
    cache->setLowMemory(false);
    EXPECT_TRUE(undrawn->placeholder);
    // Meanwhile the file changed: the restore uploads at the size it decodes now.
    writeSolidPng(dir / "red.png", 4, 4, kGreen);
    cache->setLowMemory(true);
    EXPECT_FALSE(undrawn->placeholder);
    EXPECT_EQ(cache->queueLength(), 0u);
    EXPECT_EQ(texel(undrawn.get(), 3, 3), kGreenTexel);
    EXPECT_EQ(auditShadow(*GLStateShadow::current()), "") << "the binding is the record's again";
}

TEST_F(ImageCacheTest, OutOfMemoryLeavesPlaceholders) {
    ObjectRef<NativeTexture> image = loadImage(dir / "red.png");
    gInjectedErrors = {GL_OUT_OF_MEMORY};
    ObjectRef<WebGLTexture> texture = uploaded(image.get());
    EXPECT_TRUE(texture->placeholder);
    EXPECT_FALSE(texture->evicted);
    EXPECT_EQ(texture->lastUse, ImageCache::kUseStamp);
    EXPECT_EQ(texel(texture.get(), 0, 0), 0u);

    // Drawn, so the first pass restores it; memory is still short.
    draw(true);
    gInjectedErrors = {GL_OUT_OF_MEMORY};
    cache->setLowMemory(true);
    EXPECT_TRUE(logged("restore  still out of memory " + image->getPath()));
    EXPECT_TRUE(texture->placeholder);
    EXPECT_FALSE(texture->evicted);
    // The next transition finds it drawn and restores it for real.
    cache->setLowMemory(false);
    cache->setLowMemory(true);
    EXPECT_FALSE(texture->placeholder);
    EXPECT_EQ(texel(texture.get(), 1, 1), kRedTexel);
}

TEST_F(ImageCacheTest, TexturesThatLeaveOrChangeHandsAreNotTouched) {
    ObjectRef<NativeTexture> image = loadImage(dir / "red.png");
    ObjectRef<WebGLTexture> deleted = uploaded(image.get());
    cache->setLowMemory(true);
    draw(true);  // queued for restoring
    ASSERT_TRUE(cache->isQueued(deleted.get()));
    gl->deleteTexture(deleted.get());
    EXPECT_EQ(cache->queueLength(), 0u);

    // Pixels from elsewhere replace the file's: no eviction can bring the file back over them.
    ObjectRef<WebGLTexture> overwritten = uploaded(image.get());
    const uint8_t blue[4] = {0, 0, 255, 255};
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue, 4);
    ObjectRef<NativeTexture> memory = loadImage(encodeDataUrl(blue, 1, 1, false, 0, 0));
    ObjectRef<WebGLTexture> replaced = uploaded(image.get());
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, memory.get());
    cache->setLowMemory(false);
    cache->setLowMemory(true);
    for (WebGLTexture* t : {overwritten.get(), replaced.get()}) {
        EXPECT_FALSE(t->hasSource);
        EXPECT_FALSE(t->evicted || t->placeholder);
        EXPECT_EQ(texel(t, 0, 0), 0x0000FFFFu);
    }

    // A texture whose last reference goes leaves the list.
    size_t before = cache->textureCount();
    gl->bindTexture(GL_TEXTURE_2D, nullptr);
    overwritten = nullptr;
    EXPECT_EQ(cache->textureCount(), before - 1);
}

TEST_F(ImageCacheTest, APassWorksFor15MillisecondsFromItsStart) {
    ObjectRef<NativeTexture> image = loadImage(dir / "red.png");
    std::vector<ObjectRef<WebGLTexture>> textures;
    for (int i = 0; i < 3; ++i)
        textures.push_back(uploaded(image.get()));
    gl->bindTexture(GL_TEXTURE_2D, nullptr);
    CrawlingClock clock;
    platform::Clock::setCurrent(&clock);
    cache->setLowMemory(true);
    // Readings at 10, 20 ms: after the second texture the pass is over budget.
    EXPECT_TRUE(textures[0]->placeholder);
    EXPECT_TRUE(textures[1]->placeholder);
    EXPECT_FALSE(textures[2]->placeholder);
    EXPECT_EQ(cache->queueLength(), 1u);
    platform::SteppedClock still;
    platform::Clock::setCurrent(&still);
    cache->setLowMemory(false);
    cache->setLowMemory(true);
    EXPECT_TRUE(textures[2]->placeholder);
    EXPECT_EQ(cache->queueLength(), 0u);
}

TEST_F(ImageCacheTest, ThePictureLeavesAsADataUrlAndAsAFile) {
    gl->clearColor(0, 0, 1, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    std::string url = gl->toDataURL();
    ASSERT_EQ(url.rfind(kPngDataUrlPrefix, 0), 0u);
    std::string payload = url.substr(22);
    std::string png = base64Decode(payload.data(), payload.size());
    int32_t w = 0, h = 0;
    ByteBuffer pixels =
        decodeImagePixels(png.data(), png.size(), w, h, GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_FALSE(pixels.isNull());
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(pixels.data()[2], 255);

    EXPECT_EQ(gl->toTempFilePathSync(0, 0, 8, 8, 4, 4, true, 0.5f), "")
        << "no temporary file without a file system";
    EXPECT_TRUE(logged("no temporary file can be made"));
    static_cast<TempFileHost*>(host.get())->folder = dir.path();
    EXPECT_EQ(gl->toTempFilePathSync(0, 0, 8, 8, 4, 4, true, 0.5f), "user://tmp/shot1.jpg");
    ImageHeader header;
    std::string reason;
    ASSERT_TRUE(probeImageFile(dir / "shot1.jpg", header, reason)) << reason;
    EXPECT_EQ(header.width, 4);
}

// A size past what GL could hold, a script's typo or a value never meant, is refused at once with
// one log line before anything is read, made or encoded (20,000 a side held a game for a minute
// and 1.7 GB); a path is answered only for a file that was written.
TEST_F(ImageCacheTest, TempFileSizesAreBoundedAndAnUnwrittenFileAnswersEmpty) {
    auto* files = static_cast<TempFileHost*>(host.get());
    files->folder = dir.path();
    const int32_t limit = gl->getMaxTextureSize();
    ASSERT_LT(limit, 20000) << "the rows below would be drawn, not refused";
    struct Case {
        int32_t width, height, destWidth, destHeight;
    };
    const Case refused[] = {
        {8, 8, 20000, 20000},       {8, 8, 65536, 65536}, {8, 8, INT32_MAX, INT32_MAX},
        {8, 8, 4, INT32_MAX},       {8, 8, limit + 1, 4}, {8, 8, 0, 0},
        {8, 8, -4, 4},              {0, 8, 4, 4},         {8, -1, 4, 4},
        {INT32_MAX, INT32_MAX, 4, 4}, {limit + 1, 8, 4, 4},
    };
    for (const Case& c : refused) {
        log->clear();
        EXPECT_EQ(gl->toTempFilePathSync(0, 0, c.width, c.height, c.destWidth, c.destHeight,
                                         false, 1.0f),
                  "")
            << c.width << "x" << c.height << " to " << c.destWidth << "x" << c.destHeight;
        EXPECT_EQ(loggedCount("toTempFilePathSync: bad size"), 1u) << c.destWidth;
    }
    EXPECT_EQ(files->made, 0) << "no file is made for a refused size";

    files->folder = dir / "no such folder";
    log->clear();
    EXPECT_EQ(gl->toTempFilePathSync(0, 0, 8, 8, 4, 4, false, 1.0f), "");
    EXPECT_EQ(loggedCount("toTempFilePathSync: nothing written"), 1u);

    files->folder = dir.path();
    EXPECT_EQ(gl->toTempFilePathSync(0, 0, 8, 8, 1, 1, false, 1.0f), "user://tmp/shot2.png");
    ImageHeader header;
    std::string reason;
    ASSERT_TRUE(probeImageFile(dir / "shot2.png", header, reason)) << reason;
    EXPECT_EQ(header.width, 1);
}

}  // namespace
}  // namespace velmo::test
