// Every screen of the user centre as a player reaches it from the floating button, by taps and
// drags, on a 375 × 667 screen and on a 375 × 812 one (with a home indicator), each looked at by
// the screens' layout check (ScreenDriver::checkLayout): nothing sticks out of what holds it or
// out of the screen, every control and row takes a tap at its centre, no label cuts its glyphs.
// The replies are the walk's (tests/data/sdk/walk/replies.json) and, for the pages the walk does
// not reach, tests/data/sdk/screens-replies.json.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/usercenter/QxSuPagesVC.h"

namespace velmo::test {
namespace {

using namespace platform;

class ScreenLayoutTest : public UserCentreFixture, public ::testing::WithParamInterface<int> {
protected:
    // The screen's size, which the fixture sets before it makes its windows.
    float screenHeight() const override { return float(GetParam()); }

    void SetUp() override {
        UserCentreFixture::SetUp();
        paintIcons();
        sdk::ShareVale::sharedInstance()->xiaohao_nickName = std::string("冲榜小号");
        for (const char* file : {"/tests/data/sdk/walk/replies.json", "/tests/data/sdk/screens-replies.json"}) {
            Value replies;
            ASSERT_TRUE(Value::fromJson(fileContents(std::string(getenv("VELMO_SOURCE_DIR")) + file), replies)) << file;
            setReplies(*replies.dictionary());
        }
    }
    // The layout check on the screen as it stands.
    void look(const std::string& screen) {
        EXPECT_EQ(ScreenDriver::layoutReport(screen), "") << screen << " at 375 x " << GetParam();
    }
    // Taps the words (inside `within` when given) and lets the screen settle.
    void tapOn(const std::string& text, UIView* within = nullptr) {
        ASSERT_TRUE(driver.tapOn(text, within)) << text << ": " << driver.lastFailure();
        driver.advance(1);
    }
    // The front navigation's back arrow.
    void back() {
        std::vector<UIView*> arrows = driver.findAll([](UIView& v) {
            if (v.accessibilityIdentifier() != "Qx_nav_back")
                return false;
            for (UIView* up = &v; up; up = up->superview())
                if (up->isHidden())
                    return false;
            return true;
        });
        ASSERT_FALSE(arrows.empty()) << "no back arrow in sight";
        ASSERT_TRUE(driver.tap(*arrows.front())) << driver.lastFailure();
        driver.advance(1);
    }
    // The front comment bar edits under the system keyboard (a frame the host posts, 216 points
    // high), then under the emoji keyboard (its emoji button), each looked at; a tap above the
    // bar ends the editing. The keyboard covers the tab bar and the bar's white strip reaches
    // the screen's foot, as they should.
    void withEachKeyboard(const std::string& screen) {
        std::vector<UIView*> fields = driver.findAll([](UIView& v) {
            return v.accessibilityLabel() == "请输入评论内容" && v.window() && !v.window()->isHidden();
        });
        ASSERT_FALSE(fields.empty()) << "no comment bar on " << screen;
        UIView& field = *fields.front();
        ASSERT_TRUE(driver.tap(field)) << driver.lastFailure();
        float height = UIScreen::mainBounds().size.height;
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, height - 216, 375, 216}, 0.25});
        driver.advance(1);
        look(screen + " with the system keyboard up");
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, height, 375, 216}, 0.25});
        driver.advance(1);
        UIView* emoji = driver.find([&](UIView& v) { return v.accessibilityIdentifier() == "emojiBtn" &&
                                                            v.isDescendantOfView(field.superview()); });
        ASSERT_NE(emoji, nullptr) << "no emoji button on " << screen;
        ASSERT_TRUE(driver.tap(*emoji)) << driver.lastFailure();
        driver.advance(1);
        look(screen + " with the emoji keyboard up");
        ASSERT_TRUE(field.resignFirstResponder());
        driver.advance(1);
    }
    UIView& tabBar() { return tabs->tabBar(); }
    UIView& pageOfTab(size_t index) { return *tabs->viewControllers().at(index)->view(); }

    std::shared_ptr<sdk::QxSuTabBarVC> tabs;
};

TEST_P(ScreenLayoutTest, TheMinePageAndWhatItOpens) {
    tabs = openFromTheFloatingButton();
    ASSERT_TRUE(tabs);
    look("the mine page");
    ASSERT_TRUE(driver.dragOn("实名认证", CGPoint{0, -400})) << driver.lastFailure();
    look("the mine page at its end");
    ASSERT_TRUE(driver.dragOn("修改密码", CGPoint{0, 400})) << driver.lastFailure();

    tapOn("实名认证");
    look("the real-name form over the mine page");
    tapOn("防沉迷系统详情");
    look("the real-name rules over the form");
    back();
    tapOn("暂不认证");
    tapOn("更换手机号");
    look("the unbinding form");
    tapOn("×");
    tapOn("修改密码");
    look("the password form");
    tapOn("×");

    tapOn("小号管理");
    look("the sub-accounts");
    tapOn("大号仓库");
    look("the rename dialog");
    ASSERT_TRUE(driver.tapAlertButton("取消")) << driver.lastFailure();
    driver.advance(1);
    back();

    tapOn("优惠券");
    look("the coupon centre");
    tapOn("选择小号领取");
    look("the sub-account picker");
    tapOn("关闭");
    tapOn("我的抵扣券");
    look("my coupons");
    back();
    back();

    for (const char* bills : {"平台币", "代金券", "星币"}) {
        tapOn(bills);
        look(std::string(bills) + " bills");
        back();
    }
    tapOn("消息");
    look("the messages");
    tapOn("系统维护公告");
    look("a message's page");
    back();
    back();
    tapOn("游戏预约");
    look("the bookings");
    back();
    look("the mine page again");
}

