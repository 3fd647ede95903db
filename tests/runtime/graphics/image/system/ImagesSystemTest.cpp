// The images system as the native context sees it: useImages installs the image cache and the
// splash and the Image class's binding group; the seam's encoders answer the native API.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/ImageBindings.h"
#include "runtime/graphics/webgl/ImageCache.h"
#include "runtime/graphics/image/system/ImageCacheSystem.h"
#include "runtime/graphics/image/system/ImagesSystem.h"

namespace velmo::test {
namespace {

TEST(ImagesSystemTest, UseImagesInstallsTheCacheTheSplashAndTheImageClass) {
    NativeContextFactories factories;
    useImages(factories);
    ASSERT_TRUE(factories.imageCache);
    ASSERT_TRUE(factories.splash);
    EXPECT_EQ(factories.bindingGroups.get(BindingGroup::Canvas2d), &registerImageClass);
    NativeContext context;
    std::unique_ptr<ContextImageCache> cache = factories.imageCache(context);
    EXPECT_NE(ImageCache::current(), nullptr) << "the cache WebGL reaches";
    cache.reset();
    EXPECT_EQ(ImageCache::current(), nullptr);
}

TEST(ImagesSystemTest, ToDataUrlEncodesWholePicturesOnly) {
    LogCapture log;
    ImageCacheSystem images;
    std::vector<uint8_t> rgba(2 * 3 * 4, 77);
    std::string url = images.toDataUrl(rgba.data(), rgba.size(), 2, 3);
    EXPECT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
    EXPECT_GT(url.size(), 30u);
    struct Case {
        const void* pixels;
        size_t bytes;
        int32_t width, height;
    } refused[] = {
        {nullptr, 24, 2, 3},
        {rgba.data(), 23, 2, 3},  // one byte short
        {rgba.data(), 24, 0, 3},
        {rgba.data(), 24, -2, -3},
        {rgba.data(), 24, 0x10000, 0x10000},  // 2^34 bytes wanted; no 32-bit wrap
    };
    for (const Case& c : refused) {
        EXPECT_EQ(images.toDataUrl(c.pixels, c.bytes, c.width, c.height), "")
            << c.bytes << " " << c.width << "x" << c.height;
    }
    EXPECT_TRUE(log.contains("toDataUrl: 23 bytes are no 2x3 RGBA picture"));
}

}  // namespace
}  // namespace velmo::test
