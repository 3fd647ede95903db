// The mine page inside the user centre, over the loopback server: what "sdkhomexiao/index" shows
// (a table of fields), when it is asked for, bad replies, the copy, the two switches (the
// floating button's turned back on clears its switch-off), the pages and overlays it opens, and
// binding a phone then unbinding it from the same row.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWebView.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxLoginWebView.h"
#include "sdk/account/QxSuJieView.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/QxSuBangView.h"
#include "sdk/usercenter/QxSuSubNameVC.h"
#include "sdk/usercenter/QxSuUserVC.h"
#include "sdk/usercenter/QxSuWebVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;

// Builds a profile reply: "a" is 1, "b" is "ok", and "c" holds the player's `uinfo` and a coupon
// card. The default card of money "20" and count 3 is what the first test reads back as "￥20" and
// "共3张".
Value profile(Dict uinfo, Dict coupon = {{"money", Value("20")}, {"count", Value(3)}}) {
    return Value(Dict{{"a", Value(1)}, {"b", Value("ok")},
                      {"c", Value(Dict{{"uinfo", Value(std::move(uinfo))}, {"coupon", Value(std::move(coupon))}})}});
}

// A baseline player with every field the page reads: empty picture addresses, no phone, not
// verified and no unread messages. Each case changes one field of it through `with`.
Dict someone() {
    return {{"avatar", Value("")},       {"vippic", Value("")},     {"paypic", Value("")},
            {"nicename", Value("小明")}, {"user_login", Value("vm_001")}, {"money", Value(12)},
            {"djq", Value("3.50")},      {"starcoin", Value(0)},    {"ismobile", Value(0)},
            {"mobile", Value("")},       {"id_card", Value(0)},     {"weidu", Value(0)}};
}

// Returns a copy of `base` with `key` set to `value`, replacing any earlier value. A null `Value`
// removes the key instead, so `with(someone(), "weidu", Value())` gives a player with no unread
// field at all, which is how the "missing" cases are made.
Dict with(Dict base, const char* key, Value value) {
    if (value.isNull())
        base.erase(key);
    else
        base[key] = std::move(value);
    return base;
}

class MinePageTest : public UserCentreFixture {
protected:
    // The sub-account name and the box address are set before any page opens, because the copy
    // test expects "小号一" after the account and entry 10 opens the box address.
    void SetUp() override {
        UserCentreFixture::SetUp();
        sdk::ShareVale::sharedInstance()->xiaohao_nickName = std::string("小号一");
        sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string("https://box.example/app");
    }
    // The reply is installed before the user centre opens, since the mine page asks for
    // "sdkhomexiao/index" on its first appearance. The 0.2 seconds let that reply land on the page
    // before it is returned.
    sdk::QxSuUserVC& open(Value reply = profile(someone())) {
        setReplies({{"sdkhomexiao/index", reply}});
        tabs = openUserCentre();
        EXPECT_TRUE(tabs);
        driver.advance(0.2);
        return mine();
    }
    // The mine page is the root of the first tab's navigation controller; both casts depend on tab
    // 0 being a navigation controller that starts with the mine page.
    sdk::QxSuUserVC& mine() {
        return static_cast<sdk::QxSuUserVC&>(*navigation().viewControllers().front());
    }
    UINavigationController& navigation() { return static_cast<UINavigationController&>(*tabs->viewControllers()[0]); }
    // Swaps the reply and calls `loadData` directly, not through an appearance. The page object
    // stays the same, so references taken from `open` stay valid after each reload.
    void reload(Value reply) {
        setReplies({{"sdkhomexiao/index", reply}});
        mine().loadData();
        driver.advance(0.2);
    }
    // A label that is gone reads as "?", so a freed label fails the comparison instead of
    // dereferencing null.
    static std::string text(const std::weak_ptr<UILabel>& label) { return label.lock() ? label.lock()->text() : "?"; }
    // A view that is gone counts as hidden, so a check that a badge is hidden also passes when the
    // badge was never made.
    static bool hidden(const std::weak_ptr<UIView>& view) { return !view.lock() || view.lock()->isHidden(); }
    // Lets weak pointers to subclasses such as `UILabel` use the `UIView` overload. An expired
    // pointer locks to null, the cast keeps it null, and the result is hidden.
    template <typename V>
    static bool hidden(const std::weak_ptr<V>& view) {
        return hidden(std::weak_ptr<UIView>(std::static_pointer_cast<UIView>(view.lock())));
    }

