// The reviews list, its replies and the strategy page, each in a navigation controller over its own
// loopback server, driven through the driver: the list's "px" and "pagecode", posting as typed,
// liking once, the ribbon and badge rules, the ribbon's text clear of its lines, a refused reload,
// the replies' "pid", header height and geometry, and the strategy list's placeholder. From the
// floating button: a review written, the bar again after a page opened from the reviews and left,
// and a reply written on each keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommentScreenFixture.h"
#include "GoldenImage.h"
#include "platform/uikit/UIEmojiKeyboard.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIRefreshControls.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/usercenter/QxSuTabBarVC.h"
#include "sdk/usercenter/comments/CommentPages.h"
#include "sdk/usercenter/comments/QxPingTwoVC.h"
#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/comments/QxStrategyVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using sdk::QxPingCell;
using sdk::QxPingModel;
using sdk::QxPingTwoVC;
using sdk::QxPingVC;

// A review as the server lists it.
Value review(int id, const std::string& content, Value::Dictionary more = {}) {
    // Defaults for every field the list reads: three likes, not yet liked by this player, level 0,
    // no gold coins and no replies.
    Value::Dictionary row{{"id", Value(double(id))},          {"full_name", Value("玩家" + std::to_string(id))},
                          {"content", Value(content)},        {"createtime", Value("2026-12-15 20:00")},
                          {"avatar", Value("")},              {"good", Value(3.0)},
                          {"isgood", Value(0.0)},             {"level", Value(0.0)},
                          {"goldcoin", Value(0.0)},           {"number_reply", Value(0.0)}};
    // `more` replaces defaults or adds fields. For example, {"level", 1} turns level 0 into 1, and
    // "paypic" adds a badge.
    for (auto& [key, value] : more)
        row[key] = value;
    return Value(row);
}

// A wrapped-lists reply with these rows and pages.
Value listReply(std::vector<Value> rows, int nowPage = 1, int totalPage = 1) {
    // "a" = 1 is the accepted reply and "b" its message. A refusal in these tests sets "a" to 0
    // with its message in "b". The rows and page counts sit under "c".
    return Value(Value::Dictionary{
        {"a", Value(1.0)},
        {"b", Value("ok")},
        {"c", Value(Value::Dictionary{{"lists", Value(rows)},
                                      {"now_page", Value(double(nowPage))},
                                      {"total_page", Value(double(totalPage))}})}});
}

