// The sample's loopback server as scripts/run.sh starts it (the sample's replies), asked through
// the SDK's own transports: with --remember what the player did shows in the lists that list it,
// for the run and for that account only; without it every list answers as its table says,
// whatever was done. Each case starts from a reset server and a login.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/core/SdkServerFixture.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/NetWorkManager.h"

namespace velmo::test {
namespace {

using platform::Value;

// A request: its path, its fields, and whether it goes encoded (as the SDK sends that path).
struct Request {
    const char* path;
    Value::Dictionary fields;
    bool encoded;
};

class SampleServerMemory : public SdkServerFixture, public ::testing::WithParamInterface<bool> {
protected:
    std::vector<std::string> serverArguments() const override {
        std::vector<std::string> arguments{"--replies",
                                           std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample/sdk-replies.json"};
        if (GetParam())
            arguments.push_back("--remember");
        return arguments;
    }

    static std::string textAt(const Value& object, const char* key) { return member(object, key).asString(); }
    // The rows of a list reply: under "data", "c", "c"."lists", "lists", or the reply itself.
    static Value::Array rowsOf(const Value& reply) {
        for (const char* key : {"data", "c", "lists"}) {
            Value v = member(reply, key);
            if (v.array())
                return *v.array();
            if (Value lists = member(v, "lists"); lists.array())
                return *lists.array();
        }
        return reply.array() ? *reply.array() : Value::Array();
    }
    // The row whose `key` reads `value` (null when none).
    static Value rowWhere(const Value::Array& rows, const char* key, const std::string& value) {
        for (const Value& row : rows)
            if (textAt(row, key) == value)
                return row;
        return Value();
    }
    static Value userInfo(const Value& reply) { return member(member(reply, "c"), "uinfo"); }
    // A sub-account list showing that account under that name.
    static std::function<bool(const Value&)> lists(std::string username, std::string nickname) {
        return [=](const Value& r) { return textAt(rowWhere(rowsOf(r), "username", username), "nickname") == nickname; };
    }
    // A list whose first row says that.
    static std::function<bool(const Value&)> firstSays(std::string content) {
        return [=](const Value& r) { return !rowsOf(r).empty() && textAt(rowsOf(r).front(), "content") == content; };
    }

    // The reply the SDK's transport hands on (null when it failed).
    Value ask(const Request& r) {
        Value got;
        bool failed = false;
        auto success = [&got](const sdk::ReplyField& reply) { got = reply.value_or(Value()); };
        auto failure = [&failed](const platform::URLError&) { failed = true; };
        if (r.encoded)
            sdk::NetWorkManager::sharedInstance().PostCouponURL(r.path, r.fields, success, failure);
        else
            sdk::BVMTmxNetTool::sharedTool().PostWithURLString(r.path, r.fields, success, failure);
        settle();
        EXPECT_FALSE(failed) << r.path;
        return got;
    }
};

TEST_P(SampleServerMemory, WhatThePlayerDidShowsForTheRunOnlyWhenRemembered) {
    const Value::Dictionary player{{"z", Value("newbie7")}, {"username", Value("newbie7")}};
    // The player's request: its fields and the account's name under "username".
    auto mine = [](Value::Dictionary fields) {
        fields["username"] = Value("newbie7");
        return fields;
    };
    auto firstLike = [](int count, int own) {
        return [=](const Value& r) {
            Value review = rowWhere(rowsOf(r), "id", "1");
            return textAt(review, "good") == std::to_string(count) && textAt(review, "isgood") == std::to_string(own);
        };
    };
    struct Case {
        const char* what;
        Request action;
        Value::Dictionary refusal;  // a reply the table gives the action first; none: the sample's
        Request list;
        std::function<bool(const Value&)> shows;
    };
    const std::vector<Case> table = {
        {"a sub-account added, on the login list",
         {"loginxiao/addxiaohao", {{"z", Value("newbie7")}, {"x", Value("lucky3")}}, true}, {},
         {"loginxiao/xiaohao", player, true},
         lists("newbie7-3", "lucky3")},
        {"a sub-account added, on the management page",
         {"loginxiao/addxiaohao", {{"z", Value("newbie7")}, {"x", Value("lucky3")}}, true}, {},
         {"Sdkhome/myxiaohao", player, true},
         lists("newbie7-3", "lucky3")},
        {"a sub-account added, on the coupon centre's picker",
         {"loginxiao/addxiaohao", {{"z", Value("newbie7")}, {"x", Value("lucky3")}}, true}, {},
         {"Sdkdetailxiao/allRecord", mine({{"cid", Value("0")}}), false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "id", "3"), "nickname") == "lucky3"; }},
        {"a sub-account renamed, on the management page",
         {"Sdkhome/editxiaohao", mine({{"xiaohao", Value("newbie7-2")}, {"nickname", Value("月亮")}}), true}, {},
         {"Sdkhome/myxiaohao", player, true},
         lists("newbie7-2", "月亮")},
        {"a sub-account renamed, on the login list",
         {"Sdkhome/editxiaohao", mine({{"xiaohao", Value("newbie7-2")}, {"nickname", Value("月亮")}}), true}, {},
         {"loginxiao/xiaohao", player, true},
         lists("newbie7-2", "月亮")},
        {"a review written",
         {"Sdkcomments/commit", mine({{"content", Value("great stars")}}), false}, {},
         {"Sdkcomments/get", mine({{"pagecode", Value("1")}}), false},
         firstSays("great stars")},
        {"a reply written",
         {"Sdkcomments/commit", mine({{"content", Value("me too")}, {"pid", Value("1")}}), false}, {},
         {"Sdkcomments/listscomments", mine({{"comments_id", Value("1")}, {"pagecode", Value("1")}}), false},
         firstSays("me too")},
        {"a review liked",
         {"Sdkcomments/good", mine({{"comments_id", Value("1")}}), false}, {},
         {"Sdkcomments/get", mine({{"pagecode", Value("1")}}), false},
         firstLike(4, 1)},
        {"the phone bound, masked",
         {"Sdkhome/bdtel", mine({{"tel", Value("13800001234")}}), true}, {},
         {"sdkhomexiao/index", player, true},
         [](const Value& r) {
             return textAt(userInfo(r), "ismobile") == "1" && textAt(userInfo(r), "mobile") == "138****1234";
         }},
        {"the real name checked",
         {"login/idcheck", {{"i", Value("newbie7")}, {"r", Value("Zhang San")}, {"id", Value("110101199003071234")}}, true},
         {},
         {"sdkhomexiao/index", player, true},
         [](const Value& r) { return textAt(userInfo(r), "id_card") == "1"; }},
        {"a gift received",
         {"Card1/receive", mine({{"cardid", Value("1")}}), true}, {},
         {"Sdkdetail1/card", mine({}), false},
         [](const Value& r) {
             Value gift = rowWhere(rowsOf(r), "id", "1");
             return textAt(gift, "status") == "1" && !textAt(gift, "code").empty();
         }},
        {"a message read, on its list",
         {"Mynews/news", mine({{"id", Value("7")}}), false}, {},
         {"Mynews/listnews", mine({}), false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "id", "7"), "status") == "1"; }},
        {"a message read, on the unread count",
         {"Mynews/news", mine({{"id", Value("7")}}), false}, {},
         {"sdkhomexiao/index", player, true},
         [](const Value& r) { return textAt(userInfo(r), "weidu") == "1"; }},
        {"a coupon taken, in the coupon centre",
         {"Sdkdetailxiao/getcoupon", mine({{"cid", Value("2")}, {"xiaohao_id", Value("1")}}), true}, {},
         {"Sdkdetailxiao/couponlists", mine({{"xiaohao_id", Value("1")}}), false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(member(r, "c")), "cid", "2"), "is_get") == "1"; }},
        {"a coupon taken, on its picker",
         {"Sdkdetailxiao/getcoupon", mine({{"cid", Value("2")}, {"xiaohao_id", Value("1")}}), true}, {},
         {"Sdkdetailxiao/record", mine({{"cid", Value("2")}}), false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "id", "1"), "status") == "已领"; }},
        {"all coupons taken, on the picker for all",
         {"Sdkdetailxiao/getcouponall", mine({{"gid", Value("1001")}, {"xiaohao_id", Value("1")}}), true}, {},
         {"Sdkdetailxiao/allRecord", mine({{"cid", Value("0")}}), false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "id", "1"), "status") == "已领"; }},
        {"a coupon taken, among the sub-account's usable coupons",
         {"Sdkdetailxiao/getcoupon", mine({{"cid", Value("2")}, {"xiaohao_id", Value("1")}}), true}, {},
         {"Sdkhomexiao/mycoupon", mine({{"xiaohao_id", Value("1")}, {"status", Value("1")}}), false},
         [](const Value& r) { return !textAt(rowWhere(rowsOf(r), "coupon_money", "30"), "end_time").empty(); }},
        {"a coupon taken, in the pay centre's picker",
         {"Sdkdetailxiao/getcoupon", mine({{"cid", Value("2")}, {"xiaohao_id", Value("1")}}), true}, {},
         {"payxiao/getcoupons", {{"z", Value("newbie7")}, {"xiaohao_id", Value("1")}, {"mm", Value("500")}}, true},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "cid", "2"), "av") == "1"; }},
        // What the server refuses did not happen.
        {"a refused review",
         {"Sdkcomments/commit", mine({{"content", Value("great stars")}}), false},
         {{"a", Value(0.0)}, {"b", Value("含有敏感词")}},
         {"Sdkcomments/get", mine({{"pagecode", Value("1")}}), false},
         nullptr},
        {"a refused sub-account",
         {"loginxiao/addxiaohao", {{"z", Value("newbie7")}, {"x", Value("lucky3")}}, true},
         {{"code", Value(0.0)}, {"msg", Value("小号已满")}},
         {"Sdkhome/myxiaohao", player, true},
         nullptr},
        {"a refused like",
         {"Sdkcomments/good", mine({{"comments_id", Value("1")}}), false},
         {{"a", Value(0.0)}, {"b", Value("已点赞")}},
         {"Sdkcomments/get", mine({{"pagecode", Value("1")}}), false},
         nullptr},
    };
    bool remembering = GetParam();
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        resetServer();
        ask({"login/dologin", {{"z", Value("newbie7")}, {"b", Value("star123")}}, true});
        if (!c.refusal.empty())
            setReplies({{c.action.path, Value(Value::Array{Value(c.refusal)})}});
        Value before = ask(c.list);
        ask(c.action);
        Value after = ask(c.list);
        if (c.shows && remembering) {
            EXPECT_FALSE(c.shows(before)) << before.toJson();
            EXPECT_TRUE(c.shows(after)) << after.toJson();
            // And it stays for the run: the list says so again.
            EXPECT_TRUE(c.shows(ask(c.list)));
        } else {
            EXPECT_EQ(after, before) << "nothing remembered";
        }
    }
}