TEST_P(ScreenLayoutTest, TheTabsAndTheirPages) {
    tabs = openFromTheFloatingButton();
    ASSERT_TRUE(tabs);
    tapOn("福利", &tabBar());
    look("the welfare page");
    for (const char* page : {"活动", "礼包", "开服"}) {
        tapOn(page, &pageOfTab(1));
        look(std::string("the welfare tab's ") + page);
    }
    tapOn("任务", &tabBar());
    look("the task page");
    tapOn("攻略", &tabBar());
    look("the strategy list");
    tapOn("新手开荒指南");
    look("an article");
    back();
    tapOn("评论", &pageOfTab(3));
    look("the reviews");
    withEachKeyboard("the reviews");
    tapOn("画面很精致，剧情也不错。");
    look("a review's replies");
    withEachKeyboard("a review's replies");
    back();
    tapOn("客服", &tabBar());
    look("the service page");
}

// What a player must reach stands above the tab bar (the gifts' cards, the reviews' comment bar,
// the last of the mine page's rows), and the painted pictures stand at their size: the tab icons
// 25 points over their titles, my coupons' stub 100 points wide with its texts on white.
TEST_P(ScreenLayoutTest, WhatStandsAboveTheTabBarAndPicturesAtTheirSize) {
    tabs = openFromTheFloatingButton();
    ASSERT_TRUE(tabs);
    float barTop = tabBar().convertRectToWindow(tabBar().bounds()).minY();
    auto bottomOf = [](UIView& view) { return view.convertRectToWindow(view.bounds()).maxY(); };
    for (const std::shared_ptr<UIView>& item : tabBar().subviews()) {
        // The items are the bar's controls (its top line is a picture).
        if (!item->keepsTapsFromRecognizers())
            continue;
        auto* button = static_cast<UIButton*>(item.get());
        EXPECT_EQ(button->imageView().frame().size, (CGSize{25, 25})) << button->currentTitle();
        EXPECT_LE(button->imageView().frame().maxY(), button->titleLabel().frame().minY()) << button->currentTitle();
    }

    tapOn("福利", &tabBar());
    tapOn("礼包", &pageOfTab(1));
    std::vector<UIView*> gifts = driver.findAll([](UIView& v) { return v.layoutClassName() == "QxGiftCell"; });
    ASSERT_FALSE(gifts.empty());
    for (UIView* gift : gifts)
        EXPECT_LE(bottomOf(*gift), barTop) << "a gift's card";
    UIView* giftList = gifts.front()->superview();
    EXPECT_LE(bottomOf(*giftList), barTop + 0.5f) << "the list ends at the tab bar";

    tapOn("攻略", &tabBar());
    tapOn("评论", &pageOfTab(3));
    UIView* bar = driver.find([](UIView& v) { return v.accessibilityLabel() == "请输入评论内容"; });
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bottomOf(*bar->superview()), barTop) << "the comment bar";
    ASSERT_TRUE(driver.type(*static_cast<UITextInputView*>(bar), "好玩")) << driver.lastFailure();

    tapOn("我的", &tabBar());
    tapOn("优惠券");
    tapOn("我的抵扣券");
    UIView* stub = driver.find([](UIView& v) { return v.outletName() == "bgPic" && v.superview() &&
                                                        v.superview()->superview() &&
                                                        v.superview()->superview()->layoutClassName() == "QxSuMyCouponCell"; });
    ASSERT_NE(stub, nullptr);
    CGSize picture = static_cast<UIImageView&>(*stub).image()->size();
    EXPECT_EQ(picture, (CGSize{250, 90}));
    CGRect card = stub->convertRectToWindow(stub->bounds());
    EXPECT_EQ(driver.pixelAt(CGPoint{card.minX() + 50, card.minY() + 10}), (std::vector<uint8_t>{0x49, 0x58, 0xA7, 255}))
        << "the stub";
    EXPECT_EQ(driver.pixelAt(CGPoint{card.minX() + 110, card.minY() + 10}), (std::vector<uint8_t>{255, 255, 255, 255}))
        << "the game's name and the expiry stand on white";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest, ::testing::Values(667, 812),
                         [](const ::testing::TestParamInfo<int>& info) { return "375x" + std::to_string(info.param); });

}  // namespace
}  // namespace velmo::test
