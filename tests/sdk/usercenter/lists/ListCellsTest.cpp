// The list cells, each made from its layout file in the SDK's bundle and filled as its list fills
// it: texts and formats, backgrounds and badges by the row's state, tags by tag number, the
// gift's copy and receive buttons against the loopback server, and bad input shown as text or
// skipped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListScreenFixture.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/QxActivityCell.h"
#include "sdk/usercenter/lists/QxGiftCell.h"
#include "sdk/usercenter/lists/QxServerCell.h"
#include "sdk/usercenter/lists/QxSuBillCell.h"
#include "sdk/usercenter/lists/QxSuCouponCell.h"
#include "sdk/usercenter/lists/QxSuMyCouponCell.h"
#include "sdk/usercenter/lists/QxSuOrderCell.h"
#include "sdk/usercenter/lists/QxUserMsgCell.h"
#include "sdk/usercenter/lists/QxWelfareVipCell.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

// Adds no members of its own, so each test gets a fresh list fixture with its host view, loopback
// server and driver.
class ListCellsTest : public ListScreenFixture {};

// One coupon row holding every key both coupon cells read. Tests copy it and then drop or change
// keys to try missing or odd input. The centre cell reads "time" and the my-coupon cell reads
// "end_time".
Dict coupon() {
    return Dict{{"gamename", Value("星际")}, {"time", Value("2024.05.01-2024.06.01")}, {"cid", Value(42)},
                {"coupon_money", Value("10")}, {"pay_money", Value("100")}, {"end_time", Value("2024-06-01")},
                {"is_get", Value("0")}};
}

TEST_F(ListCellsTest, MyCouponShowsItsTextsAndTheUsableTabsBackgroundOnlyForStatusOne) {
    // The two backgrounds are one-colour pictures, red for kMyBackground0 and blue for
    // kMyBackground1. The blue channel of the image the cell shows therefore tells which file it
    // chose.
    writePicture(sdk::CouponTexts::kMyBackground0, CGSize{250, 90}, UIColor{1, 0, 0, 1});
    writePicture(sdk::CouponTexts::kMyBackground1, CGSize{250, 90}, UIColor{0, 0, 1, 1});
    auto cell = cellFromLayout<sdk::QxSuMyCouponCell>("QxSuMyCouponCell");
    ASSERT_TRUE(cell);
    cell->setModel(sdk::QxSuCouponModel::modelWithDictionary(coupon()));
    // The money label puts the currency sign before "coupon_money", so "10" is shown as "¥10".
    EXPECT_EQ(cell->moneyL.lock()->text(), "¥10");
    const NSAttributedString& money = cell->moneyL.lock()->attributedText();
    ASSERT_FALSE(money.runs().empty());
    EXPECT_EQ(money.runs().front().attributes.font, UIFont::systemFontOfSize(20)) << "the sign in 20 points";
    // Run lengths count bytes of the text, so the sign's run is exactly as long as the encoded
    // "¥".
    EXPECT_EQ(money.runs().front().length, std::string("¥").size());
    // Each label fills a format with the row's fields. With "pay_money" 100 and "coupon_money" 10
    // they give the threshold and summary texts, and "gamename" and "end_time" each get a suffix.
    EXPECT_EQ(cell->manL.lock()->text(), "满100可用");
    EXPECT_EQ(cell->showL.lock()->text(), "满100减10");
    EXPECT_EQ(cell->nameL.lock()->text(), "星际可用");
    EXPECT_EQ(cell->timeL.lock()->text(), "2024-06-01到期");
    struct Case {
        const char* status;
        uint8_t blue;
    };
    // Status "1" and "01" both pick the blue picture, so the status is read as a number. "2", "0"
    // and the unreadable "x" all fall to the red one.
    for (const Case& c : {Case{"1", 255}, Case{"2", 0}, Case{"0", 0}, Case{"01", 255}, Case{"x", 0}}) {
        cell->setStatus(c.status);
        std::shared_ptr<UIImage> shown = cell->bgPic.lock()->image();
        ASSERT_TRUE(shown) << c.status;
        EXPECT_EQ(shown->rgba()[2], c.blue) << c.status;
        // Both backgrounds get the same cap insets and stretch mode, whichever status picked them.
        EXPECT_EQ(shown->capInsets(), (UIEdgeInsets{0, 226, 0, 18}));
        EXPECT_EQ(shown->resizingMode(), UIImageResizingMode::Stretch);
    }
    // Dropping "pay_money" checks that the threshold format receives an empty argument rather than
    // a null marker.
    Dict missing = coupon();
    missing.erase("pay_money");
    cell->setModel(sdk::QxSuCouponModel::modelWithDictionary(missing));
    EXPECT_EQ(cell->manL.lock()->text(), "满可用") << "a missing text shows empty, not as a nil text prints";
}

