// The account calls: the keys each sends, each reply branch, the failure texts, and what they
// leave in the shared state.

#include <gtest/gtest.h>

#include "sdk/core/SdkCallTable.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/state/SdkStorage.h"

using namespace velmo;
using platform::Value;
using Dictionary = Value::Dictionary;
using test::CallRow;
using test::d;
using test::failedInto;
using test::failedWithCodeInto;
using test::t;
namespace login = sdk::QxLoginAPI;

namespace {

// Each row given to run holds a call name, an action that appends its outcome to a string, the
// path and fields the request must carry, the scripted reply and the expected outcome text.
// runAgainstClosedPort runs rows with nothing listening, so those rows give no path or fields.
class AccountCalls : public test::SdkCallTable {
protected:
    // The shared state where logins leave their token, user name and box address, read after the
    // calls.
    sdk::ShareVale& state() { return *sdk::ShareVale::sharedInstance(); }

    // Appends "ok <code> <user name>". d() prints a missing value as "(null)", as in "ok 1 (null)"
    // for a reply without b.
    static std::function<void(const sdk::LoginResult&)> loginInto(std::string& out) {
        return [&out](const sdk::LoginResult& r) { out += "ok " + d(r.code) + " " + d(r.userName); };
    }
    // Every login sends these five keys. extra adds the call's own keys and would replace a base
    // key of the same name.
    static Dictionary loginFields(Dictionary extra) {
        Dictionary fields{{"c", "3"}, {"d", "g7"}, {"e", kIdfa}, {"f", "c3"}, {"x", "a5"}};
        for (auto& [k, v] : extra)
            fields.insert_or_assign(k, v);
        return fields;
    }
    // A reply whose body is this text rather than encoded data, used for the undecodable-reply
    // case.
    static Value raw(const char* body) { return Value(Dictionary{{"raw", body}}); }