    // Kept for the whole test so the user centre stays alive between the helpers that reach into
    // it.
    std::shared_ptr<sdk::QxSuTabBarVC> tabs;
};

TEST_F(MinePageTest, TheProfileFieldsAsShown) {
    sdk::QxSuUserVC& page = open();
    EXPECT_EQ(text(page.nickL), "小明");
    EXPECT_EQ(text(page.nameL), "账号：vm_001");
    EXPECT_EQ(text(page.ptbL), "12");
    EXPECT_EQ(text(page.djqL), "3.50");
    EXPECT_EQ(text(page.xinL), "0");
    EXPECT_EQ(text(page.couponMoneyL), "￥20");
    EXPECT_EQ(text(page.couponNumL), "共3张");
    EXPECT_EQ(text(page.xiaohao_nickL), "小号名：小号一");
    EXPECT_EQ(text(page.versionL), "4");

    struct Case {
        const char* what;
        Dict uinfo;
        std::function<void(sdk::QxSuUserVC&)> check;
    };
    // The point that `payPicLeft` is measured from, taken from the first layout. A VIP badge puts
    // the pay picture 60 past it, and an empty badge puts it 5 past it.
    float anchor = page.payPic.lock()->frame().origin.x - page.payPicLeft;
    // Each case gives one `uinfo` variant with its own check; the cases show values as text as
    // they come, numbers and HTML included, and an empty nickname falls back to "昵称".
    const Case cases[] = {
        // Pictures from the loopback server (none is there): nothing waits on a name lookup.
        {"a VIP badge", with(someone(), "vippic", Value(serverUrl() + "vip.png")),
         [&](sdk::QxSuUserVC& p) {
             EXPECT_FALSE(hidden(p.vipPic));
             EXPECT_EQ(p.payPicLeft, 60);
             EXPECT_EQ(p.payPic.lock()->frame().origin.x, anchor + 60);
         }},
        {"an empty VIP badge", with(someone(), "vippic", Value("")),
         [&](sdk::QxSuUserVC& p) {
             EXPECT_TRUE(hidden(p.vipPic));
             EXPECT_EQ(p.payPic.lock()->frame().origin.x, anchor + 5);
         }},
        {"no VIP badge", with(someone(), "vippic", Value()), [](sdk::QxSuUserVC& p) {
             EXPECT_TRUE(hidden(p.vipPic));
             EXPECT_EQ(p.payPicLeft, 5);
         }},
        {"no unread", with(someone(), "weidu", Value(0)), [](sdk::QxSuUserVC& p) { EXPECT_TRUE(hidden(p.msgNumL)); }},
        {"unread missing", with(someone(), "weidu", Value()), [](sdk::QxSuUserVC& p) { EXPECT_TRUE(hidden(p.msgNumL)); }},
        {"three unread", with(someone(), "weidu", Value("3")),
         [](sdk::QxSuUserVC& p) {
             EXPECT_FALSE(hidden(p.msgNumL));
             EXPECT_EQ(text(p.msgNumL), "3");
         }},
        {"unread as the server writes it", with(someone(), "weidu", Value("03")),
         [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.msgNumL), "03"); }},
        {"a phone", with(with(someone(), "ismobile", Value(true)), "mobile", Value("13812345678")),
         [](sdk::QxSuUserVC& p) {
             EXPECT_TRUE(p.isBang());
             EXPECT_EQ(text(p.mobileTitleL), "更换手机号");
             EXPECT_EQ(text(p.mobileL), "13812345678");
         }},
        {"no phone", with(someone(), "ismobile", Value("0")),
         [](sdk::QxSuUserVC& p) {
             EXPECT_EQ(text(p.mobileTitleL), "手机绑定");
             EXPECT_EQ(text(p.mobileL), "去绑定");
             EXPECT_EQ(p.mobileL.lock()->textColor(), sdk::colorWithHexString("#999999"));
         }},
        {"verified", with(someone(), "id_card", Value("1")), [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.rzL), "已认证"); }},
        {"not verified", with(someone(), "id_card", Value(0)), [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.rzL), "未认证"); }},
        {"no nickname", with(someone(), "nicename", Value("")), [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.nickL), "昵称"); }},
        {"a number for a nickname", with(someone(), "nicename", Value(7)),
         [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.nickL), "7"); }},
        {"HTML shows as it is", with(someone(), "nicename", Value("<b>x</b>")),
         [](sdk::QxSuUserVC& p) { EXPECT_EQ(text(p.nickL), "<b>x</b>"); }},
    };
    // Every case reloads the same page, so each check also proves that a field set by an earlier
    // case is reset by the next reply.
    for (const Case& c : cases) {
        reload(profile(c.uinfo));
        SCOPED_TRACE(c.what);
        c.check(mine());
    }
}