TEST_F(ListCellsTest, CouponCentreCellAndThePickersItemShowTheirRows) {
    writePicture(sdk::CouponTexts::kCentreBackground, CGSize{220, 100}, UIColor{0, 1, 0, 1});
    auto cell = cellFromLayout<sdk::QxSuCouponCell>("QxSuCouponCell");
    ASSERT_TRUE(cell);
    // The centre cell sets its background when it is loaded, before any model, so the image is
    // checked straight after cellFromLayout.
    std::shared_ptr<UIImage> background = cell->bgPic.lock()->image();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->capInsets(), (UIEdgeInsets{0, 36, 0, 179}));
    cell->setModel(sdk::QxSuCouponModel::modelWithDictionary(coupon()));
    // Unlike the my-coupon cell, this cell shows the amount without a sign and uses "time", the
    // date range, rather than "end_time".
    EXPECT_EQ(cell->moneyL.lock()->text(), "10");
    EXPECT_EQ(cell->manL.lock()->text(), "满100元可用");
    EXPECT_EQ(cell->showL.lock()->text(), "适用于《星际》");
    EXPECT_EQ(cell->timeL.lock()->text(), "2024.05.01-2024.06.01");

    // The picker's item is a plain view from its layout file, not a cell, so it is made with
    // ViewFromXib and is never added to the host.
    auto item = sdk::ViewFromXib<sdk::QxSuCouponSubViewCol>("QxSuCouponSubViewCol");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->frame().size, (CGSize{125, 50}));
    item->setDic(Dict{{"id", Value(5)}, {"nickname", Value("小号一")}, {"status", Value("未领")}});
    EXPECT_EQ(item->subL.lock()->text(), "小号一");
    EXPECT_EQ(item->statusL.lock()->text(), "未领");
    // The status text itself picks the look: "未领" gets a clear background and light grey text, and
    // "已领" gets the tinted pair checked below.
    EXPECT_EQ(item->statusL.lock()->layer().backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(item->statusL.lock()->textColor(), UIColor::lightGrayColor());
    item->setDic(Dict{{"id", Value(6)}, {"nickname", Value("小号二")}, {"status", Value("已领")}});
    EXPECT_EQ(item->statusL.lock()->layer().backgroundColor(), sdk::colorWithHexString("#b5bcd5"));
    EXPECT_EQ(item->statusL.lock()->textColor(), sdk::colorWithHexString("#4958A7"));
    // Selection restyles only the nickname label, and turning it off restores the dark grey text
    // and light grey border.
    item->setSelected(true);
    EXPECT_EQ(item->subL.lock()->textColor(), sdk::colorWithHexString("#4958A7"));
    EXPECT_EQ(item->subL.lock()->layer().borderColor(), sdk::colorWithHexString("#4958A7"));
    item->setSelected(false);
    EXPECT_EQ(item->subL.lock()->textColor(), UIColor::darkGrayColor());
    EXPECT_EQ(item->subL.lock()->layer().borderColor(), UIColor::lightGrayColor());
}