// Each account has its own memory: what one did shows to it alone, a second account starts from
// the replies file; a call naming an account that never logged in changes nothing and reads none;
// an action on a sub-account of another account is not kept.
TEST_P(SampleServerMemory, EachAccountSeesOnlyWhatItDid) {
    if (!GetParam())
        GTEST_SKIP() << "nothing is remembered";
    auto of = [](const char* account, Value::Dictionary fields) {
        fields["username"] = Value(account);
        fields["z"] = Value(account);
        fields["i"] = Value(account);
        return fields;
    };
    // What an account's screens are given: each list the memory lays something over.
    auto screens = [&](const char* account) {
        std::vector<Value> shown;
        for (const Request& r : std::vector<Request>{
                 {"loginxiao/xiaohao", of(account, {}), true},
                 {"Sdkhome/myxiaohao", of(account, {}), true},
                 {"sdkhomexiao/index", of(account, {}), true},
                 {"Sdkcomments/get", of(account, {{"pagecode", Value("1")}}), false},
                 {"Mynews/listnews", of(account, {}), false},
                 {"Sdkdetail1/card", of(account, {}), false},
                 {"Sdkdetailxiao/couponlists", of(account, {{"xiaohao_id", Value("1")}}), false},
                 {"Sdkdetailxiao/record", of(account, {{"cid", Value("1")}}), false},
                 {"Sdkhomexiao/mycoupon", of(account, {{"xiaohao_id", Value("1")}, {"status", Value("1")}}), false},
             })
            shown.push_back(ask(r));
        return shown;
    };
    auto act = [&](const char* account) {
        for (const Request& r : std::vector<Request>{
                 {"loginxiao/addxiaohao", of(account, {{"x", Value("lucky3")}}), true},
                 {"Sdkhome/editxiaohao", of(account, {{"xiaohao", Value(std::string(account) + "-1")},
                                                      {"nickname", Value("月亮")}}), true},
                 {"Sdkhome/bdtel", of(account, {{"tel", Value("13900139000")}}), true},
                 {"login/idcheck", of(account, {{"r", Value("Zhang San")}, {"id", Value("110101199003071234")}}), true},
                 {"Sdkcomments/good", of(account, {{"comments_id", Value("1")}}), false},
                 {"Sdkcomments/commit", of(account, {{"content", Value("great stars")}}), false},
                 {"Mynews/news", of(account, {{"id", Value("7")}}), false},
                 {"Card1/receive", of(account, {{"cardid", Value("1")}}), true},
                 {"Sdkdetailxiao/getcoupon", of(account, {{"cid", Value("1")}, {"xiaohao_id", Value("1")}}), true},
             })
            ask(r);
    };
    ask({"login/dologin", {{"z", Value("newbie7")}, {"b", Value("star123")}}, true});
    std::vector<Value> fresh = screens("newbie7");
    ask({"login/dologin", {{"z", Value("stargazer8")}, {"b", Value("star123")}}, true});
    std::vector<Value> second = screens("stargazer8");

    act("newbie7");
    std::vector<Value> first = screens("newbie7");
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_NE(first[i], fresh[i]) << "list " << i << ": what the first account did shows to it";
    EXPECT_EQ(screens("stargazer8"), second) << "and to no other account";

    // A call naming an account that never logged in, or a sub-account of another account.
    std::vector<Value> ghost = screens("ghost");
    act("ghost");
    EXPECT_EQ(screens("ghost"), ghost) << "an account that never logged in keeps nothing";
    ask({"Sdkhome/editxiaohao", of("stargazer8", {{"xiaohao", Value("newbie7-2")}, {"nickname", Value("冒名")}}), true});
    ask({"Sdkdetailxiao/getcoupon", of("stargazer8", {{"cid", Value("2")}, {"xiaohao_id", Value("9")}}), true});
    EXPECT_EQ(screens("stargazer8"), second) << "a ghost's or a stranger's sub-account's actions are not kept";
    EXPECT_EQ(screens("newbie7"), first);

    // The second account's own actions show to it, the first's memory stays its own.
    act("stargazer8");
    std::vector<Value> secondAfter = screens("stargazer8");
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_NE(secondAfter[i], second[i]) << "list " << i;
    EXPECT_EQ(screens("newbie7"), first);
}

// The WeChat way's answer names a page of this server, and that page is the sample's own (not a
// bare page naming its path), with or without --remember.
TEST_P(SampleServerMemory, TheWeChatPageIsAnswered) {
    Value pay = ask({"Wxh5Billion/h5pay", {{"x", Value("ord-1")}}, true});
    std::string page = textAt(pay, "data");
    std::string prefix = serverUrl() + "h5/wxpage?x=ord-1";
    EXPECT_EQ(page, prefix);
    std::string html = rawHttpGet(port, "/h5/wxpage?x=ord-1");
    EXPECT_NE(html.find("微信支付"), std::string::npos) << html;
    EXPECT_EQ(html.find("<body>h5/wxpage</body>"), std::string::npos) << html;
}

INSTANTIATE_TEST_SUITE_P(Server, SampleServerMemory, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Remembering" : "Forgetting";
                         });

}  // namespace
}  // namespace velmo::test
