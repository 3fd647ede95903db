// The reply models and the value reading under them: what a property holds for each shape of
// reply, the three conversions, and replies that are not dictionaries at all.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sdk/core/api/ReplyModels.h"

using namespace velmo;
using platform::Value;
using sdk::ReplyField;
using sdk::ReplyValue;

namespace {

// Wraps a dictionary as a present ReplyField, so responseWithDic gets a reply that is a dictionary
// and not an absent or null one.
ReplyField dict(Value::Dictionary d) { return Value(std::move(d)); }

TEST(ReplyValues, ReadAsThePlatformReadsThem) {
    struct Case {
        ReplyField value;
        int32_t intValue;
        bool boolValue;
        std::string description;
        bool textOne;
    };
    // These are the clamped results for "99999999999", -99999999999 and -1e20.
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    std::vector<Case> cases = {
        {std::nullopt, 0, false, "(null)", false},
        {Value(), 0, false, "<null>", false},
        {Value(1), 1, true, "1", true},
        {Value("1"), 1, true, "1", true},
        {Value(1.0), 1, true, "1", true},
        {Value(true), 1, true, "1", true},
        {Value("01"), 1, true, "01", false},
        {Value(-2), -2, true, "-2", false},
        {Value("  -7x"), -7, true, "  -7x", false},
        {Value(3.9), 3, true, "3.9", false},
        {Value("99999999999"), max, true, "99999999999", false},
        {Value(int64_t(-99999999999)), min, true, "-99999999999", false},
        {Value(-1e20), min, true, "-1e+20", false},
        {Value("Yes"), 0, true, "Yes", false},
        {Value("0012"), 12, true, "0012", false},
        {Value("0"), 0, false, "0", false},
        {Value("abc"), 0, false, "abc", false},
        {Value(Value::Array{Value(1)}), 0, false, "", false},
    };
    for (const Case& c : cases) {
        // The description also labels every failure, so a failing row can be found in the output.
        std::string name = ReplyValue::description(c.value);
        EXPECT_EQ(ReplyValue::intValue(c.value), c.intValue) << name;
        EXPECT_EQ(ReplyValue::boolValue(c.value), c.boolValue) << name;
        // The array row has an empty description, which means its text is not checked; its int and
        // bool results still are.
        if (!c.description.empty()) {
            EXPECT_EQ(name, c.description);
        }
        // In every row, textOne is true exactly where the description is "1". So "01" and -2 are
        // not text one, while 1.0 and true are.
        EXPECT_EQ(ReplyValue::isTextOne(c.value), c.textOne) << name;
    }
    // A lookup in anything but a dictionary finds nothing.
    for (const ReplyField& reply : {ReplyField(), ReplyField(Value("z")), ReplyField(Value(Value::Array{}))})
        EXPECT_FALSE(ReplyValue::field(reply, "z").has_value());
}

// Both LoginResult and rzResult must set isMustRZ to what boolValue gives for "frz". For example,
// "Yes", "0012" and " +0t" are true, while "0", "no", 0, null and a missing key are false.
TEST(ReplyModels, IsMustRZIsTheBoolValueOfFrz) {
    struct Case {
        ReplyField frz;
        bool isMustRZ;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, false},
                                           {Value("Yes"), true},
                                           {Value("0012"), true},
                                           {Value(" +0t"), true},
                                           {Value("0"), false},
                                           {Value("no"), false},
                                           {Value(1), true},
                                           {Value(0), false},
                                           {Value(), false}}) {
        // "frz" is added only when the case has a value. The std::nullopt row therefore tests a
        // missing key, which differs from the null Value() row.
        Value::Dictionary reply{{"z", 1}};
        if (c.frz)
            reply["frz"] = *c.frz;
        EXPECT_EQ(sdk::LoginResult::responseWithDic(dict(reply)).isMustRZ, c.isMustRZ) << ReplyValue::description(c.frz);
        EXPECT_EQ(sdk::rzResult::responseWithDic(dict(reply)).isMustRZ, c.isMustRZ) << ReplyValue::description(c.frz);
    }
}

// Properties keep the raw Value under their keys and are not converted. "z" gives code "1" as a
// string, "b" gives userName 42 as a number, and "lmit" keeps 3.5. Fields with no key in the reply
// stay empty, even though an unrelated "sid" key is present.
TEST(ReplyModels, PropertiesKeepTheValuesAsTheyCame) {
    sdk::LoginResult login = sdk::LoginResult::responseWithDic(dict({{"z", "1"}, {"b", 42}, {"c", "pw"}, {"x", "hi"},
                                                                     {"sid", "s"}, {"ic", 0}, {"lmit", 3.5}}));
    EXPECT_EQ(login.code, Value("1"));
    EXPECT_EQ(login.userName, Value(42));
    EXPECT_EQ(login.urserPwd, Value("pw"));
    EXPECT_EQ(login.mesage, Value("hi"));
    EXPECT_EQ(login.isCancel, Value(0));
    EXPECT_EQ(login.lmitTime, Value(3.5));
    EXPECT_FALSE(login.sign.has_value());
    EXPECT_FALSE(login.rzStatus.has_value());

    // RegisterResult takes its message from "d", not "x" as LoginResult does.
    sdk::RegisterResult reg = sdk::RegisterResult::responseWithDic(dict({{"z", 1}, {"d", "taken"}, {"e", "t"}}));
    EXPECT_EQ(reg.mesage, Value("taken"));
    EXPECT_FALSE(reg.sinceTime.has_value());  // never filled

    sdk::PtbPay ptb = sdk::PtbPay::responseWithDic(dict({{"z", 1}, {"b", "O-1"}, {"c", "m"}}));
    EXPECT_EQ(ptb.orderID, Value("O-1"));
    EXPECT_EQ(ptb.mesage, Value("m"));
    EXPECT_EQ(sdk::AlipayInfo::responseWithDic(dict({{"c", "signed"}})).signStr, Value("signed"));
    // HelpQQAndTel reads QQ and TEL from the nested "data" dictionary. The top-level "code" is not
    // copied into its code field.
    sdk::HelpQQAndTel help = sdk::HelpQQAndTel::responseWithDic(dict({{"code", 1}, {"data", Value::Dictionary{{"b", "qq"}, {"z", "tel"}}}}));
    EXPECT_EQ(help.QQ, Value("qq"));
    EXPECT_EQ(help.TEL, Value("tel"));
    EXPECT_FALSE(help.code.has_value());
}