class ReviewsTest : public CommentScreenFixture {
protected:
    // The page at the root of a navigation controller in the game's window, its first load done.
    template <typename T>
    std::shared_ptr<T> show(std::shared_ptr<T> page) {
        // The page is put in a navigation controller in the game's window. A one-second step lets
        // its first list request be answered.
        showInNavigation(page);
        // Kept so tapBack and the pushed-page checks can reach the top controller.
        navigation = page->navigationController();
        driver.advance(1);
        return page;
    }
    std::shared_ptr<QxPingVC> showReviews(std::vector<Value> rows, int nowPage = 1, int totalPage = 1) {
        // Served before the page exists, because its first load runs during show.
        setReplies({{"Sdkcomments/get", listReply(std::move(rows), nowPage, totalPage)}});
        return show(std::make_shared<QxPingVC>());
    }
    // The list's cell showing row `row` now.
    QxPingCell* cellAt(QxPingVC& page, int row) {
        // Only a cell on screen is returned, so the callers scroll the row into view first.
        return static_cast<QxPingCell*>(page.tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
    }
    std::string fieldText(const Value& entry, const char* key) { return field(entry, key).asString(); }

    // A player writes a review as the game runs: the floating button, the strategy tab, its
    // "评论" page, a tap on the comment bar, the keyboard up (posted as the host posts it: the
    // desktop shows none), typing, the emoji keyboard, two emoji keys, and send. The bar stands
    // above the tab bar and rides on each keyboard; the server receives the text exactly as shown.
    // The layout check looks at the page at rest: while the bar is edited it takes every tap (one
    // outside it ends the edit) and the keyboard covers the tab bar, both on purpose.
    void writeAReviewFromTheFloatingButton() {
        // Everything the route from the floating button asks for: the home call, an empty strategy
        // list, two reviews, and an accepted commit with its message.
        setReplies({{"sdkhomexiao/index", Value(Value::Dictionary{{"a", Value(1.0)}})},
                    {"Sdkdetail/gonglue", Value(Value::Dictionary{{"lists", Value(Value::Array{})}})},
                    {QxPingVC::kListPath, listReply({review(1, "画面精致"), review(2, "希望多开几个新服")})},
                    {QxPingVC::kCommitPath,
                     Value(Value::Dictionary{{"a", Value(1.0)}, {"b", Value("评论成功，审核后显示")}})}});
        std::shared_ptr<sdk::QxSuTabBarVC> tabs = openFromTheFloatingButton();
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(driver.tapOn("攻略", &tabs->tabBar())) << driver.lastFailure();
        driver.advance(1);
        // The strategy tab is the fourth of the tab bar's controllers.
        UIView& strategy = *tabs->viewControllers().at(3)->view();
        ASSERT_TRUE(driver.tapOn("评论", &strategy)) << driver.lastFailure();
        driver.advance(1);
        ASSERT_NE(driver.byText("画面精致"), nullptr) << "the reviews listed";
        // The text view is found by its placeholder label, and its superview is taken as the bar.
        auto* text = static_cast<UITextView*>(
            driver.find([](UIView& v) { return v.accessibilityLabel() == "请输入评论内容"; }));
        ASSERT_NE(text, nullptr) << "the comment bar";
        auto* bar = static_cast<sdk::QxInputView*>(text->superview());
        auto bottom = [](UIView& view) { return view.convertRectToWindow(view.bounds()).maxY(); };
        float height = screenSize().height;
        float tabBarTop = tabs->tabBar().convertRectToWindow(tabs->tabBar().bounds()).minY();
        EXPECT_FLOAT_EQ(bottom(*bar), tabBarTop) << "the bar stands on the tab bar";
        // An empty report means the layout check found nothing wrong on the page at rest.
        EXPECT_EQ(ScreenDriver::layoutReport("the reviews"), "");

        ASSERT_TRUE(driver.tap(*text)) << driver.lastFailure();
        ASSERT_TRUE(bar->isEditing());
        const float keyboard = 260;
        // The host posts the keyboard's frame; nothing here shows a keyboard by itself.
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, height - keyboard, 375, keyboard}, 0.25});
        driver.advance(0.5);
        // On the 667 screen the bar's bottom is at 407, on the 812 screen at 552.
        EXPECT_FLOAT_EQ(bottom(*bar), height - keyboard) << "on the keyboard, which covers the tab bar";
        ASSERT_TRUE(driver.type(*text, "好玩，推荐")) << driver.lastFailure();
        ASSERT_TRUE(driver.tap(bar->emojiBtn())) << driver.lastFailure();
        driver.advance(0.5);
        ASSERT_EQ(bar->keyboardType(), sdk::QxInputView::kEmojiKeyboard);
        EXPECT_FLOAT_EQ(bottom(*bar), height - UIEmojiKeyboard::fittingHeight()) << "on the emoji keyboard";
        // Keys 0 and 16 give the two faces expected below, by the built-in order.
        for (size_t key : {0u, 16u}) {
            UIButton* emoji = bar->stickerKeyboard().emojiKey(key);
            ASSERT_NE(emoji, nullptr);
            ASSERT_TRUE(driver.tap(*emoji)) << driver.lastFailure();
        }
        driver.advance(0.5);
        std::string shown = text->text();
        EXPECT_EQ(shown, "好玩，推荐😠😃");

        ASSERT_TRUE(driver.tap(bar->sendBtn())) << driver.lastFailure();
        driver.advance(1);
        // Exactly one commit was posted, so the send did not go twice.
        std::vector<Value> posted = requestsTo(QxPingVC::kCommitPath);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(fieldText(posted[0], "content"), shown) << "the text exactly as shown";
        EXPECT_EQ(lastToast(), "评论成功，审核后显示");
        EXPECT_EQ(text->text(), "");
        EXPECT_FALSE(bar->isEditing());
        // No keyboard-gone note is posted here: ending the edit alone puts the bar back on the tab
        // bar.
        EXPECT_FLOAT_EQ(bottom(*bar), tabBarTop) << "back on the tab bar";
        EXPECT_EQ(ScreenDriver::layoutReport("the reviews after a review was sent"), "");
    }

    // The user centre from the floating button on the strategy tab's "评论" page, its reviews in
    // (the first with a title badge); null with a failure when a step fails.
    QxPingVC* openTheReviewsTab() {
        // The badge's picture is never served; only its presence matters. It gives the first row's
        // title picture that the title-page way taps.
        Value badge(Value::Dictionary{{"pic", Value("http://127.0.0.1:9/badge.png")}});
        setReplies({{"sdkhomexiao/index", Value(Value::Dictionary{{"a", Value(1.0)}})},
                    {"Sdkdetail/gonglue", Value(Value::Dictionary{{"lists", Value(Value::Array{})}})},
                    {QxPingVC::kListPath, listReply({review(1, "画面精致", {{"paypic", badge}}), review(2, "希望多开几个新服")})},
                    {QxPingTwoVC::kListPath, listReply({review(100, "同意楼上")})},
                    {QxPingVC::kCommitPath,
                     Value(Value::Dictionary{{"a", Value(1.0)}, {"b", Value("评论成功，审核后显示")}})}});
        // Kept in the member so later steps can reach the tab bar.
        tabs = openFromTheFloatingButton();
        // Callers assert on the null result, so a failed step ends the test with the reason
        // already recorded.
        if (!tabs) {
            ADD_FAILURE() << "no user centre";
            return nullptr;
        }
        EXPECT_TRUE(driver.tapOn("攻略", &tabs->tabBar())) << driver.lastFailure();
        driver.advance(1);
        // The strategy tab is a navigation controller, and its top is the strategy page. The
        // member is set so tapBack and the opened-page checks use this navigation.
        navigation = tabs->viewControllers().at(3)->asNavigationController();
        UIViewController* strategy = navigation ? navigation->topViewController() : nullptr;
        if (!strategy || !driver.tapOn("评论", strategy->view().get())) {
            ADD_FAILURE() << "no \"评论\" page: " << driver.lastFailure();
            return nullptr;
        }
        driver.advance(1);
        // The strategy page's second child controller is taken as the reviews page.
        return static_cast<QxPingVC*>(strategy->childViewControllers().at(1).get());
    }
    // A tap on the bar, the keyboard up, typing, "发送": the server receives the text shown, as a
    // reply to review `pid` when one is given; then the keyboard goes.
    void writeThrough(sdk::QxInputView& bar, const std::string& words, const char* pid = nullptr) {
        // Counted first, because writeThrough runs several times in one test and each run must add
        // exactly one commit.
        size_t before = requestsTo(QxPingVC::kCommitPath).size();
        ASSERT_TRUE(driver.tap(bar.textView())) << driver.lastFailure();
        ASSERT_TRUE(bar.isEditing());
        float height = screenSize().height;
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, height - 260, 375, 260}, 0.25});
        driver.advance(0.5);
        EXPECT_FLOAT_EQ(bar.convertRectToWindow(bar.bounds()).maxY(), height - 260) << "on the keyboard";
        ASSERT_TRUE(driver.type(bar.textView(), words)) << driver.lastFailure();
        std::string shown = bar.textView().text();
        ASSERT_TRUE(driver.tap(bar.sendBtn())) << driver.lastFailure();
        // The keyboard-gone note follows the send, as the host would post it once editing ends.
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, height, 375, 260}, 0.25});
        driver.advance(1);
        std::vector<Value> posted = requestsTo(QxPingVC::kCommitPath);
        ASSERT_EQ(posted.size(), before + 1) << words;
        EXPECT_EQ(fieldText(posted.back(), "content"), shown);
        // The typed words reach the view unchanged, and the post carries exactly what the view
        // showed.
        EXPECT_EQ(shown, words);
        // Without `pid` the reply id is not checked at all.
        if (pid) {
            EXPECT_EQ(fieldText(posted.back(), "pid"), pid);
        }
    }
    // The back button of the page on top of the tab's navigation.
    bool tapBack() {
        // The back control is the top page's left navigation item view. False when there is none
        // or the driver cannot tap it.
        UIViewController* top = navigation ? navigation->topViewController() : nullptr;
        std::shared_ptr<UIView> back = top ? top->navigationItem().leftView : nullptr;
        if (!back || !driver.tap(*back))
            return false;
        driver.advance(1);
        return true;
    }

    // A review, the rules' banner or a title page opened from the reviews tab and left by its back
    // button: the bar stands again on the tab bar, takes the tap and sends what is typed.
    void writeAfterGoingBack() {
        QxPingVC* reviews = openTheReviewsTab();
        ASSERT_NE(reviews, nullptr);
        struct Way {
            const char* what;
            std::function<bool()> open;
        };
        const Way ways[] = {
            {"a review", [&] { return driver.tapRow(*reviews->tableView(), NSIndexPath{0, 0}); }},
            {"the rules' banner", [&] { return driver.tap(*reviews->picView()); }},
            {"a title page", [&] { return driver.tap(*cellAt(*reviews, 0)->payPic.lock()); }},
        };
        sdk::QxInputView& bar = *reviews->inputView();
        UIView& tabBar = tabs->tabBar();
        for (const Way& way : ways) {
            SCOPED_TRACE(way.what);
            // Each way pushes a page, which the opened/back pair of checks proves before the bar
            // is examined.
            ASSERT_TRUE(way.open()) << driver.lastFailure();
            driver.advance(1);
            ASSERT_NE(navigation->topViewController(), navigation->viewControllers().front().get()) << "opened";
            ASSERT_TRUE(tapBack()) << driver.lastFailure();
            ASSERT_EQ(navigation->topViewController(), navigation->viewControllers().front().get()) << "back";
            EXPECT_FLOAT_EQ(bar.convertRectToWindow(bar.bounds()).maxY(),
                            tabBar.convertRectToWindow(tabBar.bounds()).minY())
                << "on the tab bar";
            EXPECT_EQ(ScreenDriver::layoutReport(std::string("the reviews after ") + way.what), "");
            // The bar must still take the tap and post after coming back; each pass adds one
            // commit.
            writeThrough(bar, std::string("回来写：") + way.what);
        }
    }

    // The replies of a review, pushed from the tab: no band under the bar, which stands on the
    // 260-point keyboard and on the emoji keyboard, and "发送" sends the reply.
    void replyFromTheTab() {
        QxPingVC* reviews = openTheReviewsTab();
        ASSERT_NE(reviews, nullptr);
        // Row 0 is review 1, so every reply written here must carry pid "1".
        ASSERT_TRUE(driver.tapRow(*reviews->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
        driver.advance(1);
        ASSERT_NE(navigation->topViewController(), navigation->viewControllers().front().get());
        auto* replies = static_cast<QxPingTwoVC*>(navigation->topViewController());
        sdk::QxInputView& bar = *replies->inputView();
        auto bottom = [&bar] { return bar.convertRectToWindow(bar.bounds()).maxY(); };
        float height = screenSize().height;
        // On the 812 screen the bar stands 34 points above the bottom, on the 667 screen on the
        // bottom itself.
        float foot = height - (height > 700 ? 34 : 0);
        EXPECT_FLOAT_EQ(bottom(), foot) << "no band under the bar";
        EXPECT_EQ(ScreenDriver::layoutReport("the replies from the tab"), "");
        // The first reply is typed on the 260-point keyboard.
        writeThrough(bar, "同意", "1");
        // Only the keyboard-gone note brings the bar back to the foot.
        EXPECT_FLOAT_EQ(bottom(), foot) << "back at the foot once the keyboard went";

        ASSERT_TRUE(driver.tap(bar.emojiBtn())) << driver.lastFailure();
        driver.advance(0.5);
        ASSERT_EQ(bar.keyboardType(), sdk::QxInputView::kEmojiKeyboard);
        EXPECT_FLOAT_EQ(bottom(), height - UIEmojiKeyboard::fittingHeight()) << "on the emoji keyboard";
        ASSERT_TRUE(driver.tap(*bar.stickerKeyboard().emojiKey(0))) << driver.lastFailure();
        std::string shown = bar.textView().text();
        ASSERT_TRUE(driver.tap(bar.sendBtn())) << "\"发送\" above the emoji keyboard: " << driver.lastFailure();
        driver.advance(1);
        std::vector<Value> posted = requestsTo(QxPingVC::kCommitPath);
        // Two commits: the typed reply, then this one from the emoji keyboard.
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(fieldText(posted.back(), "content"), shown);
        EXPECT_EQ(shown, "😠");
        EXPECT_EQ(fieldText(posted.back(), "pid"), "1");
    }

    // A raw pointer set by show or openTheReviewsTab; the tests that use it run after one of
    // these.
    UINavigationController* navigation = nullptr;
    // Holds the user centre from openTheReviewsTab for the tests that need its tab bar.
    std::shared_ptr<sdk::QxSuTabBarVC> tabs;
};

TEST_F(ReviewsTest, TheListAsksByHeatFirstThenAsChosenAndLoadsThePageAfterTheLast) {
    std::vector<Value> rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back(review(i, "第" + std::to_string(i) + "条"));
    // Page 1 of 3, so a load-more is allowed.
    std::shared_ptr<QxPingVC> page = showReviews(rows, 1, 3);
    ASSERT_EQ(page->models().size(), 6u);
    // Choosing "按时间" in the menu reloads by time; the load-more asks for the next page with it.
    ASSERT_TRUE(driver.tap(page->menu()->titleArea())) << driver.lastFailure();
    ASSERT_TRUE(driver.tapText("按时间")) << driver.lastFailure();
    driver.advance(1);
    setReplies({{"Sdkcomments/get", listReply({review(7, "下一页")}, 2, 3)}});
    // The footer's load-more is triggered directly rather than by scrolling.
    page->tableViewDidTriggerFooterRefresh();
    driver.advance(1);
    struct Expected {
        const char* px;
        const char* pagecode;
    };
    // The first load asks by heat (px "1"). The reload after choosing time asks with px "0" from
    // page 1. The load-more keeps px "0" and asks for page 2.
    const Expected expected[] = {{"1", "1"}, {"0", "1"}, {"0", "2"}};
    std::vector<Value> asked = requestsTo(QxPingVC::kListPath);
    // Exactly three list requests: the first load, the reload and the load-more.
    ASSERT_EQ(asked.size(), std::size(expected));
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(fieldText(asked[i], "px"), expected[i].px) << i;
        EXPECT_EQ(fieldText(asked[i], "pagecode"), expected[i].pagecode) << i;
        EXPECT_EQ(fieldText(asked[i], "appid"), "101") << i;
        EXPECT_EQ(fieldText(asked[i], "gid"), "1001") << i;
        EXPECT_EQ(fieldText(asked[i], "username"), "player01") << i;
    }
    EXPECT_EQ(page->menu()->title(), "按时间");
    // The load-more appends: six rows plus one.
    EXPECT_EQ(page->models().size(), 7u);
}