TEST_F(ListCellsTest, BillRowsAreSignedForTheSideTheyAreGiven) {
    auto cell = cellFromLayout<sdk::QxSuBillCell>("QxSuBillCell");
    ASSERT_TRUE(cell);
    struct Case {
        Value money;
        bool income;
        const char* shown;
    };
    // The cell prefixes "+" for income and "-" for spending and shows "money" as text. A number 12
    // prints as "12" and a null prints as "<null>".
    const Case cases[] = {{Value("5.00"), true, "+5.00"}, {Value("5.00"), false, "-5.00"}, {Value(12), true, "+12"},
                          {Value(nullptr), false, "-<null>"}};
    for (const Case& c : cases) {
        // The remark holds markup to show that it is displayed literally, not rendered.
        cell->setDic(Dict{{"time", Value("2024-05-01 10:00")}, {"remark", Value("<b>充值</b>")}, {"money", c.money}});
        // setIsGet is called after setDic in every case, and numL shows the sign of the side given
        // here.
        cell->setIsGet(c.income);
        EXPECT_EQ(cell->numL.lock()->text(), c.shown);
        EXPECT_EQ(cell->timeL.lock()->text(), "2024-05-01 10:00");
        EXPECT_EQ(cell->extL.lock()->text(), "<b>充值</b>");
    }
}

TEST_F(ListCellsTest, AMessagesDotShowsUntilItsStatusReadsTrue) {
    auto cell = cellFromLayout<sdk::QxUserMsgCell>("QxUserMsgCell");
    ASSERT_TRUE(cell);
    struct Case {
        sdk::ReplyField status;
        bool dot;
    };
    // Only "1" and the number 1 read as true and hide the dot. "0", a missing key and the
    // unreadable "no" all leave the dot showing.
    const Case cases[] = {{Value("0"), true}, {Value("1"), false}, {Value(1), false}, {std::nullopt, true}, {Value("no"), true}};
    for (const Case& c : cases) {
        Dict row{{"id", Value(1)}, {"title", Value("公告")}, {"content", Value("内容")}, {"addtime", Value("05-01")}};
        // A missing case leaves "status" out of the row entirely rather than setting it to null.
        if (c.status)
            row["status"] = *c.status;
        cell->setModel(sdk::QxUserMsgModel::modelWithDictionary(row));
        EXPECT_EQ(!cell->pointView.lock()->isHidden(), c.dot) << (c.status ? c.status->toJson() : "missing");
    }
    EXPECT_EQ(cell->nameL.lock()->text(), "公告");
    EXPECT_EQ(cell->timeL.lock()->text(), "05-01");
    EXPECT_EQ(cell->showL.lock()->text(), "内容");
}

TEST_F(ListCellsTest, TheVipTablesHeaderRowIsStyledApartFromTheLevels) {
    auto cell = cellFromLayout<sdk::QxWelfareVipCell>("QxWelfareVipCell");
    ASSERT_TRUE(cell);
    // Labels are found by tag, 10 for the level and 11 for the top-up. The number 100 in "item2"
    // shows as "100".
    cell->setDic(Dict{{"item1", Value("VIP1")}, {"item2", Value(100)}});
    UILabel* level = sdk::labelWithTag(*cell, 10);
    UILabel* topUp = sdk::labelWithTag(*cell, 11);
    ASSERT_TRUE(level && topUp);
    EXPECT_EQ(level->text(), "VIP1");
    EXPECT_EQ(topUp->text(), "100");
    // Going true, false, true checks that the style is reapplied on each call, in both directions.
    for (bool first : {true, false, true}) {
        cell->setIsFirst(first);
        for (UILabel* label : {level, topUp}) {
            EXPECT_EQ(label->layer().backgroundColor(), sdk::colorWithHexString(first ? "#E2EAFD" : "#F2F3F1"));
            EXPECT_EQ(label->textColor(), sdk::colorWithHexString(first ? "#4816CA" : "#666666"));
            EXPECT_EQ(label->font(), UIFont::systemFontOfSize(16, first ? UIFontWeight::Semibold : UIFontWeight::Regular));
        }
    }
}