// Each bad reply must leave the last good values ("小明", "12") on screen while a toast gives the
// reason. A refusal shows the server's own "b" text, a wrong shape of "c" or "uinfo" gives
// "数据格式错误", and, going by the case names, a non-JSON body or a dropped connection gives "服务器错误".
TEST_F(MinePageTest, BadRepliesKeepThePageAndSayWhy) {
    sdk::QxSuUserVC& page = open();
    struct Case {
        const char* what;
        Value reply;
        const char* toast;
    };
    const Case cases[] = {
        {"refused", Value(Dict{{"a", Value(0)}, {"b", Value("请重新登录")}}), "请重新登录"},
        {"\"c\" a list", Value(Dict{{"a", Value(1)}, {"c", Value(Value::Array{})}}), "数据格式错误"},
        {"\"uinfo\" a text", Value(Dict{{"a", Value(1)}, {"c", Value(Dict{{"uinfo", Value("x")}})}}), "数据格式错误"},
        {"no JSON", Value(Dict{{"raw", Value("oops")}}), "服务器错误"},
        {"dropped", Value(Dict{{"drop", Value(true)}}), "服务器错误"},
    };
    for (const Case& c : cases) {
        reload(c.reply);
        EXPECT_EQ(lastToast(), c.toast) << c.what;
        EXPECT_EQ(text(page.nickL), "小明") << c.what;
        EXPECT_EQ(text(page.ptbL), "12") << c.what;
    }
}

// Counts requests across appearances: one for the first display, one more after a pushed page is
// popped, and one more when the tab is chosen again.
TEST_F(MinePageTest, OneRequestOnTheFirstAppearanceAndOneForEachReturn) {
    sdk::QxSuUserVC& page = open();
    std::vector<Value> sent = requestsTo("sdkhomexiao/index");
    ASSERT_EQ(sent.size(), 1u);
    // The request carries the signed-in user and the app's ids as form fields, and "transport"
    // records how it was sent.
    EXPECT_EQ(textOf(field(sent[0], "username")), "player01");
    EXPECT_EQ(textOf(field(sent[0], "appid")), "101");
    EXPECT_EQ(textOf(field(sent[0], "gid")), "1001");
    EXPECT_EQ(member(sent[0], "transport").asString(), "E");
    // The mine page hides the navigation bar, and a pushed page such as the web page shows it
    // again.
    EXPECT_TRUE(navigation().isNavigationBarHidden());
    page.goToWebVc();
    driver.advance(0.2);
    EXPECT_FALSE(navigation().isNavigationBarHidden());
    navigation().popViewControllerAnimated(false);
    driver.advance(0.2);
    EXPECT_EQ(requestsTo("sdkhomexiao/index").size(), 2u) << "back from a pushed page";
    // No time passes between the two taps; only the return to "我的" has to cause a request.
    ASSERT_TRUE(driver.tapText("福利"));
    ASSERT_TRUE(driver.tapText("我的"));
    driver.advance(0.2);
    EXPECT_EQ(requestsTo("sdkhomexiao/index").size(), 3u) << "its tab chosen again";
}