TEST_F(ReviewsTest, AReviewIsPostedAsTypedAndNoReloadFollows) {
    std::shared_ptr<QxPingVC> page = showReviews({review(1, "好")});
    setReplies({{QxPingVC::kCommitPath, Value(Value::Dictionary{{"a", Value(1.0)}, {"b", Value("评论成功，审核后显示")}})}});
    ASSERT_TRUE(driver.tap(page->inputView()->textView())) << driver.lastFailure();
    // Markup and a trailing space are typed to prove the post is the text as shown.
    ASSERT_TRUE(driver.type(page->inputView()->textView(), "<b>好玩</b> ")) << driver.lastFailure();
    ASSERT_TRUE(driver.tap(page->inputView()->emojiBtn())) << driver.lastFailure();
    driver.advance(0.5);
    ASSERT_TRUE(driver.tap(*page->inputView()->stickerKeyboard().emojiKey(0))) << driver.lastFailure();
    // Keys 0 and 2, whose faces the next check expects after the typed text.
    ASSERT_TRUE(driver.tap(*page->inputView()->stickerKeyboard().emojiKey(2))) << driver.lastFailure();
    std::string shown = page->inputView()->textView().text();
    EXPECT_EQ(shown, "<b>好玩</b> 😠😲");
    ASSERT_TRUE(driver.tap(page->inputView()->stickerKeyboard().sendKey())) << driver.lastFailure();
    driver.advance(1);
    std::vector<Value> posted = requestsTo(QxPingVC::kCommitPath);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(fieldText(posted[0], "content"), shown);
    // No pid at all in the post, not even an empty one.
    EXPECT_TRUE(field(posted[0], "pid").isNull()) << "a review is no reply";
    EXPECT_EQ(driver.toasts().back(), "评论成功，审核后显示");
    // Only the first load asked for the list.
    EXPECT_EQ(requestsTo(QxPingVC::kListPath).size(), 1u) << "posting reloads nothing";
    EXPECT_EQ(page->inputView()->plainText(), "");
    // A reply that is no JSON takes the failure's toast.
    setReplies({{QxPingVC::kCommitPath, Value(Value::Dictionary{{"raw", Value("<html>")}})}});
    // Committed directly, bypassing the bar, to test how the failed reply is handled.
    page->doCommitWithText("再来");
    driver.advance(1);
    EXPECT_EQ(driver.toasts().back(), "服务器错误");
}

