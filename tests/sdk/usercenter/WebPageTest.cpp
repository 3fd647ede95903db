// The user centre's web page: the box-app hook (any navigation whose address holds "quorix://rw"
// opens the box app's address through the URL policy and loads nothing), web addresses only,
// the open-in-browser button, back (pop when pushed, else close the user centre and bring the
// floating button back unless it was switched off), the progress line's values, and every page
// that opens it (messages, activities, strategy articles, the reviews' banner and title badges,
// the mine page's title badge) pushing the real page with its address, web addresses only.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "UserCentreFixture.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/QxSuUserVC.h"
#include "sdk/usercenter/QxSuWebVC.h"
#include "sdk/usercenter/QxWebProgressLayer.h"
#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/comments/QxPingViews.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

// kPage is the page being loaded. kBox is the box app's address, and boxOpenings counts opened
// URLs exactly equal to it.
constexpr const char* kPage = "https://pages.example/task";
constexpr const char* kBox = "https://box.example/download?from=rw";

// A request with only its URL set, for calling shouldStartLoadWithRequest directly.
NSURLRequest request(const std::string& url) {
    NSURLRequest made;
    made.url = url;
    return made;
}

class WebPageTest : public UserCentreFixture {
protected:
    // The page is made by name through tabBarScene. Its fields have to be set before
    // showInNavigation, which is where it starts loading `url`.
    std::shared_ptr<sdk::QxSuWebVC> makePage(const std::string& url, bool showSuper = false, bool showMore = false) {
        auto page = sdk::tabBarScene<sdk::QxSuWebVC>("QxSuWebVC");
        EXPECT_TRUE(page);
        if (page) {
            page->name = "任务";
            page->url = url;
            page->isShowSuperVc = showSuper;
            page->isShowMore = showMore;
        }
        return page;
    }
    size_t boxOpenings() const {
        const std::vector<std::string>& asked = driver.openedURLs();
        return size_t(std::count(asked.begin(), asked.end(), std::string(kBox)));
    }
};

TEST_F(WebPageTest, ANavigationHoldingTheHookOpensTheBoxAppAndLoadsNothing) {
    // Set before the page is made, as the hook opens whatever address is stored here.
    sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string(kBox);
    auto page = makePage(kPage);
    showInNavigation(page);
    UIWebView& web = *page->webView.lock();
    ASSERT_TRUE(web.lastStartedRequest());
    EXPECT_EQ(web.lastStartedRequest()->url, kPage);
    struct Case {
        const char* what;
        const char* url;
        UIWebViewNavigationType type;
    };
    // The hook text is found anywhere in the address: as the scheme, with a query added, inside a
    // path, and inside another address's query.
    const Case cases[] = {
        {"a link", "quorix://rw", UIWebViewNavigationType::LinkClicked},
        {"a script's navigation", "quorix://rw?task=7", UIWebViewNavigationType::Other},
        {"a form", "https://pages.example/quorix://rw", UIWebViewNavigationType::FormSubmitted},
        {"the text inside a query", "https://pages.example/go?next=quorix://rw&x=1", UIWebViewNavigationType::LinkClicked},
    };
    size_t opened = 0;
    for (const Case& c : cases) {
        // A simulated navigation opens the box address once. The direct call at the end of the
        // loop opens it again, which is why `opened` goes up twice per case. Example: after the
        // first case the count is 2, so the second case expects 3.
        web.simulateNavigation(c.url, c.type);
        driver.advance(0.1);
        EXPECT_EQ(boxOpenings(), ++opened) << c.what;
        EXPECT_EQ(web.lastStartedRequest()->url, kPage) << c.what << ": the page stays where it was";
        EXPECT_FALSE(page->shouldStartLoadWithRequest(web, request(c.url), UIWebViewNavigationType::Other))
            << c.what << ", also as a redirect";
        ++opened;
    }
    // Escaped, the text is another address; other pages load.
    EXPECT_TRUE(page->shouldStartLoadWithRequest(web, request("https://pages.example/?next=quorix%3A%2F%2Frw"),
                                                 UIWebViewNavigationType::LinkClicked));
    EXPECT_TRUE(page->shouldStartLoadWithRequest(web, request("https://pages.example/next"),
                                                 UIWebViewNavigationType::LinkClicked));
}

