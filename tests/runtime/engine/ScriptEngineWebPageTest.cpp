// A web page shown in a process whose script engine started first, as in the game: WebKit's
// shared library code then runs on the engine's thread, and a page must still hear from its web
// process (it did not until the engine told WebKit which thread is the main one).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "EngineTestHost.h"
#include "FaultServer.h"
#include "OwnDisplay.h"
#include "TestTempDir.h"
#include "platform/uikit/UIWebView.h"

namespace velmo::test {
namespace {

using namespace platform;

struct FinishDelegate final : UIWebViewDelegate {
    int finished = 0;
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
};

TEST(ScriptEngineWebPageTest, APageLoadsAfterTheEngineStarted) {
    if (!ownDisplay().ready)
        GTEST_SKIP() << "no display and no Xvfb here: the pages cannot be shown";
    EngineTestHost host;
    host.init();
    ASSERT_TRUE(host.eval("var answer = 6 * 7;"));

    TempDir folder;
    std::ofstream(folder.path() + "/page.html") << "<!doctype html><body>page</body>";
    FaultServer server(false, folder.path());
    ASSERT_TRUE(server.ok()) << server.error();
    UIWebView web(CGRectMake(0, 0, 200, 200));
    FinishDelegate delegate;
    web.setDelegate(&delegate);
    NSURLRequest request;
    request.url = server.url("/static/page.html");
    web.loadRequest(request);
    ASSERT_TRUE(web.showsPages());
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (delegate.finished == 0 && std::chrono::steady_clock::now() < limit)
        UIWebView::waitForPages(50);
    EXPECT_EQ(delegate.finished, 1);
    web.setDelegate(nullptr);
}

}  // namespace
}  // namespace velmo::test