TEST_F(ListCellsTest, AnActivitysTagTakesItsColourOrStaysClear) {
    auto cell = cellFromLayout<sdk::QxActivityCell>("QxActivityCell");
    ASSERT_TRUE(cell);
    struct Case {
        sdk::ReplyField colour;
        UIColor shown;
    };
    // Only a "#"-prefixed hex text sets the tag's colour. A colour name, an empty text, a missing
    // key and a number all leave the tag clear.
    const Case cases[] = {{Value("#F08726"), sdk::colorWithHexString("#F08726")},
                          {Value("red"), UIColor::clearColor()},
                          {Value(""), UIColor::clearColor()},
                          {std::nullopt, UIColor::clearColor()},
                          {Value(16711680), UIColor::clearColor()}};
    for (const Case& c : cases) {
        // The title carries a script tag to show it is displayed as plain text. "pic1" is empty,
        // so no image is set.
        Dict row{{"flag", Value("热")}, {"post_title", Value("<script>x</script>")}, {"post_date", Value("2024-05-01")},
                 {"pic1", Value("")}, {"openurl", Value("https://example.invalid/a")}};
        if (c.colour)
            row["flag_color"] = *c.colour;
        cell->setDic(row);
        EXPECT_EQ(cell->tagL.lock()->layer().backgroundColor(), c.shown) << (c.colour ? c.colour->toJson() : "missing");
    }
    EXPECT_EQ(cell->tagL.lock()->text(), "热");
    EXPECT_EQ(cell->nameL.lock()->text(), "<script>x</script>");
    EXPECT_EQ(cell->timeL.lock()->text(), "发布时间：2024-05-01");
    EXPECT_FALSE(cell->picView.lock()->image()) << "no placeholder and no URL";
}

TEST_F(ListCellsTest, AServerShowsItsDayAndHourAndWhetherItIsOpen) {
    auto cell = cellFromLayout<sdk::QxServerCell>("QxServerCell");
    ASSERT_TRUE(cell);
    // The point icon's tint is already set from the layout, before any row is given.
    EXPECT_EQ(cell->pointIcon.lock()->tintColor(), sdk::colorWithHexString("#6137E7"));
    struct Case {
        Value status;
        const char* badge;
        UIColor background;
    };
    // Status 1, as a number or as text, marks the server open with a light grey badge. Both 0 and
    // the unreadable "no" count as not open and use the purple colour.
    const Case cases[] = {{Value(0), "未开服", sdk::colorWithHexString("#6137E7")},
                          {Value(1), "已开服", UIColor::lightGrayColor()},
                          {Value("1"), "已开服", UIColor::lightGrayColor()},
                          {Value("no"), "未开服", sdk::colorWithHexString("#6137E7")}};
    for (const Case& c : cases) {
        cell->setDic(Dict{{"servername", Value("双线1服")}, {"day", Value("05-01")}, {"hour", Value("10:00")}, {"status", c.status}});
        EXPECT_EQ(cell->statusL.lock()->text(), c.badge) << c.status.toJson();
        EXPECT_EQ(cell->statusL.lock()->layer().backgroundColor(), c.background) << c.status.toJson();
    }
    EXPECT_EQ(cell->serverL.lock()->text(), "双线1服");
    EXPECT_EQ(cell->timeL.lock()->text(), "05-01 10:00");
}