TEST_F(ReviewsTest, ALikeAddsOneOnceAndARefusalChangesNothing) {
    std::shared_ptr<QxPingVC> page = showReviews({review(11, "一"), review(12, "二")});
    // The two replies are served in turn: the first tap gets the refusal, the second the
    // acceptance.
    setReplies({{"Sdkcomments/good", Value::Array{Value(Value::Dictionary{{"a", Value(0.0)}, {"b", Value("no")}}),
                                                  Value(Value::Dictionary{{"a", Value(1.0)}, {"b", Value("ok")}})}}});
    QxPingCell* cell = cellAt(*page, 0);
    ASSERT_NE(cell, nullptr);
    // Refused: count, icon and button as they were, the button on again.
    ASSERT_TRUE(driver.tap(*cell->goodBtn.lock())) << driver.lastFailure();
    driver.advance(1);
    // A refusal leaves the count at the default 3.
    EXPECT_EQ(cell->numberL.lock()->text(), "3");
    EXPECT_TRUE(showsImage(cell->goodIcon.lock()->image(), "qx_tab_ping_good0.png"));
    EXPECT_TRUE(cell->goodBtn.lock()->isEnabled());
    // Two quick taps: one request, one more like.
    ASSERT_TRUE(driver.tap(*cell->goodBtn.lock())) << driver.lastFailure();
    // The button goes off as soon as the request starts.
    EXPECT_FALSE(cell->goodBtn.lock()->isEnabled()) << "off while the request runs";
    // The driver cannot tap a disabled button, so the quick second tap sends nothing.
    EXPECT_FALSE(driver.tap(*cell->goodBtn.lock()));
    driver.advance(1);
    std::vector<Value> likes = requestsTo("Sdkcomments/good");
    // Two requests in all: the refused one and the accepted one.
    ASSERT_EQ(likes.size(), 2u);
    EXPECT_EQ(fieldText(likes[1], "comments_id"), "11");
    // 3 + 1 after the accepted like.
    EXPECT_EQ(cell->numberL.lock()->text(), "4");
    EXPECT_TRUE(showsImage(cell->goodIcon.lock()->image(), "qx_tab_ping_good1.png"));
    EXPECT_FALSE(cell->goodBtn.lock()->isEnabled());
    // The model keeps the new count, so a reused cell shows it again.
    EXPECT_EQ(page->models()[0]->likes(), 4);
    // Reused for the row again, the cell keeps the button off.
    page->tableView()->reloadData();
    driver.advance(0.2);
    QxPingCell* again = cellAt(*page, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->goodBtn.lock()->isEnabled());
    EXPECT_EQ(again->numberL.lock()->text(), "4");
}

