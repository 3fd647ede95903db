// The list screens as pictures at 375 × 667, each against its golden (2 per channel), with the
// SDK's icons drawn into the bundle as the build draws them: my coupons, the coupon centre with
// its picker, voucher bills with the menu open, messages, gifts, servers, bookings and the welfare
// page.

#include <gtest/gtest.h>

#include <string>

#include "ListScreenFixture.h"
#include "sdk/usercenter/lists/QxSuBillVC.h"
#include "sdk/usercenter/lists/QxSuCouponVC.h"
#include "sdk/usercenter/lists/QxSuMyCouponVC.h"

namespace velmo::test {
namespace {

using namespace platform;

// Adds icon painting and a one-call way to queue a JSON reply on top of the list fixture.
class ListGoldensTest : public ListScreenFixture {
protected:
    void SetUp() override {
        ListScreenFixture::SetUp();
        // The icons are painted after the base setup and before any page is made, so every page
        // finds them when it loads.
        paintIcons();
    }
    // The path's next reply, given as JSON text (in a list of one: a list is the server's queue).
    void answer(const char* path, const char* json) {
        Value reply;
        // Malformed JSON fails the test here, and answer returns without queuing anything.
        ASSERT_TRUE(Value::fromJson(json, reply)) << path;
        setReplies({{path, Value(Value::Array{reply})}});
    }
};

TEST_F(ListGoldensTest, MyCoupons) {
    answer("Sdkhomexiao/mycoupon",
           R"({"lists": [{"gamename": "星际远征", "coupon_money": "10", "pay_money": "100", "end_time": "2026-12-31"},
                         {"gamename": "星际远征", "coupon_money": "50", "pay_money": "500", "end_time": "2027-01-15"}],
               "now_page": 1, "total_page": 1})");
    // This page is made directly and shown without openPage, so the half second below is the only
    // time its request gets to be answered.
    auto page = std::make_shared<sdk::QxSuMyCouponVC>();
    showInNavigation(page);
    driver.advance(0.5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_lists_my_coupons.png", 2));
}

TEST_F(ListGoldensTest, CouponCentreWithThePicker) {
    // The coupon rows sit under "c" then "data". cid 2 has "is_get" "1", so one already-received
    // coupon appears in the picture.
    answer("Sdkdetailxiao/couponlists",
           R"({"a": 1, "b": "ok", "c": {"data": [
                 {"cid": 1, "gamename": "星际远征", "coupon_money": "10", "pay_money": "100", "time": "2026.12.01-2026.12.31", "is_get": "0"},
                 {"cid": 2, "gamename": "星际远征", "coupon_money": "30", "pay_money": "300", "time": "2026.12.01-2026.12.31", "is_get": "1"},
                 {"cid": 3, "gamename": "星际远征", "coupon_money": "5", "pay_money": "30", "time": "2026.12.01-2027.01.31", "is_get": "0"}]}})");
    // The picker's rows are three sub-accounts, one of them "已领", so both status styles of the
    // picker item are drawn.
    answer("Sdkdetailxiao/allRecord",
           R"({"a": 1, "b": "ok", "c": [{"id": 71, "nickname": "小号一", "status": "未领"},
                                        {"id": 72, "nickname": "小号二", "status": "已领"},
                                        {"id": 73, "nickname": "小号三", "status": "未领"}]})");
    auto page = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
    ASSERT_TRUE(page);
    // Tapping this text opens the picker, whose rows come from the second queued reply.
    ASSERT_TRUE(driver.tapOn("选择小号领取")) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_lists_coupon_centre_picker.png", 2));
}