    // A phone-login row with a fixed number and code; only the reply and the outcome change
    // between rows.
    CallRow phoneLogin(Value reply, std::string outcome) {
        return {"phone login", [](std::string& o) {
                    login::doPhoneYzmLoginWithNumber("13800000000", "1234", loginInto(o), failedWithCodeInto(o));
                },
                "Login/telregister", loginFields({{"z", "13800000000"}, {"h", "12.1"}, {"i", "1234"}}), reply,
                outcome};
    }
};

TEST_F(AccountCalls, LoginsSendTheirKeysAndBranchOnZ) {
    // The expected b is the password itself, with its &, = and non-ASCII character in place.
    Dictionary dologin = loginFields({{"z", "bob"}, {"b", "p&w=中"}});
    auto passwordLogin = [](std::string& o) {
        login::LonginWithUsername("bob", "p&w=中", AccountCalls::loginInto(o), failedWithCodeInto(o));
    };
    // z decides the result. A z of 1, or "1" as text, succeeds; any other value fails with x as
    // the message and z as the code. An undecodable reply fails with neither, printed "nil|nil".
    // Registration takes its failure message from d, not x.
    run({
        phoneLogin(Value(Dictionary{{"z", 1}, {"b", "bob"}, {"tk", "T-9"}, {"url", "box://u"}}), "ok 1 bob"),
        phoneLogin(Value(Dictionary{{"z", 3}, {"x", "wrong code"}}), "failed wrong code|3"),
        {"password login, z as text", passwordLogin, "login/dologin", dologin,
         Value(Dictionary{{"z", "1"}, {"b", "bob"}, {"url", "box://w"}}), "ok 1 bob"},
        {"password login refused", passwordLogin, "login/dologin", dologin, Value(Dictionary{{"z", 0}, {"x", "no"}}),
         "failed no|0"},
        {"password login, undecodable reply", passwordLogin, "login/dologin", dologin, raw("garbage"),
         "failed nil|nil"},
        {"register", [](std::string& o) {
             login::registerNewWithUsername("bob", "pw", [&o](const sdk::RegisterResult& r) { o += "ok " + d(r.userName); },
                                          failedInto(o));
         },
         "login/register", loginFields({{"z", "bob"}, {"b", "pw"}, {"h", "12.1"}}),
         Value(Dictionary{{"z", 2}, {"d", "name taken"}, {"x", "other"}}), "failed name taken"},
    });
    EXPECT_EQ(state().iosWapBoxUrl, "box://w");
}

TEST_F(AccountCalls, PhoneLoginStoresTheTokenOnlyWhenTheReplyHasOne) {
    run({phoneLogin(Value(Dictionary{{"z", 1}, {"tk", "T-9"}, {"url", "box://u"}}), "ok 1 (null)")});
    EXPECT_EQ(state().loginToken(), "T-9");
    EXPECT_EQ(state().iosWapBoxUrl, "box://u");
    // A success reply without tk or url clears the stored token and box address instead of keeping
    // the old ones.
    run({phoneLogin(Value(Dictionary{{"z", 1}}), "ok 1 (null)")});
    EXPECT_EQ(state().loginToken(), std::nullopt);
    EXPECT_EQ(state().iosWapBoxUrl, std::nullopt);
}

TEST_F(AccountCalls, TokenLoginSendsTheStoredToken) {
    auto tokenLogin = [](std::string& o) { login::doNoPwdLoginWithSuccess(AccountCalls::loginInto(o), failedWithCodeInto(o)); };
    // With no token stored, the request has no tk key at all. The success stores T-2, which the
    // second run must then send.
    run({{"no token stored", tokenLogin, "Login/auto_login", loginFields({{"z", "alice"}, {"b", ""}}),
          Value(Dictionary{{"z", 1}, {"tk", "T-2"}}), "ok 1 (null)"}});
    EXPECT_EQ(state().loginToken(), "T-2");
    run({{"token stored", tokenLogin, "Login/auto_login", loginFields({{"z", "alice"}, {"b", ""}, {"tk", "T-2"}}),
          Value(Dictionary{{"z", 5}, {"x", "expired"}}), "failed expired|5"}});
}

TEST_F(AccountCalls, CodesChecksNoticesAndRoles) {
    auto smsCode = [](std::string& o) {
        login::getSdkCodeWithNumber("138", "", "8", [&o](const sdk::QxBaseResponse& r) { o += "ok " + d(r.mesage); },
                                  failedInto(o));
    };
    auto realName = [](std::string& o) {
        login::postRealNameToServerWithRealName("张三", "110101199001011234",
                                              [&o](const sdk::rzResult& r) { o += "ok " + std::to_string(r.isMustRZ); },
                                              failedInto(o));
    };
    auto notice = [](std::string& o) {
        login::GetNoticeWithSuccess([&o](const sdk::GetNotice& n) { o += "ok " + n.status + " " + d(n.content); },
                                  failedWithCodeInto(o));
    };
    auto role = [](Dictionary info) {
        return [info](std::string& o) { login::SetRoleInfoWithInfoDic(info, [&o] { o += "ok"; }, failedInto(o)); };
    };
    Dictionary smsFields{{"sj", "138"}, {"username", ""}, {"type", "8"}};
    Dictionary noticeFields{{"z", "alice"}, {"b", "c3"}, {"c", "g7"}};
    Dictionary roleInfo{{"roleId", "r1"}, {"roleName", "Hero"}, {"roleLevel", 12}, {"zoneId", "z1"}, {"zoneName", "东区"}};
    Dictionary roleFields{{"z", "alice"}, {"b", "g7"}, {"c", "r1"}, {"d", "Hero"}, {"e", 12},
                          {"f", "z1"}, {"x", "东区"}, {"i", "a5"}, {"xh", "alt"}};
    // Adding ext to the role info adds an h field; without ext no h is sent.
    Dictionary roleWithExt = roleInfo;
    roleWithExt["ext"] = "e";
    Dictionary roleFieldsWithExt = roleFields;
    roleFieldsWithExt["h"] = "e";
    // The SMS code call succeeds on a of 1 with its fixed text and fails with b. Real name reads
    // frz into isMustRZ, so "0" becomes 0. The notice needs code 1 and reads status and content
    // from data; any other code fails with a fixed text and that code. A refused role gets a fixed
    // text.
    run({
        {"sms code sent", smsCode, "Sdkhome/yzm", smsFields, Value(Dictionary{{"a", 1}}), "ok 验证码已发送"},
        {"sms code refused", smsCode, "Sdkhome/yzm", smsFields, Value(Dictionary{{"a", 0}, {"b", "稍后再试"}}),
         "failed 稍后再试"},
        {"real name", realName, "login/idcheck",
         Dictionary{{"id", "110101199001011234"}, {"r", "张三"}, {"i", "alice"}, {"g", "g7"}},
         Value(Dictionary{{"z", 1}, {"frz", "0"}}), "ok 0"},
        {"real name refused", realName, "login/idcheck",
         Dictionary{{"id", "110101199001011234"}, {"r", "张三"}, {"i", "alice"}, {"g", "g7"}},
         Value(Dictionary{{"z", 0}, {"b", "号码有误"}}), "failed 号码有误"},
        {"notice", notice, "Sdkmsg/getmsg", noticeFields,
         Value(Dictionary{{"code", 1}, {"data", Value(Dictionary{{"status", 0}, {"content", "hi"}})}}), "ok 0 hi"},
        {"no notice", notice, "Sdkmsg/getmsg", noticeFields, Value(Dictionary{{"code", 2}, {"msg", "m"}}),
         "failed 获取失败|2"},
        {"role without ext", role(roleInfo), "User/setRole", roleFields, Value(Dictionary{{"code", 1}}), "ok"},
        {"role refused", role(roleWithExt), "User/setRole", roleFieldsWithExt, Value(Dictionary{{"code", 0}}),
         "failed 信息错误"},
    });
}

TEST_F(AccountCalls, OnlyMinusTwoAnswersTheOnlineTimeReport) {
    // The block runs for z of -2, given as a number or as text, and passes b as the message; the
    // text row has no b, so it prints nil. A z of 1 or 0 calls nothing.
    auto report = [](std::string& o) { login::doUploadUserOlineTimeBlock([&o](const sdk::OptionalText& m) { o += "stop " + t(m); }); };
    Dictionary fields{{"n", "alice"}, {"g", "g7"}};
    run({
        {"-2", report, "login/setTime", fields, Value(Dictionary{{"z", -2}, {"b", "时间到了"}}), "stop 时间到了"},
        {"-2 as text", report, "login/setTime", fields, Value(Dictionary{{"z", "-2"}}), "stop nil"},
        {"1", report, "login/setTime", fields, Value(Dictionary{{"z", 1}, {"b", "x"}}), ""},
        {"0", report, "login/setTime", fields, Value(Dictionary{{"z", 0}}), ""},
    });
}

// The logout report clears the user name on any reply, keeps it on a transport failure, and
// leaves the password in the keychain either way.
TEST_F(AccountCalls, LogoutClearsTheUserNameOnAnyReply) {
    state().setPassWord("secret");
    Dictionary fields{{"z", "alice"}, {"b", "3"}, {"c", "g7"}, {"e", "c3"}, {"f", "a5"}, {"h", "12.1"}, {"d", kIdfa}};
    run({{"logout", [](std::string&) { login::LonginOutSendToService(); }, "login/logout", fields,
          Value(Dictionary{{"z", 0}, {"b", "whatever"}}), ""}});
    // Any reply, even z of 0, clears the user name, and the password stays in the keychain.
    EXPECT_EQ(state().userName(), "");
    EXPECT_EQ(state().passWord(), "secret");

    state().setUserName("alice");
    // With nothing listening, the user name set just before survives.
    runAgainstClosedPort({{"logout unreached", [](std::string&) { login::LonginOutSendToService(); }, "", {}, Value(), ""}});
    EXPECT_EQ(state().userName(), "alice");
    EXPECT_EQ(state().passWord(), "secret");
}

TEST_F(AccountCalls, TransportFailuresGiveTheFixedTexts) {
    // When nothing is listening, most calls report 服务器错误, with 501 wherever a code is passed. The
    // token login reports 无法连接服务器 instead, and the online-time report calls nothing.
    runAgainstClosedPort({
        phoneLogin(Value(), "failed 服务器错误|501"),
        {"password login", [](std::string& o) { login::LonginWithUsername("b", "p", AccountCalls::loginInto(o), failedWithCodeInto(o)); }, "", {}, Value(),
         "failed 服务器错误|501"},
        {"token login", [](std::string& o) { login::doNoPwdLoginWithSuccess(AccountCalls::loginInto(o), failedWithCodeInto(o)); }, "", {}, Value(),
         "failed 无法连接服务器|501"},
        {"register", [](std::string& o) { login::registerNewWithUsername("b", "p", nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 服务器错误"},
        {"sms code", [](std::string& o) { login::getSdkCodeWithNumber("1", "", "8", nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 服务器错误"},
        {"real name", [](std::string& o) { login::postRealNameToServerWithRealName("n", "i", nullptr, failedInto(o)); }, "", {},
         Value(), "failed 服务器错误"},
        {"notice", [](std::string& o) { login::GetNoticeWithSuccess(nullptr, failedWithCodeInto(o)); }, "", {}, Value(),
         "failed 服务器错误|501"},
        {"role", [](std::string& o) { login::SetRoleInfoWithInfoDic({}, nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 服务器错误"},
        {"online time", [](std::string& o) { login::doUploadUserOlineTimeBlock([&o](const sdk::OptionalText&) { o += "called"; }); },
         "", {}, Value(), ""},
    });
}

TEST_F(AccountCalls, SavedAccountsKeepOnePairPerNameNewestLast) {
    // A login result with only the name and password set.
    auto result = [](const char* name, const char* password) {
        sdk::LoginResult r;
        r.userName = Value(name);
        r.urserPwd = Value(password);
        return r;
    };
    // An earlier version's clear-text list in the defaults is taken over, then removed there.
    Value::Array old{Value(Value::Array{Value("bob"), Value("old")})};
    sdk::SdkStorage::defaults().setObject(login::kSavedAccountsKey, Value(old));
    // Worked through: the old [bob, old] pair is taken over and carol is appended. Each bob write
    // then removes the earlier bob pair and appends the new one, leaving [carol c1], [bob b3].
    EXPECT_TRUE(login::userLoginInfoWriteToLocal(result("carol", "c1")));
    EXPECT_TRUE(login::userLoginInfoWriteToLocal(result("bob", "b2")));
    EXPECT_TRUE(login::userLoginInfoWriteToLocal(result("bob", "b3")));
    Value::Array expected{Value(Value::Array{Value("carol"), Value("c1")}), Value(Value::Array{Value("bob"), Value("b3")})};
    EXPECT_EQ(login::savedAccounts(), expected);
    // After the writes, the defaults key is empty and the list is held in the keychain.
    EXPECT_TRUE(sdk::SdkStorage::defaults().objectForKey(login::kSavedAccountsKey).isNull());
    EXPECT_EQ(sdk::QxKeyChain::load(login::kSavedAccountsKey), Value(expected));

    sdk::LoginResult nameless;
    nameless.urserPwd = Value("x");
    // A result without a user name is refused, and the saved list stays as it was.
    EXPECT_FALSE(login::userLoginInfoWriteToLocal(nameless));
    EXPECT_EQ(login::savedAccounts(), expected);
}

}  // namespace
