// The list screens' records and tables, without drawing: rows read from replies as they come
// (anything that is no object skipped, a value that is no array holding none), the models' keys
// ("id" as `msgId` and `gid`), their boolean fields through the SDK's reading, the "%@" formats
// and the bills' currencies as one table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/foundation/Value.h"
#include "sdk/usercenter/lists/BillTable.h"
#include "sdk/usercenter/lists/ListRows.h"
#include "sdk/usercenter/lists/QxSuCouponModel.h"
#include "sdk/usercenter/lists/QxSuOrderModel.h"
#include "sdk/usercenter/lists/QxUserMsgModel.h"

namespace velmo::test {
namespace {

using platform::Value;
using Dict = Value::Dictionary;
using Array = Value::Array;

TEST(ListRowsTest, OnlyTheObjectsOfAnArrayAreRowsAndTheSkippedOnesAreLoggedOnce) {
    LogCapture log;
    // Five entries: two objects, then a string, a null and an empty array, which are the three
    // skipped.
    Value mixed(Array{Value(Dict{{"a", Value(1)}}), Value("row"), Value(nullptr), Value(Array{}), Value(Dict{{"a", Value(2)}})});
    std::vector<sdk::ListRow> rows = sdk::objectRows(mixed, "gifts");
    ASSERT_EQ(rows.size(), 2u);
    // The second row kept is the second object, and its number 2 reads as the text "2".
    EXPECT_EQ(sdk::rowText(rows[1], "a"), "2");
    // One log line gives the skipped count for the whole array under its label, not one line per
    // skipped entry.
    EXPECT_TRUE(log.contains("gifts: 3 rows that are not objects skipped"));
    // None of these yields rows: a missing field, a null, a string that only looks like an array,
    // an object keyed "0", and a number.
    for (const sdk::ReplyField& notRows : {sdk::ReplyField(), sdk::ReplyField(Value(nullptr)), sdk::ReplyField(Value("[]")),
                                           sdk::ReplyField(Value(Dict{{"0", Value(Dict{})}})), sdk::ReplyField(Value(7))})
        EXPECT_TRUE(sdk::objectRows(notRows, "x").empty()) << (notRows ? notRows->toJson() : "missing");
}

TEST(ListRowsTest, FormatsFillTheirPlaceholdersInOrderAndAMissingOneReadsAsNull) {
    struct Case {
        const char* format;
        std::vector<std::string> arguments;
        const char* shown;
    };
    // Placeholders are filled left to right. A placeholder with no argument becomes empty, extra
    // arguments are dropped, a lone "%" stays, and an argument of "%@" is not filled again.
    const Case cases[] = {
        {"满%@减%@", {"100", "10"}, "满100减10"},
        {"%@ %@ %@人在玩", {"送VIP", "1.2G", "3000"}, "送VIP 1.2G 3000人在玩"},
        {"%@%@", {"-", "5.00"}, "-5.00"},
        {"%@到期", {}, "到期"},
        {"100%", {"x"}, "100%"},
        {"%@", {"%@"}, "%@"},
    };
    for (const Case& c : cases) {
        // The views point into c.arguments, which lives through the whole loop body.
        std::vector<std::string_view> views(c.arguments.begin(), c.arguments.end());
        std::string shown;
        // fillFormat takes its arguments as a braced list, so the call is written out for each
        // count from none to three.
        switch (views.size()) {
            case 0: shown = sdk::fillFormat(c.format, {}); break;
            case 1: shown = sdk::fillFormat(c.format, {views[0]}); break;
            case 2: shown = sdk::fillFormat(c.format, {views[0], views[1]}); break;
            default: shown = sdk::fillFormat(c.format, {views[0], views[1], views[2]}); break;
        }
        EXPECT_EQ(shown, c.shown) << c.format;
    }
    EXPECT_EQ(sdk::rowText(sdk::ListRow{{"t", Value(Array{})}}, "t"), "") << "a list shows as no text";
    EXPECT_EQ(sdk::rowText(sdk::ListRow{{"t", Value("<b>标题</b>")}}, "t"), "<b>标题</b>") << "markup stays text";
}

TEST(ListModelsTest, CouponsTakeEachKeyOfItsOwnNameAndReadIsGetAsABoolean) {
    Dict row{{"gamename", Value("星际")}, {"time", Value("2024-05-01")}, {"cid", Value(42)}, {"coupon_money", Value(10)},
             {"pay_money", Value("100")}, {"end_time", Value("2024-06-01")}, {"is_get", Value("1")}};
    sdk::QxSuCouponModel model = sdk::QxSuCouponModel::modelWithDictionary(row);
    EXPECT_EQ(model.gamename, "星际");
    EXPECT_EQ(model.time, "2024-05-01");
    EXPECT_EQ(model.coupon_money, "10") << "a number becomes its text";
    EXPECT_EQ(model.pay_money, "100");
    EXPECT_EQ(model.end_time, "2024-06-01");
    // cid keeps the reply's Value, the number 42, rather than becoming text.
    EXPECT_EQ(model.cid, Value(42));
    struct Case {
        sdk::ReplyField is_get;
        bool got;
    };
    // "1", 1, true and "true" read as true. Everything else reads false, including a missing key
    // and an empty array.
    const Case cases[] = {{Value("1"), true}, {Value(1), true},     {Value(true), true},   {Value("true"), true},
                          {Value("0"), false}, {Value(0), false},   {Value(""), false},    {Value(nullptr), false},
                          {std::nullopt, false}, {Value(Array{}), false}};
    for (const Case& c : cases) {
        Dict r = row;
        if (c.is_get)
            r["is_get"] = *c.is_get;
        else
            r.erase("is_get");
        EXPECT_EQ(sdk::QxSuCouponModel::modelWithDictionary(r).isGot(), c.got) << (c.is_get ? c.is_get->toJson() : "missing");
    }
    // The number 3 in the middle is skipped, leaving two models.
    Value rows(Array{Value(row), Value(3), Value(row)});
    EXPECT_EQ(sdk::modelsFrom<sdk::QxSuCouponModel>(rows, "coupons").size(), 2u);
}

TEST(ListModelsTest, AMessageIsKeyedByItsIdAndReadOnceItsStatusReadsTrue) {
    Dict row{{"id", Value(7)}, {"status", Value("0")}, {"title", Value("公告")}, {"content", Value("内容")},
             {"addtime", Value("05-01")}, {"url", Value("https://example.invalid/m/7")}, {"msgId", Value(99)}};
    sdk::QxUserMsgModel model = sdk::QxUserMsgModel::modelWithDictionary(row);
    EXPECT_EQ(model.msgId, Value(7)) << "\"id\", never a \"msgId\" key of the reply";
    EXPECT_FALSE(model.isRead());
    EXPECT_EQ(model.title, "公告");
    EXPECT_EQ(model.content, "内容");
    EXPECT_EQ(model.addtime, "05-01");
    EXPECT_EQ(model.url, "https://example.invalid/m/7");
    // isRead follows the status field as it currently stands, so changing the field afterwards
    // flips the result.
    model.status = Value("1");
    EXPECT_TRUE(model.isRead());
    Dict noId = row;
    noId.erase("id");
    // Without "id" the key is empty; the reply's "msgId" of 99 does not stand in for it.
    EXPECT_FALSE(sdk::QxUserMsgModel::modelWithDictionary(noId).msgId);
}

TEST(ListModelsTest, ABookedGameIsKeyedByItsIdAndKeepsTheTextsOfItsWelfareTags) {
    Dict row{{"id", Value(3)},           {"pic1", Value("https://example.invalid/i.png")}, {"welfare", Value("送VIP")},
             {"booking", Value("1")},    {"box_discount", Value("0.5折")},                 {"downloadnum", Value(3000)},
             {"gamesize", Value("1.2G")}, {"gamename", Value("星际")},
             {"fuli", Value(Array{Value("首充"), Value(5), Value(Dict{}), Value("礼包"), Value("返利")})}};
    sdk::QxSuOrderModel model = sdk::QxSuOrderModel::modelWithDictionary(row);
    EXPECT_EQ(model.gid, Value(3));
    EXPECT_EQ(model.welfare, "送VIP");
    EXPECT_EQ(model.box_discount, "0.5折");
    EXPECT_EQ(model.downloadnum, Value(3000));
    EXPECT_EQ(model.gamename, "星际");
    // Every entry is kept, five in all, so none is dropped for its type; the number 5 becomes "5".
    ASSERT_EQ(model.fuli.size(), 5u);
    EXPECT_EQ(model.fuli[1], "5");
    // A comma-separated text, an object keyed "0" and a null all give no tags.
    for (const Value& notTags : {Value("首充,礼包"), Value(Dict{{"0", Value("x")}}), Value(nullptr)}) {
        Dict r = row;
        r["fuli"] = notTags;
        EXPECT_TRUE(sdk::QxSuOrderModel::modelWithDictionary(r).fuli.empty()) << notTags.toJson();
    }
}

TEST(BillTableTest, EachCurrencyHasItsPathsAndMenuOptionsOnBothSides) {
    struct Case {
        bool isPtb, isStars;
        const char* name;
        const char* title;
        const char* incomePath;
        std::vector<std::string> incomeOptions;
        const char* spendingPath;
        std::vector<std::string> spendingOptions;
    };
    // With both flags true, the platform coin wins, so isPtb takes precedence. The platform coin
    // has no menu options, star coins have them only on the income side, and vouchers have them on
    // both sides.
    const Case cases[] = {
        {true, false, "平台币", "平台币明细", "Userexpand/getptblog", {}, "Userexpand/payptblog", {}},
        {true, true, "平台币", "平台币明细", "Userexpand/getptblog", {}, "Userexpand/payptblog", {}},
        {false, true, "星币", "星币明细", "Sdkhome/getstarcoinlog", {"后台发放", "金币兑换"}, "Sdkhome/paystarcoinlog", {}},
        {false, false, "代金券", "代金券明细", "Sdkhome/getdjqlog", {"后台代充", "金币兑换", "渠道代充"}, "Sdkhome/paydjqlog",
         {"游戏充值", "代理撤回"}},
    };
    for (const Case& c : cases) {
        sdk::BillCurrency currency = sdk::billCurrencyOf(c.isPtb, c.isStars);
        const sdk::BillCurrencyRow& row = sdk::billRow(currency);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_STREQ(row.title, c.title);
        EXPECT_STREQ(sdk::billSide(currency, true).path, c.incomePath);
        EXPECT_STREQ(sdk::billSide(currency, false).path, c.spendingPath);
        // Turns a span of C strings into strings, so the lists compare by text rather than by
        // pointer.
        auto texts = [](std::span<const char* const> options) { return std::vector<std::string>(options.begin(), options.end()); };
        EXPECT_EQ(texts(sdk::billSide(currency, true).options), c.incomeOptions) << c.name;
        EXPECT_EQ(texts(sdk::billSide(currency, false).options), c.spendingOptions) << c.name;
    }
}

}  // namespace
}  // namespace velmo::test