// status is a text conversion: the number 0 becomes "0", and a missing value becomes "(null)", the
// same text description gives for an absent field. content and noticeId stay raw Values.
TEST(ReplyModels, TextConversionsSayNullForAMissingValue) {
    sdk::GetNotice zero = sdk::GetNotice::responseWithDic(
        dict({{"code", 1}, {"data", Value::Dictionary{{"status", 0}, {"content", "c"}, {"id", 9}}}}));
    EXPECT_EQ(zero.status, "0");
    EXPECT_EQ(zero.content, Value("c"));
    EXPECT_EQ(zero.noticeId, Value(9));

    sdk::GetNotice none = sdk::GetNotice::responseWithDic(dict({{"code", 1}, {"msg", "m"}}));
    EXPECT_EQ(none.status, "(null)");
    EXPECT_FALSE(none.content.has_value());
    EXPECT_FALSE(none.noticeId.has_value());
    EXPECT_EQ(none.mesage, Value("m"));

    // A numeric timestamp under "data" comes back as its decimal text.
    EXPECT_EQ(sdk::WeiXinInfo::responseWithDic(dict({{"data", Value::Dictionary{{"timestamp", 1700000000}}}})).timestamp,
              "1700000000");
    EXPECT_EQ(sdk::WeiXinInfo::responseWithDic(dict({})).timestamp, "(null)");
}

// dataArray is filled only when "data" is an array. Each element becomes a record with "z" as
// orderID and "paytype" as Paytype. A dictionary under "data" leaves dataArray unset.
TEST(ReplyModels, ListsAreBuiltOnlyFromArrays) {
    Value::Array records{Value(Value::Dictionary{{"z", "A"}, {"paytype", 5}}), Value(Value::Dictionary{{"z", "B"}})};
    sdk::OrderRecords list = sdk::OrderRecords::responseWithDic(dict({{"data", records}}));
    ASSERT_TRUE(list.dataArray.has_value());
    ASSERT_EQ(list.dataArray->size(), 2u);
    EXPECT_EQ((*list.dataArray)[0].orderID, Value("A"));
    EXPECT_EQ((*list.dataArray)[0].Paytype, Value(5));
    EXPECT_EQ((*list.dataArray)[1].orderID, Value("B"));
    EXPECT_FALSE(list.code.has_value());
    EXPECT_FALSE(sdk::OrderRecords::responseWithDic(dict({{"data", Value::Dictionary{{"z", "A"}}}})).dataArray.has_value());

    sdk::PayWay ways = sdk::PayWay::responseWithDic(
        dict({{"code", 1}, {"data", Value::Array{Value(Value::Dictionary{{"z", 2}, {"b", "coin"}})}}}));
    // PayWay.data is a plain vector, so a "data" that is not an array gives an empty list rather
    // than an unset one.
    ASSERT_EQ(ways.data.size(), 1u);
    EXPECT_EQ(ways.data[0].code, Value(2));
    EXPECT_EQ(ways.data[0].mesage, Value("coin"));
    EXPECT_TRUE(sdk::PayWay::responseWithDic(dict({{"data", "x"}})).data.empty());
}

// Replies that are absent, an array, a string or a number fill no field. isMustRZ stays false and
// status becomes "(null)".
TEST(ReplyModels, OddRepliesFillNothing) {
    for (const ReplyField& reply : {ReplyField(), ReplyField(Value(Value::Array{Value(1)})), ReplyField(Value("z")),
                                    ReplyField(Value(7))}) {
        sdk::LoginResult login = sdk::LoginResult::responseWithDic(reply);
        EXPECT_FALSE(login.code.has_value());
        EXPECT_FALSE(login.isMustRZ);
        EXPECT_EQ(sdk::GetNotice::responseWithDic(reply).status, "(null)");
        EXPECT_FALSE(sdk::OrderRecords::responseWithDic(reply).dataArray.has_value());
    }
    // QxBaseResponse fills neither field, even from keys spelled exactly like them.
    sdk::QxBaseResponse base = sdk::QxBaseResponse::responseWithDic(dict({{"code", 1}, {"mesage", "m"}}));
    EXPECT_FALSE(base.code.has_value());
    EXPECT_FALSE(base.mesage.has_value());
}

}  // namespace