TEST_F(WebPageTest, WithoutABoxAddressOrWithOneThePolicyRefusesTheHookOpensNothing) {
    // For each of these box addresses the hook is still refused, yet no URL is passed to the
    // opener.
    for (const char* box : {"", "file:///etc/passwd", "javascript:alert(1)"}) {
        sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string(box);
        auto page = makePage(kPage);
        showInNavigation(page);
        // Taken before the call so that only this iteration's openings are compared.
        size_t asked = driver.urlOpener().requested().size();
        EXPECT_FALSE(page->shouldStartLoadWithRequest(*page->webView.lock(), request("quorix://rw"),
                                                      UIWebViewNavigationType::LinkClicked))
            << box;
        driver.advance(0.1);
        EXPECT_EQ(driver.urlOpener().requested().size(), asked) << "nothing opened for \"" << box << "\"";
    }
}

TEST_F(WebPageTest, OnlyWebAddressesAreLoaded) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>", "", "quorixbox://open"}) {
        auto page = makePage(url);
        showInNavigation(page);
        // Nothing is asked for at all, and each refusal writes one log line, making five for the
        // five addresses.
        EXPECT_FALSE(page->webView.lock()->lastRequest()) << url << ": nothing asked for";
    }
    EXPECT_EQ(log.count("not a web address"), 5u);
}

TEST_F(WebPageTest, TheBrowserButtonOpensThePageThroughThePolicy) {
    // Both flags on: the open-in-browser button becomes the navigation bar's right view.
    auto page = makePage(kPage, true, true);
    showInNavigation(page);
    ASSERT_EQ(page->navigationItem().rightView, page->moreBtn());
    size_t asked = driver.urlOpener().requested().size();
    // A player's tap on the button where the navigation bar shows it.
    ASSERT_TRUE(driver.tap(*page->moreBtn())) << driver.lastFailure();
    driver.advance(0.1);
    // One tap leads to exactly one request to the URL opener, for the page's own address.
    ASSERT_EQ(driver.urlOpener().requested().size(), asked + 1);
    EXPECT_EQ(driver.urlOpener().requested().back(), kPage);
    auto plain = makePage(kPage);
    showInNavigation(plain);
    // Without isShowMore there is no right view. The title comes from `name`.
    EXPECT_EQ(plain->navigationItem().rightView, nullptr);
    EXPECT_EQ(plain->navigationItem().title, "任务");
}