TEST_F(ReviewsTest, RibbonsAndBadgesFollowTheLevelAndTheBadgesShown) {
    struct Case {
        const char* what;
        Value::Dictionary fields;
        const char* ribbon;  // "" none
        const char* color;
        bool vip, title;
        // The title badge's left offset: 5 points alone, 60 after a VIP badge.
        float titleLeft;
    };
    Value pay(Value::Dictionary{{"pic", Value("http://127.0.0.1:9/badge.png")}});
    const Case table[] = {
        {"level 0", {{"level", Value(0.0)}}, "", "", false, false, 5},
        {"level 1", {{"level", Value(1.0)}, {"goldcoin", Value(10.0)}}, "qx_tab_ping_gold1.png", "#6137E7", false, false, 5},
        {"level 2", {{"level", Value(2.0)}, {"goldcoin", Value(20.0)}}, "qx_tab_ping_gold2.png", "#e6a04d", false, false, 5},
        {"level 7 shows the highest shipped", {{"level", Value(7.0)}}, "qx_tab_ping_gold3.png", "#e6a04d", false, false, 5},
        {"a level that is no number", {{"level", Value("../../x")}}, "", "", false, false, 5},
        {"a title badge alone", {{"paypic", pay}}, "", "", false, true, 5},
        {"a title badge after a VIP badge", {{"paypic", pay}, {"vippic", Value("http://127.0.0.1:9/v.png")}}, "", "", true, true, 60},
        {"a paypic that is no object", {{"paypic", Value("x")}}, "", "", false, false, 5},
        {"good and isgood that are no numbers", {{"good", Value("many")}, {"isgood", Value(Value::Array{})}}, "", "", false, false, 5},
    };
    std::vector<Value> rows;
    for (size_t i = 0; i < std::size(table); ++i)
        rows.push_back(review(int(i + 1), table[i].what, table[i].fields));
    // A row that is no object, which the list must skip.
    rows.push_back(Value("not a row"));
    std::shared_ptr<QxPingVC> page = showReviews(rows);
    ASSERT_EQ(page->models().size(), std::size(table)) << "rows that are not objects are skipped";
    for (size_t i = 0; i < std::size(table); ++i) {
        const Case& c = table[i];
        // Scrolled into view so cellAt finds a cell.
        page->tableView()->scrollToRowAtIndexPath(NSIndexPath{0, int(i)}, false);
        driver.advance(0.1);
        QxPingCell* cell = cellAt(*page, int(i));
        ASSERT_NE(cell, nullptr) << c.what;
        // An empty ribbon name in the table means no ribbon shown.
        bool ribbon = *c.ribbon != 0;
        EXPECT_EQ(!cell->goldView.lock()->isHidden(), ribbon) << c.what;
        if (ribbon) {
            EXPECT_TRUE(showsImage(cell->goldPicView.lock()->image(), c.ribbon)) << c.what;
            EXPECT_EQ(cell->goldL.lock()->textColor(), sdk::colorWithHexString(c.color)) << c.what;
        }
        EXPECT_EQ(!cell->vipPic.lock()->isHidden(), c.vip) << c.what;
        EXPECT_EQ(!cell->payPic.lock()->isHidden(), c.title) << c.what;
        if (c.title) {
            EXPECT_FLOAT_EQ(cell->payPicLeft, c.titleLeft) << c.what;
        }
    }
    page->tableView()->scrollToRowAtIndexPath(NSIndexPath{0, 1}, false);
    driver.advance(0.1);
    // Level 1 with 10 gold coins.
    EXPECT_EQ(cellAt(*page, 1)->goldL.lock()->text(), "奖励10金币");
    page->tableView()->scrollToRowAtIndexPath(NSIndexPath{0, 8}, false);
    driver.advance(0.1);
    // The row with a non-numeric "good" shows a count of 0.
    EXPECT_EQ(cellAt(*page, 8)->numberL.lock()->text(), "0");
}

