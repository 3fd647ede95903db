// The URL policy for URLs from outside, and the web view stand-in's navigation hook.

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UrlPolicy.h"

namespace velmo::test {
namespace {

using namespace platform;

class UrlPolicyTest : public ::testing::Test {
protected:
    std::vector<std::string> opened;
    void SetUp() override {
        UIApplication::shared().reset();
        UrlPolicy::shared().reset();
        UIApplication::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        UIApplication::shared().reset();
        UrlPolicy::shared().reset();
    }
};

TEST_F(UrlPolicyTest, LoadsHttpOnlyAndOpensCompanionsBesides) {
    UrlPolicy::shared().setCompanionSchemes({"Quorix"});
    struct Case {
        const char* url;
        const char* scheme;
        bool load;
        bool open;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c", "https", true, true},
        {"HTTP://Example.com", "http", true, true},
        {"http:///etc/passwd", "http", false, false},  // no host
        {"http:", "http", false, false},
        {"quorix://rw?x=1", "quorix", false, true},
        {"QUORIX:box", "quorix", false, true},
        {"weixin://pay", "weixin", false, false},
        {"file:///etc/passwd", "file", false, false},
        {"data:text/html,<b>x</b>", "data", false, false},
        {"javascript:alert(1)", "javascript", false, false},
        {"/relative/path", "", false, false},
        {"1http://x", "", false, false},
        {"ht tp://x", "", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlPolicy::schemeOf(c.url), c.scheme);
        EXPECT_EQ(UrlPolicy::mayLoad(c.url), c.load);
        EXPECT_EQ(UrlPolicy::shared().mayOpen(c.url), c.open);
    }

    LogCapture log;
    EXPECT_FALSE(UrlPolicy::shared().open("file:///etc/passwd"));
    EXPECT_TRUE(UrlPolicy::shared().open("quorix://rw"));
    EXPECT_EQ(opened, (std::vector<std::string>{"quorix://rw"}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"file\""), std::string::npos);
}

// Records the delegate's calls; answers the hook from a rule.
class RecordingWebDelegate final : public UIWebViewDelegate {
public:
    std::vector<std::string> calls;
    bool answer = true;
    bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
        calls.push_back("should " + request.url + " " + std::to_string(int(type)));
        return answer;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
    void didFailLoadWithError(UIWebView&, const std::string& error) override { calls.push_back("fail " + error); }
};

using UIWebViewTest = UrlPolicyTest;

TEST_F(UIWebViewTest, TheHookDecidesAndNothingButHttpIsEverStarted) {
    UIWebView view(CGRectMake(0, 0, 300, 400));
    RecordingWebDelegate delegate;
    view.setDelegate(&delegate);

    // NO stops the load: nothing starts, nothing opens, the request is still recorded.
    delegate.answer = false;
    NSURLRequest request{"https://pay.example.com/h5", "GET", {{"Referer", "https://game.example.com"}}, 60};
    view.loadRequest(request);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should https://pay.example.com/h5 5"}));
    ASSERT_TRUE(view.lastRequest());
    EXPECT_EQ(view.lastRequest()->headers.at("Referer"), "https://game.example.com");
    EXPECT_FALSE(view.lastStartedRequest());
    EXPECT_TRUE(opened.empty());

    // YES: http(s) starts, goes to the browser, and fails (never finishes) here.
    delegate.answer = true;
    delegate.calls.clear();
    view.loadRequest(request);
    ASSERT_EQ(delegate.calls.size(), 3u);
    EXPECT_EQ(delegate.calls[0], "should https://pay.example.com/h5 5");
    EXPECT_EQ(delegate.calls[1], "start");
    EXPECT_EQ(delegate.calls[2], "fail page not shown here");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://pay.example.com/h5"}));

    // An application's scheme and a file are asked about but never started; weixin is not a
    // companion, so it is not opened either.
    LogCapture log;
    delegate.calls.clear();
    opened.clear();
    view.simulateNavigation("weixin://pay?x=1", UIWebViewNavigationType::LinkClicked);
    view.simulateNavigation("file:///etc/passwd", UIWebViewNavigationType::Other);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should weixin://pay?x=1 0", "should file:///etc/passwd 5"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view.lastRequest()->url, "file:///etc/passwd");
    EXPECT_EQ(view.lastStartedRequest()->url, "https://pay.example.com/h5");
    EXPECT_EQ(log.lines().size(), 2u);

    // A configured companion scheme is handed on from a tapped link, still without a load; from
    // anything else (a script, the owner's own load) it is refused with one line naming it.
    UrlPolicy::shared().setCompanionSchemes({"weixin"});
    view.simulateNavigation("weixin://pay", UIWebViewNavigationType::LinkClicked);
    EXPECT_EQ(opened, (std::vector<std::string>{"weixin://pay"}));
    EXPECT_EQ(view.lastStartedRequest()->url, "https://pay.example.com/h5");
    for (UIWebViewNavigationType type : {UIWebViewNavigationType::Other, UIWebViewNavigationType::FormSubmitted}) {
        LogCapture refused;
        view.simulateNavigation("weixin://pay?again=1", type);
        EXPECT_EQ(refused.lines().size(), 1u);
        EXPECT_TRUE(refused.contains("scheme \"weixin\" was refused")) << ::testing::PrintToString(refused.lines());
    }
    view.loadRequest(NSURLRequest{"weixin://pay?own=1", "GET", {}, 60});
    EXPECT_EQ(opened, (std::vector<std::string>{"weixin://pay"}));
}

// Without a display the stand-in stays, said in one log line, and nothing of WebKit is mapped.
// Whether the page module was tried is kept for the whole process, so the checks run in a fresh
// copy of this program started without a display.
TEST_F(UIWebViewTest, WithoutADisplayTheStandInStaysSaidOnceAndWebKitIsNeverMapped) {
    if (!std::getenv("VELMO_STAND_IN_CHILD")) {
        std::vector<std::string> environment{"VELMO_STAND_IN_CHILD=1"};
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
                environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=UIWebViewTest.WithoutADisplayTheStandInStaysSaidOnceAndWebKitIsNeverMapped";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks in the copy without a display failed";
        return;
    }
    LogCapture log;
    UIWebView view(CGRectMake(0, 0, 300, 400));
    RecordingWebDelegate delegate;
    view.setDelegate(&delegate);
    view.loadRequest(NSURLRequest{"https://pay.example.com/h5", "GET", {}, 60});
    view.loadRequest(NSURLRequest{"https://pay.example.com/h5?again=1", "GET", {}, 60});
    UIWebView::tickPages();
    EXPECT_FALSE(view.showsPages());
    EXPECT_EQ(delegate.calls.size(), 6u);
    EXPECT_EQ(delegate.calls.back(), "fail page not shown here");
    int said = 0;
    for (const std::string& line : log.lines())
        said += line.find("web view: no display") != std::string::npos;
    EXPECT_EQ(said, 1);
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    EXPECT_EQ(text.str().find("libvelmo_webpages"), std::string::npos);
    EXPECT_EQ(text.str().find("libwebkit2gtk"), std::string::npos);
}

}  // namespace
}  // namespace velmo::test
