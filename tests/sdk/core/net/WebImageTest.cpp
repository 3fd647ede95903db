// Game icons from URLs: the web-image loader against a loopback server that counts its hits, the
// memory and disk caches, bad bytes and refused URLs keeping the placeholder, and the image view
// category's choice between URL, placeholder and nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "FaultServer.h"
#include "LogCapture.h"
#include "sdk/core/SdkTestBundle.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/MainQueue.h"
#include "sdk/core/net/SdkHTTPClient.h"
#include "sdk/core/net/WebImageLoader.h"

namespace velmo::test {
namespace {

using namespace platform;

// A PNG of one colour drawn by the platform's own renderer.
void writeColourPNG(const std::string& path, UIColor colour, CGSize size) {
    auto renderer = UIGraphicsImageRenderer::make(size, 1);
    ASSERT_TRUE(renderer);
    renderer->makeContext()->fillRect(CGRect{{0, 0}, size}, colour);
    ASSERT_TRUE(renderer->writePNG(path));
}

class WebImageTest : public SdkTestBundle {
protected:
    void SetUp() override {
        SdkTestBundle::SetUp();
        AppFolders::useHome(home / "app");
        std::filesystem::create_directories(served);
        writeColourPNG(served + "/icon.png", UIColor::redColor(), CGSize{3, 2});
        std::ofstream(served + "/bad.png") << "<html>not found</html>";
        // The SDK bundle's placeholder.
        std::filesystem::create_directories(bundlePath() + "/VaVAV.bundle");
        writeColourPNG(bundlePath() + "/VaVAV.bundle/qx_placeholder.png", UIColor::blueColor(), CGSize{1, 1});
        server = std::make_unique<FaultServer>(false, served);
        ASSERT_TRUE(server->ok()) << server->error();
    }
    void TearDown() override {
        settle();
        MainQueue::discardAll();
        server.reset();
        AppFolders::useHome("");
        SdkTestBundle::TearDown();
    }
    void settle() {
        EXPECT_TRUE(sdk::SdkHTTPClient::Loader::get().waitUntilIdle(std::chrono::seconds(60)));
        MainQueue::drain();
    }
    static uint32_t firstPixel(const std::shared_ptr<UIImageView>& view) {
        if (!view->image())
            return 0;
        const std::vector<uint8_t>& p = view->image()->rgba();
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    std::string served = home / "served";
    std::unique_ptr<FaultServer> server;
};

TEST_F(WebImageTest, OneDownloadServesEveryViewAndTheCachesServeTheRest) {
    sdk::WebImageLoader& loader = sdk::WebImageLoader::shared();
    loader.clearMemory();
    const std::string url = server->url("/static/icon.png");
    auto first = std::make_shared<UIImageView>(), second = std::make_shared<UIImageView>();
    sdk::setGameIconWithUrlStr(first, url, "qx_placeholder.png");
    sdk::setGameIconWithUrlStr(second, url, "qx_placeholder.png");
    EXPECT_EQ(firstPixel(first), 0x0000ffffu) << "the placeholder shows at once";
    settle();
    EXPECT_EQ(firstPixel(first), 0xff0000ffu);
    EXPECT_EQ(firstPixel(second), 0xff0000ffu);
    EXPECT_EQ(first->image()->width(), 3);
    EXPECT_EQ(server->hits("/static/icon.png"), 1) << "two views waiting, one download";
    EXPECT_TRUE(std::filesystem::exists(sdk::WebImageLoader::diskPath(url)));

    // From memory at once; after a memory warning from disk; neither asks the server.
    auto third = std::make_shared<UIImageView>();
    sdk::setGameIconWithUrlStr(third, url, "");
    EXPECT_EQ(firstPixel(third), 0xff0000ffu);
    loader.clearMemory();
    auto fourth = std::make_shared<UIImageView>();
    sdk::setGameIconWithUrlStr(fourth, url, "");
    EXPECT_EQ(firstPixel(fourth), 0xff0000ffu);
    settle();
    EXPECT_EQ(server->hits("/static/icon.png"), 1);

    // A view given another URL before its picture arrives keeps the later one's look; a view that
    // went is left alone.
    loader.clearMemory();
    std::filesystem::remove(sdk::WebImageLoader::diskPath(url));
    auto changed = std::make_shared<UIImageView>(), gone = std::make_shared<UIImageView>();
    sdk::setGameIconWithUrlStr(changed, url, "");
    sdk::setGameIconWithUrlStr(gone, url, "");
    sdk::setGameIconWithUrlStr(changed, "not a url", "qx_placeholder.png");
    gone.reset();
    settle();
    EXPECT_EQ(firstPixel(changed), 0x0000ffffu);
    EXPECT_EQ(server->hits("/static/icon.png"), 2);
}

TEST_F(WebImageTest, BadBytesRefusedURLsAndFailuresKeepThePlaceholder) {
    LogCapture log;
    struct Case {
        std::string url;
        const char* logged;
    } cases[] = {
        {server->url("/static/bad.png"), "is no picture"},
        {server->url("/static/missing.png"), "answered 404"},
        {"ftp://127.0.0.1/icon.png", "from a ftp URL"},
        {"file://etc/icon.png", "from a file URL"},
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<UIImageView>();
        sdk::setGameIconWithUrlStr(view, c.url, "qx_placeholder.png");
        settle();
        EXPECT_EQ(firstPixel(view), 0x0000ffffu) << c.url;
        EXPECT_EQ(log.count(c.logged), 1u) << c.url;
        EXPECT_FALSE(std::filesystem::exists(sdk::WebImageLoader::diskPath(c.url))) << c.url;
    }

    // No URL: the placeholder's image, or with no placeholder name nothing changes.
    auto view = std::make_shared<UIImageView>();
    sdk::setGameIconWithUrlStr(view, "icon.png", "qx_placeholder.png");
    EXPECT_EQ(firstPixel(view), 0x0000ffffu);
    auto shown = view->image();
    sdk::setGameIconWithUrlStr(view, "", "");
    EXPECT_EQ(view->image(), shown);
}

}  // namespace
}  // namespace velmo::test