TEST_F(ListGoldensTest, VoucherBillsWithTheMenuOpen) {
    answer("Sdkhome/getdjqlog",
           R"({"a": 1, "b": "ok", "c": {"lists": [{"time": "2026-12-01 10:00", "remark": "后台代充", "money": "100.00"},
                                                   {"time": "2026-12-02 12:30", "remark": "金币兑换", "money": "8.50"}],
                                        "now_page": 1, "total_page": 1}})");
    // Default arguments are used, and the only reply queued is for "Sdkhome/getdjqlog", the
    // voucher income path in the bill table.
    sdk::PageArguments arguments;
    auto page = openPage<sdk::QxSuBillVC>("QxSuBillVC", arguments);
    ASSERT_TRUE(page);
    // The menu is opened before the picture is taken, so its options appear in the golden.
    ASSERT_TRUE(driver.tap(*page->menu())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_lists_bills_menu.png", 2));
}

// Pages shown as their first reply leaves them.
TEST_F(ListGoldensTest, MessagesGiftsServersBookingsAndWelfare) {
    struct Case {
        const char* page;
        const char* path;
        const char* reply;
        const char* golden;
    };
    // Reply shapes differ per page: objects carrying "c", a bare array for gifts, and objects
    // carrying "lists".
    const Case cases[] = {
        {"QxUserMsgVC", "Mynews/listnews",
         R"({"a": 1, "b": "ok", "nowpage": 1, "allnum": 1, "c": [
                 {"id": 1, "status": "0", "title": "系统维护公告", "content": "12月20日凌晨2点至4点停服维护，请提前下线。", "addtime": "12-15 10:00"},
                 {"id": 2, "status": "1", "title": "充值返利活动", "content": "活动期间单笔充值满100元返利10%。", "addtime": "12-10 09:30"}]})",
         "sdk_lists_messages.png"},
        {"QxGiftVC", "Sdkdetail1/card",
         R"([{"id": 1, "name": "新手礼包", "status": 0, "end_time": "2026-12-31", "excerpt": "金币×1000，经验药水×5"},
               {"id": 2, "name": "VIP专属礼包", "status": 1, "code": "VLM-8F3K-2QX9", "card_context": "在游戏设置中兑换"}])",
         "sdk_lists_gifts.png"},
        {"QxServerVC", "Server/lists2",
         R"({"auto": 1, "now_page": 1, "total_page": 1, "lists": [
                 {"servername": "双线1服", "day": "12-01", "hour": "10:00", "status": 1},
                 {"servername": "双线2服", "day": "12-15", "hour": "10:00", "status": 0}]})",
         "sdk_lists_servers.png"},
        {"QxSuOrderVC", "Sdkhome/bookinglist",
         R"({"now_page": 1, "total_page": 1, "lists": [
                 {"id": 1, "gamename": "星际远征", "welfare": "送VIP5", "gamesize": "1.2G", "downloadnum": 3000,
                  "fuli": ["首充", "礼包", "返利", "周卡"], "box_discount": "0.5折"},
                 {"id": 2, "gamename": "幻想大陆", "welfare": "送元宝", "gamesize": "800M", "downloadnum": 120,
                  "fuli": [], "box_discount": ""}]})",
         "sdk_lists_bookings.png"},
        // The welfare text folded at three of its five lines, the VIP table of three levels open.
        {"QxWelfareVC", "Sdkdetail/fuli",
         R"({"a": 1, "b": "ok", "c": {"fanli": "单日充值满100元可申请返利10%，联系客服办理。",
                 "vipList": [{"item1": "VIP1", "item2": "100"}, {"item1": "VIP2", "item2": "500"}, {"item1": "VIP3", "item2": "2000"}],
                 "box_content": "1. 每日登录送金币。\n2. 首充双倍。\n3. 周末活动礼包。\n4. 月卡加赠钻石。\n5. 节日限定称号。"}})",
         "sdk_lists_welfare.png"},
    };
    for (const Case& c : cases) {
        answer(c.path, c.reply);
        // Each page is opened by name after its reply is queued. A failed ASSERT here stops the
        // remaining pages from being checked.
        ASSERT_TRUE(openPage<UIViewController>(c.page)) << c.page;
        driver.advance(0.5);
        EXPECT_TRUE(matchesGolden(screen(), c.golden, 2)) << c.page;
    }
}

}  // namespace
}  // namespace velmo::test