TEST_F(WebPageTest, BackPopsAPushedPageAndClosesTheUserCentreFromATabsFirstPage) {
    // Pushed: back pops only this page.
    auto first = makePage(kPage);
    showInNavigation(first);
    auto pushed = makePage("https://pages.example/levels", true);
    first->navigationController()->pushViewController(pushed, false);
    driver.runDue();
    ASSERT_TRUE(driver.tap(*pushed->backBtn())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(first->navigationController()->viewControllers().size(), 1u);
    // Popping leaves the presented navigation in place.
    EXPECT_NE(presenter->presentedViewController(), nullptr);
    // The host window is dropped so that the user centre below opens over the game root instead.
    host->setRootViewController(nullptr);
    host.reset();

    // A tab's first page: back closes the user centre; the floating button comes back unless it
    // was switched off.
    for (bool switchedOff : {false, true}) {
        sdk::ShareVale::sharedInstance()->isHideSuspend = switchedOff;
        // Hidden first, so the button's final state comes only from closing the user centre.
        sdk::BVMHelperBtn::hide();
        std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre();
        ASSERT_TRUE(tabs);
        // The third tab's first page is a web page, and its back button is tapped below.
        tabs->setSelectedIndex(2);
        auto& task = static_cast<sdk::QxSuWebVC&>(
            *static_cast<UINavigationController&>(*tabs->viewControllers()[2]).viewControllers().front());
        driver.runDue();
        ASSERT_TRUE(driver.tap(*task.backBtn())) << driver.lastFailure();
        driver.advance(0.5);
        // Back from a tab's first page dismisses the whole user centre.
        EXPECT_EQ(gameRoot->presentedViewController(), nullptr) << "switched off: " << switchedOff;
        EXPECT_EQ(sdk::BVMHelperBtn::shared().isHidden(), switchedOff);
    }
}

TEST_F(WebPageTest, EveryOpenerPushesTheRealWebPageWithItsAddressAndOtherSchemesOpenNothing) {
    // Every row-based opener is a QxRefreshViewController, so its table can be reached the same
    // way.
    auto tapFirstRow = [this](UIViewController& page) {
        return driver.tapRow(*static_cast<sdk::QxRefreshViewController&>(page).tableView(), NSIndexPath{0, 0});
    };
    // Wraps one row in a reply of a single page.
    auto listOf = [](Dict row) {
        return Value(Dict{{"lists", Value(Array{Value(std::move(row))})}, {"now_page", Value(1)}, {"total_page", Value(1)}});
    };
    struct Opener {
        const char* page;  // made by name
        const char* path;  // what it lists
        std::function<Value(const std::string& url)> reply;
        std::function<bool(UIViewController&)> tap;
        std::string title;
        std::string fixedUrl;  // the opener's own address; empty: the row's
    };
    Dict review{{"id", Value(5)}, {"full_name", Value("玩家")}, {"content", Value("好玩")},
                {"paypic", Value(Dict{{"pic", Value("http://127.0.0.1:9/badge.png")}})}};
    // Three list pages open their row's address. The two review openers, the banner and a cell's
    // badge, open fixed server pages.
    const Opener openers[] = {
        {"QxUserMsgVC", "Mynews/listnews",
         [](const std::string& url) {
             return Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"nowpage", Value(1)}, {"allnum", Value(1)},
                               {"c", Value(Array{Value(Dict{{"id", Value(7)}, {"status", Value("1")}, {"title", Value("公告")}, {"url", Value(url)}})})}});
         },
         tapFirstRow, "公告", ""},
        {"QxActivityVC", "Sdkdetail/gameActivity",
         [&](const std::string& url) { return listOf({{"post_title", Value("活动")}, {"openurl", Value(url)}}); }, tapFirstRow, "", ""},
        {"QxStrategyVC", "Sdkdetail/gonglue",
         [&](const std::string& url) { return listOf({{"post_title", Value("攻略")}, {"openurl", Value(url)}}); }, tapFirstRow, "", ""},
        {"QxPingVC", "Sdkcomments/get",
         [&](const std::string&) { return Value(Dict{{"a", Value(1)}, {"c", listOf(review)}}); },
         [this](UIViewController&) {
             UIView* banner = driver.byAccessibilityId("ping_banner");
             return banner && driver.tap(*banner);
         },
         "评论规则", "Agreement/yz"},
        {"QxPingVC", "Sdkcomments/get",
         [&](const std::string&) { return Value(Dict{{"a", Value(1)}, {"c", listOf(review)}}); },
         [this](UIViewController& page) {
             auto* cell = static_cast<sdk::QxPingCell*>(
                 static_cast<sdk::QxPingVC&>(page).tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
             std::shared_ptr<UIImageView> badge = cell ? cell->payPic.lock() : nullptr;
             return badge && driver.tap(*badge);
         },
         "用户头衔等级说明", "Agreement/tx"},
    };
    for (const Opener& opener : openers) {
        // Row openers get a server web address plus two non-web addresses. Fixed openers get only
        // their own address.
        std::vector<std::string> urls{opener.fixedUrl.empty() ? serverUrl() + "page?id=1" : serverUrl() + opener.fixedUrl};
        if (opener.fixedUrl.empty())
            urls.insert(urls.end(), {"javascript:alert(1)", "file:///etc/passwd"});
        for (const std::string& url : urls) {
            SCOPED_TRACE(std::string(opener.page) + " " + opener.title + " " + url);
            // Only addresses beginning with "http" are expected to push a page.
            bool opens = url.rfind("http", 0) == 0;
            // Read before each try, so only this try's refusal line is counted.
            size_t refusals = log.count("is no web address");
            // Set before the page is made, because it asks for its list during the advance after
            // showInNavigation.
            setReplies({{opener.path, opener.reply(url)}});
            std::shared_ptr<UIViewController> page = sdk::UserCentrePages::make(opener.page, {}, "test");
            ASSERT_TRUE(page);
            showInNavigation(page);
            driver.advance(1);
            ASSERT_TRUE(opener.tap(*page)) << driver.lastFailure();
            driver.advance(0.5);
            UINavigationController& navigation = *page->navigationController();
            // A refused address pushes nothing and writes exactly one "is no web address" line.
            ASSERT_EQ(navigation.viewControllers().size(), opens ? 2u : 1u);
            EXPECT_EQ(log.count("is no web address"), refusals + size_t(opens ? 0 : 1));
            if (!opens)
                continue;
            auto& web = static_cast<sdk::QxSuWebVC&>(*navigation.viewControllers().back());
            EXPECT_EQ(web.url, url);
            EXPECT_EQ(web.name, opener.title);
            EXPECT_TRUE(web.isShowSuperVc);
            // The pushed page must own a web view that actually started the same address.
            ASSERT_TRUE(web.webView.lock()) << "the storyboard's page, not a stand-in";
            ASSERT_TRUE(web.webView.lock()->lastStartedRequest());
            EXPECT_EQ(web.webView.lock()->lastStartedRequest()->url, url);
            ASSERT_TRUE(driver.tap(*web.backBtn())) << driver.lastFailure();
            driver.advance(0.5);
            EXPECT_EQ(navigation.viewControllers().size(), 1u) << "back pops to the opener";
        }
    }
    // The refusals never write the refused address itself.
    EXPECT_EQ(log.count("javascript:alert"), 0u) << "refused addresses are not logged";
}

