// The sample's loopback server as scripts/run.sh starts it (the sample's replies), asked through
// the SDK's own transports: with --remember what the player did shows in the lists that list it,
// for the run; without it every list answers as its table says, whatever was done. Each case
// starts from a reset server.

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
    // The rows of a list reply: under "data", "c", "c"."lists", or the reply itself.
    static Value::Array rowsOf(const Value& reply) {
        for (const char* key : {"data", "c"}) {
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
        {"a sub-account renamed, on the management page",
         {"Sdkhome/editxiaohao", {{"xiaohao", Value("newbie7-2")}, {"nickname", Value("月亮")}}, true}, {},
         {"Sdkhome/myxiaohao", player, true},
         lists("newbie7-2", "月亮")},
        {"a sub-account renamed, on the login list",
         {"Sdkhome/editxiaohao", {{"xiaohao", Value("newbie7-2")}, {"nickname", Value("月亮")}}, true}, {},
         {"loginxiao/xiaohao", player, true},
         lists("newbie7-2", "月亮")},
        {"a review written",
         {"Sdkcomments/commit", {{"content", Value("great stars")}, {"username", Value("newbie7")}}, false}, {},
         {"Sdkcomments/get", {{"pagecode", Value("1")}}, false},
         firstSays("great stars")},
        {"a reply written",
         {"Sdkcomments/commit", {{"content", Value("me too")}, {"pid", Value("1")}}, false}, {},
         {"Sdkcomments/listscomments", {{"comments_id", Value("1")}, {"pagecode", Value("1")}}, false},
         firstSays("me too")},
        {"the phone bound",
         {"Sdkhome/bdtel", {{"tel", Value("13800000000")}}, true}, {},
         {"sdkhomexiao/index", player, true},
         [](const Value& r) {
             return textAt(userInfo(r), "ismobile") == "1" && textAt(userInfo(r), "mobile") == "13800000000";
         }},
        {"a gift received",
         {"Card1/receive", {{"cardid", Value("1")}}, true}, {},
         {"Sdkdetail1/card", {}, false},
         [](const Value& r) {
             Value gift = rowWhere(rowsOf(r), "id", "1");
             return textAt(gift, "status") == "1" && !textAt(gift, "code").empty();
         }},
        {"a message read, on its list",
         {"Mynews/news", {{"id", Value("7")}}, false}, {},
         {"Mynews/listnews", {}, false},
         [](const Value& r) { return textAt(rowWhere(rowsOf(r), "id", "7"), "status") == "1"; }},
        {"a message read, on the unread count",
         {"Mynews/news", {{"id", Value("7")}}, false}, {},
         {"sdkhomexiao/index", player, true},
         [](const Value& r) { return textAt(userInfo(r), "weidu") == "1"; }},
        // What the server refuses did not happen.
        {"a refused review",
         {"Sdkcomments/commit", {{"content", Value("great stars")}}, false},
         {{"a", Value(0.0)}, {"b", Value("含有敏感词")}},
         {"Sdkcomments/get", {{"pagecode", Value("1")}}, false},
         nullptr},
        {"a refused sub-account",
         {"loginxiao/addxiaohao", {{"z", Value("newbie7")}, {"x", Value("lucky3")}}, true},
         {{"code", Value(0.0)}, {"msg", Value("小号已满")}},
         {"Sdkhome/myxiaohao", player, true},
         nullptr},
    };
    bool remembering = GetParam();
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        resetServer();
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