// The pasteboard is filled at once with the account and the sub-account name on a second line. The
// toast waits 0.1 seconds: none at 0.08, and it is there at 0.12.
TEST_F(MinePageTest, CopyPutsTheAccountOnThePasteboardAndSaysSoAfterATenthOfASecond) {
    sdk::QxSuUserVC& page = open();
    size_t toasts = driver.toasts().size();
    page.doCopy();
    EXPECT_EQ(driver.pasteboard(), "账号：player01\n小号一");
    driver.advance(0.08);
    EXPECT_EQ(driver.toasts().size(), toasts);
    driver.advance(0.04);
    EXPECT_EQ(lastToast(), "账号复制成功");
}

// The auto-login button is selected while auto-login is on, so `isNotAutoLogin` is always the
// opposite of the button's state.
TEST_F(MinePageTest, TheSwitches) {
    sdk::QxSuUserVC& page = open();
    std::shared_ptr<sdk::ShareVale> vale = sdk::ShareVale::sharedInstance();
    UIButton& autoLogin = *page.autoLoginBtn.lock();
    EXPECT_TRUE(autoLogin.isSelected());
    ASSERT_TRUE(driver.tap(autoLogin)) << driver.lastFailure();
    EXPECT_FALSE(autoLogin.isSelected());
    EXPECT_TRUE(vale->isNotAutoLogin());
    ASSERT_TRUE(driver.tap(autoLogin));
    EXPECT_FALSE(vale->isNotAutoLogin());

    // The switch lies under the tab bar until the page is scrolled up, by a finger on a row.
    ASSERT_TRUE(driver.dragOn("修改密码", CGPoint{0, -200})) << driver.lastFailure();
    // Switching the floating button off needs a confirmation alert. "取消" leaves both the button
    // and `isHideSuspend` as they were, and only "确定" sets the switch-off.
    UIButton& floating = *page.suspendStatusBtn.lock();
    EXPECT_TRUE(floating.isSelected()) << "shown";
    ASSERT_TRUE(driver.tap(floating));
    driver.advance(0.1);
    EXPECT_EQ(driver.alerts().back(), "温馨提示");
    ASSERT_TRUE(driver.tapAlertButton("取消"));
    driver.advance(0.1);
    EXPECT_TRUE(floating.isSelected());
    EXPECT_FALSE(vale->isHideSuspend);
    ASSERT_TRUE(driver.tap(floating));
    driver.advance(0.1);
    ASSERT_TRUE(driver.tapAlertButton("确定"));
    driver.advance(0.1);
    EXPECT_FALSE(floating.isSelected());
    EXPECT_TRUE(vale->isHideSuspend);
    // On again: the switch says shown, and so it is once the user centre closes.
    ASSERT_TRUE(driver.tap(floating));
    EXPECT_TRUE(floating.isSelected());
    EXPECT_FALSE(vale->isHideSuspend);
    // The button is hidden by hand so that its coming back can only be caused by closing the user
    // centre.
    sdk::BVMHelperBtn::hide();
    page.goBack();
    driver.advance(0.5);
    EXPECT_EQ(gameRoot->presentedViewController(), nullptr);
    EXPECT_FALSE(sdk::BVMHelperBtn::shared().isHidden());
}

// The rows are buttons as wide as the page: a drag that starts on one scrolls the page (its tap
// is not sent), and the page's end, the floating-button switch and the logout, comes above the
// tab bar.
TEST_F(MinePageTest, ADragStartingOnARowScrollsToTheLogout) {
    // A drag of 500 points is more than the page can scroll, so the offset stops at its maximum.
    sdk::QxSuUserVC& page = open();
    UIScrollView& scroller = *page.scrollView.lock();
    ASSERT_TRUE(driver.dragOn("实名认证", CGPoint{0, -500})) << driver.lastFailure();
    EXPECT_EQ(scroller.contentOffset().y, scroller.maximumContentOffset().y) << "at the page's end";
    EXPECT_EQ(driver.alerts().size(), 0u) << "no row took the drag";
    UIView* logout = driver.byText("退出登录");
    ASSERT_NE(logout, nullptr);
    // Converted to window coordinates so it can be compared with the tab bar's frame.
    CGRect onScreen = logout->convertRectToWindow(logout->bounds());
    EXPECT_LE(onScreen.maxY(), tabs->tabBar().frame().minY()) << "above the tab bar";
    // The switch is tapped and cancelled to show it can be reached from here; then the logout tap
    // reports the "logout" block.
    ASSERT_TRUE(driver.tap(*page.suspendStatusBtn.lock())) << driver.lastFailure();
    driver.advance(0.1);
    ASSERT_TRUE(driver.tapAlertButton("取消"));
    ASSERT_TRUE(driver.tap(*logout)) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"logout"});
}

