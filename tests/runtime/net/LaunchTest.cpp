// The launch's download as the network manager carries it, against the loopback fault server:
// code (the entry page, page scripts) is asked for only from trusted URLs, and a refused or
// missing entry fails as a download with code 0.

#include <gtest/gtest.h>

#include <string>

#include "FaultServerSuite.h"
#include "LogCapture.h"
#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "ZipTestData.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/net/EntryLaunch.h"
#include "runtime/net/Network.h"

namespace velmo::test {
namespace {

class LaunchTest : public FaultServerSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error();
        ASSERT_TRUE(TaskPool::init());
        FileUtils::shared().setWorkDirectory(work.path());
    }
    void TearDown() override {
        network.reset();
        TaskPool::shutdown();
        Options::shared().clear();
    }
    void makeNetwork() {
        network = std::make_unique<Network>(0);
        ASSERT_TRUE(network->init());
    }
    // The server's port in a form curl reaches but the trust rule refuses.
    static std::string untrusted(const std::string& path) {
        return "http://127.1:" + std::to_string(server->httpPort()) + path;
    }

    TempDir work;
    LogCapture log;
    std::unique_ptr<Network> network;
};


TEST(TrustedUrlTest, OnlyTlsOrThisMachineOverPlainHttp) {
    struct Case {
        const char* url;
        bool trusted;
    } cases[] = {
        {"HTTPS://game.example/", true},
        {"http://127.0.0.1:8000/", true},
        {"http://127.255.1.2/", true},
        {"http://LOCALHOST/", true},
        {"http://127.1/", false},           // another parser's idea of an address
        {"http://2130706433/", false},
        {"http://0x7f.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1:/", true},       // an empty port is the default one
        {"https:///nohost", false},
        {"file:///etc/passwd", false},
        {"index.html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrustedEntryUrl(c.url), c.trusted) << c.url;
}

TEST_F(LaunchTest, RefusedCodeFailsAsADownloadWithoutAConnection) {
    Options::shared().set("Entry", untrusted("/res/page.html"));
    makeNetwork();
    int before = server->hits("/res/page.html");
    EXPECT_EQ(startLaunch(*network), -1);
    const std::string line = "Downloading " + untrusted("/res/page.html") + " FAILED. errorCode: 0";
    ASSERT_TRUE(drainMainThreadUntil([&] { return log.contains(line); }));

    bool loaded = true, heard = false;
    network->loadScript(untrusted("/res/script.js"), [&](bool ok, const std::string&) {
        loaded = ok;
        heard = true;
    });
    ASSERT_TRUE(drainMainThreadUntil([&] { return heard; }));
    EXPECT_FALSE(loaded);
    // A trusted address that sends the download elsewhere is followed only to trusted ones.
    heard = false;
    loaded = true;
    network->loadScript(server->url("/redirect/302?to=" + untrusted("/res/moved.js")), [&](bool ok, const std::string&) {
        loaded = ok;
        heard = true;
    });
    ASSERT_TRUE(drainMainThreadUntil([&] { return heard; }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(server->hits("/res/page.html"), before);
    EXPECT_EQ(server->hits("/res/script.js"), 0);
    EXPECT_EQ(server->hits("/res/moved.js"), 0);
}

TEST_F(LaunchTest, EntryOptionAbsentFailsAtOnceWithAnEmptyUrl) {
    makeNetwork();
    EXPECT_EQ(startLaunch(*network), -1);
    EXPECT_TRUE(log.contains("no entry page"));
    EXPECT_EQ(network->requestCount(), 0u);
}

TEST_F(LaunchTest, LoadingTimeoutBecomesTheRequestsTimeOut) {
    Options::shared().set("Entry", server->url("/stall"));
    Options::shared().set("loadingTimeout", "300");
    makeNetwork();
    EXPECT_GE(startLaunch(*network), 1);
    ASSERT_TRUE(drainMainThreadUntil([&] { return network->requestCount() == 0; }));
    EXPECT_FALSE(log.contains("Downloading ")) << "a time-out logs nothing";
}

// A package a page downloads as plain data and then opens (nativeLoadArchive): the file is
// marked by the URL it came from, and the untrusted one is not opened as a package.
TEST_F(LaunchTest, DownloadedFilesRememberWhetherTheirUrlWasTrusted) {
    makeNetwork();
    struct FileListener final : IUrlRequestListener {
        std::string* path;
        explicit FileListener(std::string* path) : path(path) {}
        void onComplete(const std::string&, const std::string& file) override { *path = file; }
        void onError(const std::string&) override { *path = "error"; }
        void onTimeout(const std::string&) override { *path = "timeout"; }
        void onHeader(const std::string&, int) override {}
    };
    for (const std::string& url : {untrusted("/res/pack-a"), server->url("/res/pack-b")}) {
        std::string path;
        auto* info = new RequestInfo();
        info->url = url;
        network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<FileListener>(&path));
        ASSERT_TRUE(drainMainThreadUntil([&] { return !path.empty(); }));
        ASSERT_NE(path, "error");
        EXPECT_EQ(isUntrustedDownload(path), url == untrusted("/res/pack-a")) << url;
    }
}

// Mode 2's entry page is the package's own index page, under a placeholder address that only
// the opened package answers: code the application opened itself, taken though the address is
// plain http to another host.
TEST_F(LaunchTest, PackageIndexPageIsAnsweredFromThePackage) {
    ASSERT_TRUE(ZipTestData::get().ok());
    ASSERT_TRUE(FileUtils::shared().loadArchive(ZipTestData::get().path("game-page.zip")));
    network = std::make_unique<Network>(2);
    ASSERT_TRUE(network->init());
    struct PageListener final : IUrlRequestListener {
        std::string* heard;
        explicit PageListener(std::string* heard) : heard(heard) {}
        void onComplete(const std::string&, const std::string& path) override {
            *heard = "complete " + std::string(FileUtils::shared().readFileWithCharset(path, true, "").c_str());
        }
        void onError(const std::string& result) override { *heard = "error " + result; }
        void onTimeout(const std::string& result) override { *heard = "timeout " + result; }
        void onHeader(const std::string&, int) override {}
    };
    std::string heard;
    auto* info = new RequestInfo();
    info->url = "http://velmo.package/index.html";
    network->requestCode(std::unique_ptr<RequestInfo>(info), std::make_unique<PageListener>(&heard));
    ASSERT_TRUE(drainMainThreadUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, "complete <!DOCTYPE html><p>package page");
    FileUtils::shared().closeArchives();
}

}  // namespace
}  // namespace velmo::test