// The reward ribbon's text as the screen shows it lies clear between the two lines of the
// ribbon's picture: every pixel the text adds to the screen, carried into the picture's own
// coordinates (both are turned), falls in the band the picture's lines bound, away from both.
void expectTextBetweenTheLines(UIImageView& picture, UILabel& label, const std::function<Picture()>& screen) {
    // The screen is taken with and without the label's text, so the pixels that differ are the
    // text's own. The text is put back afterwards.
    Picture with = screen();
    std::string text = label.text();
    label.setText("");
    Picture without = screen();
    label.setText(text);
    // The two screenshots must match in size for the pixel-by-pixel comparison.
    ASSERT_TRUE(picture.image() && with.width == without.width && with.height == without.height);
    // Far means any of the red, green and blue channels differs by more than `by`.
    auto far = [](const uint8_t* a, const uint8_t* b, int by) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > by)
                return true;
        return false;
    };
    // The lines: the rows of the picture's middle column far from the fill at its middle.
    const UIImage& image = *picture.image();
    // Reads the RGBA pixel, four bytes each, in the middle column of image row y.
    auto imagePixel = [&image](int y) { return &image.rgba()[(size_t(y) * image.width() + image.width() / 2) * 4]; };
    // `upper` ends as the lowest far row above the middle, `lower` as the first far row from the
    // middle down. For a 40-row image with lines on rows 5–7 and 32–34, upper = 7 and lower = 32.
    int middle = image.height() / 2, upper = -1, lower = image.height();
    for (int y = 0; y < image.height(); ++y) {
        if (!far(imagePixel(y), imagePixel(middle), 64))
            continue;
        if (y < middle)
            upper = y;
        else
            lower = std::min(lower, y);
    }
    ASSERT_TRUE(upper >= 0 && lower < image.height()) << "the picture has its two lines";
    // Converts image rows to the picture view's points. The band between the lines runs from just
    // under the upper line to the top of the lower one.
    float pointsPerRow = picture.bounds().size.height / float(image.height());
    float top = float(upper + 1) * pointsPerRow, bottom = float(lower) * pointsPerRow;
    // The text's pixels (at a pixel a point), in the picture's coordinates.
    float highest = 1e9f, lowest = -1e9f;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            size_t at = (size_t(y) * with.width + x) * 4;
            // A higher threshold than the lines' 64, so only the text's clear changes count.
            if (!far(&with.rgba[at], &without.rgba[at], 96))
                continue;
            // Each pixel's centre, taken as a window point at a pixel a point, is carried into the
            // picture's coordinates, which accounts for the turn.
            CGPoint inPicture = picture.convertFromWindow(CGPoint{float(x) + 0.5f, float(y) + 0.5f});
            highest = std::min(highest, inPicture.y);
            lowest = std::max(lowest, inPicture.y);
        }
    // If no pixel changed, highest stays above lowest and the check fails.
    ASSERT_LT(highest, lowest) << "the text shows";
    // Turned, a line's edge and a glyph's are each smoothed over most of a pixel: at a pixel a
    // point, text less than two points from a line meets it.
    constexpr float kClear = 2;
    EXPECT_GE(highest - top, kClear) << "the text's top runs into the upper line";
    EXPECT_GE(bottom - lowest, kClear) << "the text's foot runs into the lower line";
}