// Each maker records its name and overwrites `given` with the arguments it receives, so every
// check reads the arguments of the last page made.
TEST_F(MinePageTest, PagesItOpens) {
    std::vector<std::string> made;
    sdk::PageArguments given;
    for (const char* name : {"QxUserMsgVC", "QxSuBillVC", "QxSuCouponVC"}) {
        sdk::UserCentrePages::setMaker(name, [&made, &given, name](const sdk::PageArguments& arguments) {
            made.push_back(name);
            given = arguments;
            return std::make_shared<UIViewController>();
        });
    }
    // Three unread messages let the refresh block show a drop to "2". The avatar address is what
    // the sub-account page must receive as `iconUrl`.
    sdk::QxSuUserVC& page = open(profile(with(with(someone(), "weidu", Value(3)), "avatar", Value(serverUrl() + "a.png"))));
    // The `ASSERT`s inside the lambda only return from the lambda, so a missing entry fails the
    // test but the caller goes on.
    auto tapEntry = [&](int tag) {
        UIView* entry = page.btnsView.lock()->viewWithTag(tag);
        ASSERT_NE(entry, nullptr) << tag;
        ASSERT_TRUE(driver.tap(*entry)) << driver.lastFailure();
        driver.advance(0.1);
    };
    tapEntry(10);
    EXPECT_EQ(driver.openedURLs().back(), "https://box.example/app");

    // Tag 11 opens the messages page through its maker. The `refreshBlock` it is given lowers the
    // mine page's badge by one, from 3 to 2.
    tapEntry(11);
    EXPECT_EQ(made, std::vector<std::string>{"QxUserMsgVC"});
    EXPECT_EQ(navigation().viewControllers().size(), 2u);
    ASSERT_TRUE(given.blocks.count("refreshBlock"));
    given.blocks["refreshBlock"]();
    EXPECT_EQ(text(page.msgNumL), "2");
    navigation().popViewControllerAnimated(false);
    driver.advance(0.2);

    // The chat page opens whatever its setting holds; only a web address is loaded in it.
    for (const char* address : {"https://chat.example/kefu", "", "javascript:alert(1)"}) {
        // Covers three addresses: a web address, an empty one and a script address. The page
        // stores each one unchanged, but only the one starting with 'h' is loaded. The empty
        // string's first character is '\0', so it expects "(none)".
        SCOPED_TRACE(std::string("chat address \"") + address + "\"");
        Settings::override("sdk.kefuChatUrl", address);
        tapEntry(12);
        ASSERT_EQ(navigation().viewControllers().size(), 2u) << "the chat page is pushed";
        auto& chat = static_cast<sdk::QxSuWebVC&>(*navigation().viewControllers().back());
        EXPECT_EQ(chat.name, "智能客服");
        EXPECT_EQ(chat.url, address);
        EXPECT_TRUE(chat.isShowSuperVc);
        const std::optional<NSURLRequest>& loaded = chat.webView.lock()->lastRequest();
        EXPECT_EQ(loaded ? loaded->url : "(none)", *address == 'h' ? address : "(none)");
        navigation().popViewControllerAnimated(false);
        driver.advance(0.2);
    }

    // The bookings page is a real page, so no "not built yet" line is logged for it.
    tapEntry(13);
    ASSERT_EQ(navigation().viewControllers().size(), 2u) << "the bookings page is pushed";
    EXPECT_EQ(log.count("the page QxSuOrderVC is not built yet"), 0u);
    navigation().popViewControllerAnimated(false);
    driver.advance(0.2);

    // These three calls all go through the bill maker, which `given` shows: the coin and star
    // pages pass "isPtb" or "isStars", and the bill page passes no values.
    page.goToPtbVc();
    EXPECT_TRUE(given.values.at("isPtb").asBool());
    page.goToStarsVc();
    EXPECT_TRUE(given.values.at("isStars").asBool());
    page.goToBillVc();
    EXPECT_TRUE(given.values.empty());
    navigation().popToRootViewControllerAnimated(false);

    // The sub-account page gets the avatar address from the profile. Its logout closes the whole
    // user centre and reports the same "logout" block.
    page.goToSubNameVC();
    driver.advance(0.2);
    auto& subNames = static_cast<sdk::QxSuSubNameVC&>(*navigation().viewControllers().back());
    EXPECT_EQ(subNames.iconUrl, serverUrl() + "a.png");
    subNames.doLogout();
    driver.advance(0.5);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"logout"}) << "the sub-account page's logout is the user centre's";
    EXPECT_EQ(gameRoot->presentedViewController(), nullptr);
}