TEST_F(WebPageTest, TheProgressLineRunsToEightyPercentThenCreepsToNinetySevenAndStops) {
    auto line = sdk::QxWebProgressLayer::layerWithFrame(CGRectMake(0, 64, 375, 4));
    driver.advance(1);
    // A new line stays at 0 with its timer paused until startLoad is called.
    EXPECT_EQ(line->strokeEnd, 0) << "idle until startLoad";
    EXPECT_TRUE(line->isTimerPaused());
    line->startLoad();
    // 80 ticks of 0.03 s take 2.4 s, plus 0.02 s of margin. Reaching 0.8 means each early tick
    // added 0.01.
    driver.advance(0.03 * 80 + 0.02);
    EXPECT_NEAR(line->strokeEnd, 0.8, 0.011) << "80 ticks";
    // Past 80 %, each tick adds only 0.001.
    EXPECT_DOUBLE_EQ(line->plusWidth, 0.001);
    driver.advance(10);
    // From 0.8 to 0.97 at 0.001 a tick takes 170 ticks, about 5.1 s, well inside the 10 s. The
    // timer then pauses.
    EXPECT_GE(line->strokeEnd, 0.97);
    EXPECT_LT(line->strokeEnd, 0.972);
    EXPECT_TRUE(line->isTimerPaused());
    double stopped = line->strokeEnd;
    driver.advance(1);
    EXPECT_EQ(line->strokeEnd, stopped) << "paused at 97 %";

    // Finishing jumps straight to 1 and drops the timer.
    line->finishedLoad();
    EXPECT_EQ(line->strokeEnd, 1);
    EXPECT_EQ(line->timer(), nullptr);
    driver.advance(0.2);
    // Hiding comes between 0.2 s and 0.3 s after finishing, together with removal from the
    // superlayer.
    EXPECT_FALSE(line->hidden);
    driver.advance(0.1);
    EXPECT_TRUE(line->hidden);
    EXPECT_TRUE(line->removedFromSuperlayer);
}

}  // namespace
}  // namespace velmo::test