// On the list's rows of each level and on the replies' header.
TEST_F(ReviewsTest, TheRibbonsTextStandsBetweenItsLines) {
    std::shared_ptr<QxPingVC> page = showReviews({
        review(1, "一级", {{"level", Value(1.0)}, {"goldcoin", Value(50.0)}}),
        review(2, "二级", {{"level", Value(2.0)}, {"goldcoin", Value(50.0)}}),
        review(3, "三级", {{"level", Value(3.0)}, {"goldcoin", Value(100.0)}}),
    });
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE("level " + std::to_string(row + 1));
        QxPingCell* cell = cellAt(*page, row);
        ASSERT_NE(cell, nullptr);
        // Levels 1 and 2 get 50 coins and level 3 gets 100, so the ribbon is checked with a
        // two-digit and a three-digit number.
        ASSERT_EQ(cell->goldL.lock()->text(), row == 2 ? "奖励100金币" : "奖励50金币");
        expectTextBetweenTheLines(*cell->goldPicView.lock(), *cell->goldL.lock(), screen);
    }
    // The replies page gets an empty list; only its header is looked at.
    setReplies({{QxPingTwoVC::kListPath, listReply({})}});
    ASSERT_TRUE(driver.tapRow(*page->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
    driver.advance(1);
    auto* replies = static_cast<QxPingTwoVC*>(navigation->topViewController());
    ASSERT_NE(static_cast<UIViewController*>(replies), static_cast<UIViewController*>(page.get()));
    SCOPED_TRACE("the replies' header");
    const std::shared_ptr<sdk::QxPingTwoHead>& head = replies->headView();
    ASSERT_TRUE(head);
    expectTextBetweenTheLines(*head->goldPic.lock(), *head->goldL.lock(), screen);
}

TEST_F(ReviewsTest, ARefusedReloadStopsTheHeaderAndKeepsTheRows) {
    std::shared_ptr<QxPingVC> page = showReviews({review(1, "留着")}, 1, 1);
    // A refusal: "a" is 0 and "b" carries the message that the toast shows.
    setReplies({{"Sdkcomments/get", Value(Value::Dictionary{{"a", Value(0.0)}, {"b", Value("维护中")}})}});
    ASSERT_NE(page->tableView()->refreshHeader(), nullptr);
    // The header's refresh starts the reload.
    page->tableView()->refreshHeader()->beginRefreshing();
    driver.advance(1);
    // Two list requests: the first load and the refused reload.
    EXPECT_EQ(requestsTo(QxPingVC::kListPath).size(), 2u);
    EXPECT_FALSE(page->isHeaderRefreshing()) << "the header stops turning";
    EXPECT_EQ(page->models().size(), 1u);
    // The page counter stays on the first page after the refusal.
    EXPECT_EQ(page->page, 1);
    EXPECT_EQ(driver.toasts().back(), "维护中");
}

TEST_F(ReviewsTest, RepliesAskForTheReviewAndAReplyCarriesItsId) {
    std::shared_ptr<QxPingVC> list = showReviews({review(42, "原评论")});
    setReplies({{QxPingTwoVC::kListPath, listReply({review(100, "回复一")})}});
    ASSERT_TRUE(driver.tapRow(*list->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
    driver.advance(1);
    auto* replies = static_cast<QxPingTwoVC*>(navigation->topViewController());
    ASSERT_NE(static_cast<UIViewController*>(replies), static_cast<UIViewController*>(list.get()));
    // The replies page holds the list's own model object, not a copy from a new request.
    EXPECT_EQ(replies->headModel, list->models()[0]) << "the list's own review object";
    std::vector<Value> asked = requestsTo(QxPingTwoVC::kListPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fieldText(asked[0], "comments_id"), "42");
    EXPECT_EQ(fieldText(asked[0], "pagecode"), "1");
    EXPECT_EQ(replies->models().size(), 1u);
    replies->doCommitWithText("同意");
    driver.advance(1);
    std::vector<Value> posted = requestsTo(QxPingVC::kCommitPath);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(fieldText(posted[0], "pid"), "42");
    EXPECT_EQ(fieldText(posted[0], "content"), "同意");
    // Posting the reply asks for no new replies list.
    EXPECT_EQ(requestsTo(QxPingTwoVC::kListPath).size(), 1u);
}

TEST_F(ReviewsTest, TheHeaderIsTheTextsHeightAndMore147AndAHundredKilobytesAreMeasuredOnce) {
    // A 100 KiB text makes a repeated measurement costly; the measure counter tracks how often it
    // happens.
    auto model = QxPingModel::fromReply(review(5, std::string(100 * 1024, 'a')));
    ASSERT_TRUE(model);
    float width = UIScreen::mainBounds().size.width - 32;
    // The header height is the text's height at 13 points, at the screen's width minus 32, plus
    // 147.5.
    double expected = double(sdk::getHeightWithText(model->content, width, 13)) + 147.5;
    EXPECT_DOUBLE_EQ(model->headH(), expected);
    EXPECT_DOUBLE_EQ(model->headH(), expected);
    // Two reads, one measurement: the height is kept after the first read.
    EXPECT_EQ(model->headHMeasures(), 1);
    auto replies = std::make_shared<QxPingTwoVC>();
    replies->headModel = model;
    show(replies);
    // The header view uses the kept height, and no second measurement follows.
    EXPECT_FLOAT_EQ(replies->headView()->frame().size.height, float(expected));
    EXPECT_EQ(model->headHMeasures(), 1);
}

class TallReviewsTest : public ReviewsTest {
protected:
    CGSize screenSize() const override { return CGSize{375, 812}; }
};

TEST_F(ReviewsTest, AReviewIsWrittenFromTheStrategyTabThroughTheCommentBar) { writeAReviewFromTheFloatingButton(); }

TEST_F(TallReviewsTest, AReviewIsWrittenFromTheStrategyTabThroughTheCommentBar) { writeAReviewFromTheFloatingButton(); }

TEST_F(ReviewsTest, AfterGoingBackTheBarStandsOnTheTabBarAndSends) { writeAfterGoingBack(); }

TEST_F(TallReviewsTest, AfterGoingBackTheBarStandsOnTheTabBarAndSends) { writeAfterGoingBack(); }

TEST_F(ReviewsTest, OnARepliesPagePushedFromTheTabTheBarStandsOnEachKeyboard) { replyFromTheTab(); }

TEST_F(TallReviewsTest, OnARepliesPagePushedFromTheTabTheBarStandsOnEachKeyboard) { replyFromTheTab(); }

// The table starts right under the navigation bar (88 points from the screen's top there), at
// the view's own top: no empty band under the bar.
TEST_F(TallReviewsTest, WithAHomeIndicatorTheTableStartsUnderTheBarAndTheBarStands34AboveTheBottom) {
    auto replies = std::make_shared<QxPingTwoVC>();
    replies->headModel = QxPingModel::fromReply(review(7, "短"));
    show(replies);
    CGSize size = replies->view()->bounds().size;
    // The table's top is the view's own top, right under the navigation bar.
    EXPECT_FLOAT_EQ(replies->tableView()->frame().origin.y, 0);
    EXPECT_FLOAT_EQ(replies->inputView()->frame().origin.y + replies->inputView()->frame().size.height,
                    size.height - 34);
}

TEST_F(ReviewsTest, AnEmptyStrategyListShowsItsPlaceholderAndNoAllLoadedLine) {
    setReplies({{"Sdkdetail/gonglue", Value(Value::Dictionary{{"lists", Value(Value::Array{})},
                                                               {"now_page", Value(1.0)},
                                                               {"total_page", Value(1.0)}})}});
    auto page = show(std::make_shared<sdk::QxStrategyVC>());
    EXPECT_NE(driver.byText(sdk::QxStrategyVC::kEmptyText), nullptr);
    // The placeholder view is added straight to the page's view.
    EXPECT_EQ(page->tempView()->superview(), page->view().get());
    UIView* allLoaded = driver.byText("已全部加载完毕");
    ASSERT_NE(allLoaded, nullptr) << "the footer is installed";
    bool hidden = false;
    // The line counts as hidden when it or any view above it is hidden.
    for (UIView* up = allLoaded; up; up = up->superview())
        hidden = hidden || up->isHidden();
    EXPECT_TRUE(hidden) << "no \"all loaded\" line over the empty picture";
    std::vector<Value> asked = requestsTo(sdk::QxStrategyVC::kListPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fieldText(asked[0], "type"), "ios");
    EXPECT_EQ(fieldText(asked[0], "pagecode"), "1");
}

TEST_F(ReviewsTest, AnArticleOpensInTheUserCentresWebPageForWebAddressesOnly) {
    std::vector<std::string> opened;
    sdk::UserCentrePages::setMaker("QxSuWebVC", [&opened](const sdk::PageArguments& arguments) {
        // These articles carry no "name", which is why each recorded entry ends in a space.
        opened.push_back(arguments.values.at("url").asString() + " " + arguments.values.at("name").asString());
        return std::make_shared<UIViewController>();
    });
    // Of the four addresses, only the https and http ones may open the web page.
    const char* urls[] = {"https://127.0.0.1:1/gonglue/1", "javascript:alert(1)", "file:///etc/passwd", "http://127.0.0.1:1/2"};
    std::vector<Value> articles;
    for (const char* url : urls)
        articles.push_back(Value(Value::Dictionary{{"post_title", Value(url)}, {"openurl", Value(url)}}));
    setReplies({{"Sdkdetail/gonglue", Value(Value::Dictionary{{"lists", Value(articles)}})}});
    auto page = show(std::make_shared<sdk::QxStrategyVC>());
    for (int row = 0; row < 4; ++row) {
        page->tableView()->scrollToRowAtIndexPath(NSIndexPath{0, row}, false);
        driver.advance(0.1);
        ASSERT_TRUE(driver.tapRow(*page->tableView(), NSIndexPath{0, row})) << driver.lastFailure();
        driver.advance(1);
        // Pops only when a page was pushed, so every row is tapped from the list.
        if (navigation->topViewController() != page.get())
            navigation->popViewControllerAnimated(false);
        driver.advance(0.5);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://127.0.0.1:1/gonglue/1 ", "http://127.0.0.1:1/2 "}));
    // Each of the two refused addresses is logged once.
    EXPECT_EQ(log.count("is no web address"), 2u);
    // Puts the page makers back for later tests.
    sdk::UserCentrePages::reset();
}

// A bundle without a row's layout file: the page lists its rows as empty rows and says so in one
// line, however many rows and reloads.
TEST_F(ReviewsTest, AMissingCellLayoutGivesEmptyRowsAndOneLine) {
    struct Case {
        const char* layout;
        const char* path;
        Value reply;
        std::function<std::shared_ptr<sdk::QxRefreshViewController>()> make;
    };
    std::vector<Value> articles;
    for (int i = 0; i < 3; ++i)
        articles.push_back(Value(Value::Dictionary{{"post_title", Value("攻略")}, {"openurl", Value("https://127.0.0.1:1/a")}}));
    const Case cases[] = {
        {"QxStrategyCell", "Sdkdetail/gonglue",
         Value(Value::Dictionary{{"lists", Value(articles)}, {"now_page", Value(1.0)}, {"total_page", Value(1.0)}}),
         [] { return std::make_shared<sdk::QxStrategyVC>(); }},
        {"QxPingCell", QxPingVC::kListPath, listReply({review(1, "一"), review(2, "二"), review(3, "三")}),
         [] { return std::make_shared<QxPingVC>(); }},
        {"QxPingTwoCell", QxPingTwoVC::kListPath, listReply({review(4, "一"), review(5, "二"), review(6, "三")}),
         [] {
             auto replies = std::make_shared<QxPingTwoVC>();
             replies->headModel = QxPingModel::fromReply(review(9, "原评论"));
             return replies;
         }},
    };
    for (const Case& c : cases) {
        // The row layout file in the SDK bundle that the case takes away.
        std::string file = bundlePath() + "/VaVAV.bundle/" + c.layout + ".layout.json";
        // Its contents are kept so the file can be written back after the case.
        std::string kept = fileContents(file);
        ASSERT_FALSE(kept.empty()) << c.layout;
        ASSERT_EQ(std::remove(file.c_str()), 0);
        // Counts earlier lines naming this layout, so only this case's lines are counted.
        size_t before = log.count(c.layout);
        setReplies({{c.path, c.reply}});
        std::shared_ptr<sdk::QxRefreshViewController> page = show(c.make());
        UITableView& table = *page->tableView();
        // The rows are still listed, three of them, only empty.
        EXPECT_EQ(table.numberOfRowsInSection(0), 3) << c.layout;
        for (UITableViewCell* cell : table.visibleCells())
            EXPECT_TRUE(cell->contentView().subviews().empty()) << c.layout << ": an empty row";
        table.reloadData();
        driver.advance(0.5);
        // Three rows and a reload still add exactly one log line.
        EXPECT_EQ(log.count(c.layout), before + 1) << c.layout << ": one line, however many rows and reloads";
        // Written back before the next case, which needs its own layout file present.
        std::ofstream(file) << kept;
        // Clears the host's root, so the next case's page starts in a fresh navigation controller.
        host->setRootViewController(nullptr);
    }
}

TEST_F(ReviewsTest, TheThreePagesLookAsDrawn) {
    // Badge pictures come from URLs (none is served here): the badges' places are the table's.
    std::shared_ptr<QxPingVC> list = showReviews({
        review(1, "画面精致，剧情也不错，推荐大家来玩！", {{"level", Value(1.0)}, {"goldcoin", Value(10.0)}}),
        review(2, "每天签到领奖励 😄", {{"level", Value(2.0)}, {"goldcoin", Value(50.0)}, {"isgood", Value(1.0)}, {"good", Value(12.0)}}),
        review(3, "一般般", {{"level", Value(3.0)}, {"goldcoin", Value(100.0)}}),
    });
    EXPECT_TRUE(matchesGolden(screen(), "sdk_comments_reviews.png", 2));

    setReplies({{QxPingTwoVC::kListPath, listReply({review(100, "同意楼上"), review(101, "👍👍")})}});
    ASSERT_TRUE(driver.tapRow(*list->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
    driver.advance(1);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_comments_replies.png", 2));

    std::vector<Value> articles;
    for (int i = 1; i <= 2; ++i)
        articles.push_back(Value(Value::Dictionary{{"post_title", Value("新手攻略第" + std::to_string(i) + "篇")},
                                                   {"post_date", Value("2026-12-0" + std::to_string(i))},
                                                   {"pic1", Value("")},
                                                   {"openurl", Value("https://example.invalid/a")}}));
    // Articles with empty pictures, so the drawing shows no picture to load.
    setReplies({{"Sdkdetail/gonglue", Value(Value::Dictionary{{"lists", Value(articles)},
                                                               {"now_page", Value(1.0)},
                                                               {"total_page", Value(1.0)}})}});
    // Shown in a new navigation controller, replacing the replies page.
    show(std::make_shared<sdk::QxStrategyVC>());
    EXPECT_TRUE(matchesGolden(screen(), "sdk_comments_strategy.png", 2));
}

}  // namespace
}  // namespace velmo::test