TEST_F(ListCellsTest, ABookedGameShowsAtMostThreeTagsAndItsDiscountOnlyWhenItHasOne) {
    // The placeholder is a green one-colour picture, so a full green channel in the icon proves
    // the placeholder is shown.
    writePicture("qx_tab_gamePlace.png", CGSize{60, 60}, UIColor{0, 1, 0, 1});
    auto cell = cellFromLayout<sdk::QxSuOrderCell>("QxSuOrderCell");
    ASSERT_TRUE(cell);
    struct Case {
        Value fuli;
        std::vector<std::string> shown;  // the texts of tags 10 to 12, "" hidden
        Value discount;
        std::string badge;  // "" hidden
    };
    // Each shown tag is padded with one space on each side and the badge with two. Five welfare
    // tags show only the first three, and a "fuli" that is text rather than a list shows none. A
    // null or empty discount hides the badge, while the number 8 shows as "8".
    const Case cases[] = {
        {Value(Array{}), {"", "", ""}, Value(""), ""},
        {Value(Array{Value("首充"), Value("礼包"), Value("返利"), Value("VIP"), Value("周卡")}), {" 首充 ", " 礼包 ", " 返利 "}, Value("0.5折"), "  0.5折  "},
        {Value(Array{Value("首充")}), {" 首充 ", "", ""}, Value(nullptr), ""},
        {Value("首充"), {"", "", ""}, Value(8), "  8  "},
    };
    for (const Case& c : cases) {
        cell->setModel(sdk::QxSuOrderModel::modelWithDictionary(Dict{{"id", Value(3)}, {"gamename", Value("星际")}, {"welfare", Value("送VIP")},
                                                                     {"gamesize", Value("1.2G")}, {"downloadnum", Value(3000)},
                                                                     {"fuli", c.fuli}, {"box_discount", c.discount}}));
        for (int i = 0; i < 3; ++i) {
            UILabel* tag = sdk::labelWithTag(*cell, 10 + i);
            ASSERT_TRUE(tag);
            // A hidden tag's text is left out of the comparison, so only visibility decides those
            // slots.
            EXPECT_EQ(tag->isHidden() ? "" : tag->text(), c.shown[size_t(i)]) << c.fuli.toJson() << " tag " << i;
            EXPECT_EQ(tag->isHidden(), c.shown[size_t(i)].empty());
        }
        auto badge = cell->tagL.lock();
        EXPECT_EQ(badge->isHidden(), c.badge.empty()) << c.discount.toJson();
        EXPECT_EQ(badge->text(), c.badge);
    }
    EXPECT_EQ(cell->nameL.lock()->text(), "星际");
    // The summary fills "welfare", "gamesize" and "downloadnum" into one format, and the number
    // 3000 shows as its digits.
    EXPECT_EQ(cell->showL.lock()->text(), "送VIP 1.2G 3000人在玩");
    std::shared_ptr<UIImage> icon = cell->iconView.lock()->image();
    ASSERT_TRUE(icon) << "a missing \"pic1\" shows the placeholder";
    EXPECT_EQ(icon->rgba()[1], 255);
}

// Status "1" makes a received gift and "0" one still to receive. The id 31 is what the receive
// request sends as its card id.
Dict gift(bool received) {
    return Dict{{"id", Value(31)}, {"name", Value("新手礼包")}, {"status", Value(received ? "1" : "0")}, {"code", Value("ABCD-1234")},
                {"card_context", Value("进游戏兑换")}, {"end_time", Value("2024-06-01")}, {"excerpt", Value("金币×100")}};
}

TEST_F(ListCellsTest, AReceivedGiftShowsItsCodeAndCopiesItExactlyWithTheToastATenthOfASecondLater) {
    auto cell = cellFromLayout<sdk::QxGiftCell>("QxGiftCell");
    ASSERT_TRUE(cell);
    // The cell gets a frame inside the host's view and a layout pass, so the driver has a laid-out
    // button to tap.
    cell->setFrame(CGRectMake(16, 100, 343, 120));
    cell->layoutIfNeeded();
    cell->setDic(gift(false));
    EXPECT_EQ(cell->btn.lock()->currentTitle(), "领取");
    EXPECT_EQ(cell->btn.lock()->layer().backgroundColor(), sdk::colorWithHexString("#6137E7"));
    EXPECT_EQ(cell->timeL.lock()->text(), "有效期至：2024-06-01");
    EXPECT_EQ(cell->showL.lock()->text(), "金币×100");
    // Once received, the button turns to copy, the code replaces the excerpt, and the card text
    // replaces the date.
    cell->setDic(gift(true));
    EXPECT_EQ(cell->btn.lock()->currentTitle(), "复制");
    EXPECT_EQ(cell->btn.lock()->layer().backgroundColor(), UIColor::lightGrayColor());
    EXPECT_EQ(cell->showL.lock()->text(), "礼包码：ABCD-1234");
    EXPECT_EQ(cell->timeL.lock()->text(), "进游戏兑换");
    ASSERT_TRUE(driver.tap(*cell->btn.lock())) << driver.lastFailure();
    // The pasteboard holds the bare code, without the label text shown before it on screen.
    EXPECT_EQ(driver.pasteboard(), "ABCD-1234");
    EXPECT_TRUE(driver.toasts().empty());
    // After 0.05 s there is still no toast. Another 0.06 s brings the total to 0.11 s, past the
    // 0.1 s delay, and the toast appears.
    driver.advance(0.05);
    EXPECT_TRUE(driver.toasts().empty()) << "not before 0.1 s";
    driver.advance(0.06);
    EXPECT_EQ(lastToast(), "复制成功");
    EXPECT_TRUE(journal().empty()) << "copying asks the server nothing";
}