// The list reply has one unread message whose read request is accepted. The test taps each entry
// and expects the real page to send its first request.
TEST_F(MinePageTest, ItsEntriesPushTheRealPagesAndReadingAMessageLowersTheBadge) {
    std::string article = serverUrl() + "news/7";
    setReplies({{"Mynews/listnews",
                 Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"nowpage", Value(1)}, {"allnum", Value(1)},
                            {"c", Value(Value::Array{Value(Dict{{"id", Value(7)}, {"status", Value("0")},
                                                                {"title", Value("新消息")}, {"url", Value(article)}})})}})},
                {"Mynews/news", Value(Dict{{"a", Value(1)}})}});
    sdk::QxSuUserVC& page = open(profile(with(someone(), "weidu", Value(3))));
    // The control laid over a label (the balances and the coupon card are buttons over their texts).
    auto over = [](const std::weak_ptr<UILabel>& weakLabel) -> UIView* {
        std::shared_ptr<UILabel> label = weakLabel.lock();
        UIView* card = label ? label->superview() : nullptr;
        UIView* found = nullptr;
        for (const std::shared_ptr<UIView>& v : card ? card->subviews() : std::vector<std::shared_ptr<UIView>>{}) {
            if (v != label && v->frame().contains(label->center()))
                found = v.get();
        }
        return found;
    };
    struct Entry {
        const char* what;
        UIView* control;
        const char* firstRequest;
    };
    // Two entries are reached by tag; the coupon card and the three balances are reached through
    // the button laid over each label.
    const Entry entries[] = {
        {"messages", page.btnsView.lock()->viewWithTag(11), "Mynews/listnews"},
        {"bookings", page.btnsView.lock()->viewWithTag(13), "Sdkhome/bookinglist"},
        {"coupons", over(page.couponMoneyL), "Sdkdetailxiao/couponlists"},
        {"platform coin bills", over(page.ptbL), "Userexpand/getptblog"},
        {"voucher bills", over(page.djqL), "Sdkhome/getdjqlog"},
        {"star coin bills", over(page.xinL), "Sdkhome/getstarcoinlog"},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.what);
        ASSERT_NE(entry.control, nullptr);
        ASSERT_TRUE(driver.tap(*entry.control)) << driver.lastFailure();
        driver.advance(0.5);
        ASSERT_EQ(navigation().viewControllers().size(), 2u) << "a page is pushed";
        EXPECT_EQ(requestsTo(entry.firstRequest).size(), 1u) << "the real page asks for its list";
        // For the messages page, tapping the row sends "Mynews/news". Once that is accepted the
        // badge goes from 3 to 2, and the article's web page is pushed as a third controller.
        if (std::string(entry.what) == "messages") {
            // Reading the unread message opens its page and, once the server accepts, lowers
            // the mine page's badge below.
            auto& messages = static_cast<sdk::QxRefreshViewController&>(*navigation().viewControllers().back());
            EXPECT_EQ(text(page.msgNumL), "3");
            ASSERT_TRUE(driver.tapRow(*messages.tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
            driver.advance(0.5);
            EXPECT_EQ(requestsTo("Mynews/news").size(), 1u);
            EXPECT_EQ(text(page.msgNumL), "2");
            ASSERT_EQ(navigation().viewControllers().size(), 3u);
            EXPECT_EQ(static_cast<sdk::QxSuWebVC&>(*navigation().viewControllers().back()).url, article);
        }
        // Returning to the root before each entry is what makes "a page is pushed" mean a count of
        // exactly 2.
        navigation().popToRootViewControllerAnimated(false);
        driver.advance(0.5);
    }
    EXPECT_EQ(log.count("not built yet"), 0u);
}

// With one unread message, reading it hides the badge instead of showing "0".
TEST_F(MinePageTest, AMessageBadgeOfOneGoesAtItsRead) {
    sdk::QxSuUserVC& page = open(profile(with(someone(), "weidu", Value(1))));
    EXPECT_EQ(text(page.msgNumL), "1");
    page.messageRead();
    EXPECT_TRUE(hidden(page.msgNumL));
}

// A verified player gets no verification overlay. Without a phone, the reset-password overlay is
// refused with a toast and no cover is made.
TEST_F(MinePageTest, OverlaysOnTheCover) {
    sdk::QxSuUserVC& page = open(profile(with(someone(), "id_card", Value(1))));
    page.goToRz();
    EXPECT_EQ(page.coverView, nullptr) << "verified: nothing";
    page.showForgetView();
    driver.advance(0.1);
    EXPECT_EQ(lastToast(), "请先绑定手机号");
    EXPECT_EQ(page.coverView, nullptr);

    // Once the player is unverified, the verification view sits on the cover and the cover on the
    // page. Its success block shows "认证成功" and marks the page verified, and its details open the
    // agreement page from the server's own address.
    reload(profile(someone()));
    page.goToRz();
    ASSERT_TRUE(page.rzView);
    EXPECT_EQ(page.rzView->superview(), page.coverView.get());
    EXPECT_EQ(page.coverView->superview(), page.view().get());
    EXPECT_TRUE(page.rzView->isShowCover);
    page.rzView->rzBlock();
    driver.advance(0.1);
    EXPECT_EQ(lastToast(), "认证成功");
    EXPECT_TRUE(page.isRz());
    page.rzView->goToDetail();
    ASSERT_TRUE(page.webView);
    EXPECT_EQ(page.webView->name(), "防沉迷系统详情");
    EXPECT_EQ(page.webView->url(), serverUrl() + "Agreement/Information2");
}

// Binding sends the phone, code and username to "Sdkhome/bdtel". On success the number is shown
// masked, keeping the first 3 and last 4 digits, and the form and its cover are removed together.
TEST_F(MinePageTest, BindThenTheSameRowUnbinds) {
    setReplies({{"Sdkhome/bdtel", Value(Dict{{"a", Value(1)}, {"b", Value("ok")}})}});
    sdk::QxSuUserVC& page = open();
    ASSERT_TRUE(driver.tap(*driver.byAccessibilityId("showBangView"))) << driver.lastFailure();
    ASSERT_TRUE(page.bangView);
    EXPECT_EQ(page.bangView->superview(), page.coverView.get());
    fill(page.bangView->numF, "13812345678");
    fill(page.bangView->codeF, "2468");
    tapIn(*page.bangView, "确认绑定");
    driver.advance(0.2);
    EXPECT_EQ(lastToast(), "绑定成功");
    EXPECT_EQ(text(page.mobileL), "138****5678");
    EXPECT_EQ(text(page.mobileTitleL), "更换手机号");
    EXPECT_EQ(page.bangView->superview(), nullptr);
    EXPECT_EQ(page.coverView->superview(), nullptr) << "the cover went with it";
    std::vector<Value> sent = requestsTo("Sdkhome/bdtel");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(textOf(field(sent[0], "tel")), "13812345678");
    EXPECT_EQ(textOf(field(sent[0], "newcode")), "2468");
    EXPECT_EQ(textOf(field(sent[0], "username")), "player01");

    // The same row, now that a phone is bound, opens the unbinding view on the cover, and the
    // binding form stays detached.
    ASSERT_TRUE(driver.tap(*driver.byAccessibilityId("showBangView"))) << driver.lastFailure();
    ASSERT_TRUE(page.jieView);
    EXPECT_EQ(page.jieView->superview(), page.coverView.get());
    EXPECT_EQ(page.bangView->superview(), nullptr);
}

}  // namespace
}  // namespace velmo::test