TEST_F(ListCellsTest, ReceivingAGiftShowsTheServersWordsAndReloadsUnlessItAnswered0) {
    auto cell = cellFromLayout<sdk::QxGiftCell>("QxGiftCell");
    ASSERT_TRUE(cell);
    cell->setFrame(CGRectMake(16, 100, 343, 120));
    cell->layoutIfNeeded();
    // The gift stays unreceived, so every tap in the loop sends the receive request.
    cell->setDic(gift(false));
    int reloads = 0;
    // Counts calls to the cell's reload callback. The expected totals in the cases are cumulative.
    cell->doRefrsh = [&] { ++reloads; };
    struct Case {
        Value reply;
        const char* toast;
        int reloads;
    };
    // Trace of the count: "a" 1 reloads (1), "a" 0 does not (still 1), and "a" -1 reloads (2). The
    // last three replies are not an "a"/"b" object; each shows the error toast and leaves the
    // count at 2.
    const Case cases[] = {
        {Value(Dict{{"a", Value(1)}, {"b", Value("领取成功")}}), "领取成功", 1},
        {Value(Dict{{"a", Value(0)}, {"b", Value("已领完")}}), "已领完", 1},
        {Value(Dict{{"a", Value(-1)}, {"b", Value("已领过")}}), "已领过", 2},
        {Value(Array{Value(1)}), "服务器错误", 2},
        {Value(Dict{{"raw", Value("<html>502</html>")}}), "服务器错误", 2},
        {Value(Dict{{"drop", Value(true)}}), "服务器错误", 2},
    };
    for (const Case& c : cases) {
        setReplies(Dict{{"Card1/receive", c.reply}});
        ASSERT_TRUE(driver.tap(*cell->btn.lock())) << driver.lastFailure();
        // Advancing 0.1 s lets the request complete and its toast appear before the checks.
        driver.advance(0.1);
        EXPECT_EQ(lastToast(), c.toast) << c.reply.toJson();
        EXPECT_EQ(reloads, c.reloads) << c.reply.toJson();
    }
    std::vector<Value> sent = requestsTo("Card1/receive");
    // There is one request per tap, including the taps whose replies failed.
    ASSERT_EQ(sent.size(), std::size(cases));
    // The numeric id 31 goes out as text, and the username comes from the fixture's signed-in
    // player.
    EXPECT_EQ(field(sent[0], "cardid").asString(), "31");
    EXPECT_EQ(field(sent[0], "username").asString(), "player01");
    EXPECT_TRUE(field(sent[0], "xiaohao_id").isNull()) << "no sub-account chosen: no key";
    // The chosen sub-account is read from the shared ShareVale instance when the request is sent.
    sdk::ShareVale::sharedInstance()->xiaohao_id = Value(77);
    setReplies(Dict{{"Card1/receive", Value(Dict{{"a", Value(0)}, {"b", Value("x")}})}});
    ASSERT_TRUE(driver.tap(*cell->btn.lock())) << driver.lastFailure();
    driver.advance(0.1);
    sent = requestsTo("Card1/receive");
    EXPECT_EQ(field(sent.back(), "xiaohao_id").asString(), "77");
    // The instance outlives this test, so the value is cleared here.
    sdk::ShareVale::sharedInstance()->xiaohao_id.reset();
}

}  // namespace
}  // namespace velmo::test
