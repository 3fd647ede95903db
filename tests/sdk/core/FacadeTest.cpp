// The SDK facade: the login entry and its code conversion, the role report, the pay entry's
// argument order, the URL callbacks and the orientation mask.

#include <gtest/gtest.h>

#include "SdkFacadeFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/QxplSDK.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/VaVavInitUtil.h"

namespace velmo::test {
namespace {

using platform::Value;
using sdk::OptionalText;
using sdk::QxplSDK;

// Adds one helper to the facade fixture that drives the login entry's failure path through the
// recording screen.
class FacadeTest : public SdkFacadeFixture {
protected:
    // The login failure as the adapter hears it: "code|message".
    std::string loginFailure(const OptionalText& message, const OptionalText& code) {
        // The helper passes only a failure block, so the recording screen keeps the facade's own
        // failure adapter in screens->loginFailed. Calling that adapter with the message and code
        // texts shows what the game's block receives, with "nil" standing for a missing message.
        std::string heard;
        QxplSDK::loadLoginViewResultSuccess(nullptr, [&](int64_t c, const OptionalText& m) {
            heard = std::to_string(c) + "|" + m.value_or("nil");
        });
        // EXPECT rather than ASSERT because ASSERT_* only works in functions returning void. The
        // guard below keeps an empty std::function from being called, which would throw.
        EXPECT_TRUE(screens->loginFailed);
        if (screens->loginFailed)
            screens->loginFailed(message, code);
        return heard;
    }
};

// The code text reaches the game as its leading integer: "12abc" gives 12, while "abc" and a
// missing code give 0. Success passes its four texts through in order.
TEST_F(FacadeTest, LoginFailureCodesBecomeIntegersAndSuccessPassesThrough) {
    struct Case {
        OptionalText message, code;
        std::string heard;
    } cases[] = {
        {"服务器错误", "501", "501|服务器错误"},
        {"注销", "-9", "-9|注销"},
        {"bad", "abc", "0|bad"},
        {"partly", "12abc", "12|partly"},
        {std::nullopt, std::nullopt, "0|nil"},
    };
    // Each case opens a fresh login window, so the adapter kept from the previous case is
    // replaced.
    for (const Case& c : cases)
        EXPECT_EQ(loginFailure(c.message, c.code), c.heard) << c.code.value_or("nil");

    std::string success;
    QxplSDK::loadLoginViewResultSuccess(
        [&](const OptionalText& t, const OptionalText& n, const OptionalText& s, const OptionalText& r) {
            // All four texts are dereferenced, so the facade must hand each one on present.
            success = *t + "," + *n + "," + *s + "," + *r;
        },
        nullptr);
    screens->loginSuccess("t", "ann", "sig", "1");
    EXPECT_EQ(success, "t,ann,sig,1");
}

TEST_F(FacadeTest, AKnownUpdateAddressRefusesTheLoginWindowWithMinus10AndAPrompt) {
    sdk::VaVavInitUtil::sharedInstance().setUpdateUrl("https://example.com/update");
    std::string heard;
    // The message is dereferenced, so the refusal must carry one.
    QxplSDK::loadLoginViewResultSuccess(nullptr, [&](int64_t c, const OptionalText& m) { heard = std::to_string(c) + "|" + *m; });
    EXPECT_EQ(heard, "-10|SDK需要更新");
    EXPECT_TRUE(screens->calls.empty()) << "no login window";
    // The single subview is the update prompt; the login window was never opened.
    EXPECT_EQ(window->subviews().size(), 1u) << "the update prompt";

    // Neither an empty text nor a host without a scheme blocks the login. Null blocks are enough
    // here, since only the recorded window call matters.
    for (const char* notAnAddress : {"", "www.example.com"}) {
        sdk::VaVavInitUtil::sharedInstance().setUpdateUrl(std::string(notAnAddress));
        QxplSDK::loadLoginViewResultSuccess(nullptr, nullptr);
    }
    sdk::VaVavInitUtil::sharedInstance().setUpdateUrl(std::nullopt);
    QxplSDK::loadLoginViewResultSuccess(nullptr, nullptr);
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"QxLoginVC", "QxLoginVC", "QxLoginVC"}));
}

TEST_F(FacadeTest, RoleReportChecksItsFiveFieldsBeforeSending) {
    std::vector<int64_t> codes;
    auto record = [&](int64_t code) { codes.push_back(code); };
    // Both rows are missing a required field, one with an empty zone name and one with a missing
    // role name, and each is answered with 2 before anything is sent.
    QxplSDK::SetUserInfoDataWithRoleId("r1", "Ann", "3", "z1", "", "x", record);
    QxplSDK::SetUserInfoDataWithRoleId("r1", std::nullopt, "3", "z1", "Zone", "x", record);
    EXPECT_EQ(codes, (std::vector<int64_t>{2, 2})) << "answered at once";
    // settle() waits for every transfer, so an empty journal means no request was started, not
    // that one is still pending.
    settle();
    EXPECT_TRUE(journal().empty()) << "nothing sent";

    // The last argument may be missing: the request still goes out, and that field is sent as "".
    QxplSDK::SetUserInfoDataWithRoleId("r1", "Ann", "3", "z1", "Zone", std::nullopt, record);
    settle();
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "path").asString(), "User/setRole");
    Value fields = member(entry, "fields");
    EXPECT_EQ(member(fields, "c").asString(), "r1") << "role id";
    EXPECT_EQ(member(fields, "x").asString(), "Zone") << "zone name";
    EXPECT_EQ(member(fields, "h"), Value("")) << "a missing attach goes as the empty text";

    setReplies({{"User/setRole", Value(Value::Dictionary{{"code", 0}, {"msg", "no"}})}});
    QxplSDK::SetUserInfoDataWithRoleId("r1", "Ann", "3", "z1", "Zone", "o1", record);
    settle();
    EXPECT_EQ(codes, (std::vector<int64_t>{2, 2, 1, 0}));
}

TEST_F(FacadeTest, PayEntryReordersItsArgumentsForThePayCentre) {
    std::string heard;
    // The arguments arrive as role, money, service, product name, product description and
    // extension. The checks below show where each one lands in PayCentreRequest.
    QxplSDK::loadToPayVCWithroleid(
        "r1", "6.00", "s1", "Gems", "60 gems", "o1",
        [&](const OptionalText& status, const OptionalText& money) { heard = "ok " + *status + " " + *money; },
        [&](const OptionalText& error, int64_t code, const OptionalText& money) {
            heard = "failed " + *error + " " + std::to_string(code) + " " + *money;
        });
    // ASSERT, because the lines below read screens->pay and call blocks that exist only once the
    // pay centre has been opened.
    ASSERT_EQ(screens->calls, (std::vector<std::string>{"QxPayVC"}));
    const sdk::PayCentreRequest& pay = screens->pay;
    EXPECT_EQ(pay.roleId, "r1");
    EXPECT_EQ(pay.serviceId, "s1");
    EXPECT_EQ(pay.aliPayMoney, "6.00");
    EXPECT_EQ(pay.cpExtend, "o1");
    EXPECT_EQ(pay.productName, "Gems");
    EXPECT_EQ(pay.productDesc, "60 gems");
    // The code arrives as the text "-2" and reaches the game's block as the integer -2.
    screens->payFailed("取消支付", "-2", "6.00");
    EXPECT_EQ(heard, "failed 取消支付 -2 6.00");
    screens->paySuccess("9000", "6.00");
    EXPECT_EQ(heard, "ok 9000 6.00");
}

TEST_F(FacadeTest, UrlCallbacksTakeOnlyTheGameSchemeAndTrustedQuickLogins) {
    // Only a quick login whose source application equals this id is accepted.
    setSetting("sdk.companionAppId", Value("com.quorix.box"));
    int quickLogins = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer is removed at the end so the default centre never calls this lambda after the
    // test's locals are gone.
    auto token = center.addObserver("SendQuickLogin", [&](const platform::Notification&) { ++quickLogins; });
    const std::string result = "?result=%7B%22resultStatus%22%3A%229000%22%7D";
    struct Case {
        const char* name;
        std::string url, source;
        std::vector<std::string> screenCalls;
        OptionalText userName;
        int quickLogins;
    } cases[] = {
        {"safepay", "QuorixAliPayScheme1001://safepay/" + result, "com.alipay", {"QxPayPlug"}, std::nullopt, 0},
        {"other scheme", "QuorixAliPayScheme1002://safepay/" + result, "", {}, std::nullopt, 0},
        {"scheme case", "quorixalipayscheme1001://safepay/" + result, "", {}, std::nullopt, 0},
        {"other host", "QuorixAliPayScheme1001://elsewhere/", "", {}, std::nullopt, 0},
        {"quick login, two parts", "QuorixAliPayScheme1001://ZEB_QUICK&bob", "com.quorix.box", {}, std::nullopt, 0},
        {"quick login, foreign source", "QuorixAliPayScheme1001://ZEB_QUICK&bob&pw", "com.evil", {}, std::nullopt, 0},
        {"quick login, no source", "QuorixAliPayScheme1001://ZEB_QUICK&bob&pw", "", {}, std::nullopt, 0},
        {"quick login", "QuorixAliPayScheme1001://ZEB_QUICK&bob&s3cret", "com.quorix.box", {}, "bob", 1},
    };
    // The screen calls, the counter and the user name are reset for each row, so every row's
    // expectations stand on their own.
    for (const Case& c : cases) {
        screens->calls.clear();
        quickLogins = 0;
        sdk::ShareVale::sharedInstance()->setUserName(std::nullopt);
        // Rows without a source use handleOpenURL, which carries no source application, so a quick
        // login sent that way is refused.
        if (c.source.empty())
            QxplSDK::handleOpenURL(c.url);
        else
            QxplSDK::openURL(c.url, Value::Dictionary{{QxplSDK::kSourceApplicationKey, c.source}});
        EXPECT_EQ(screens->calls, c.screenCalls) << c.name;
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->userName(), c.userName) << c.name;
        EXPECT_EQ(quickLogins, c.quickLogins) << c.name;
    }
    // Checked once after the loop: the last row is the only accepted quick login, so the password
    // is its third part.
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->passWord(), "s3cret");
    EXPECT_EQ(screens->alipayResult, (Value::Dictionary{{"resultStatus", "9000"}}));
    EXPECT_FALSE(log.contains("s3cret")) << "the password is never logged";

    // The sourceApplication form takes the same rule.
    sdk::ShareVale::sharedInstance()->setUserName(std::nullopt);
    // This overload takes the source application as plain text instead of an options dictionary.
    QxplSDK::openURL("QuorixAliPayScheme1001://ZEB_QUICK&amy&pw2", std::string("com.quorix.box"));
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->userName(), "amy");
    center.removeObserver(token);
}

// An empty list and a missing setting both give 24, the same mask as the two landscape entries.
TEST_F(FacadeTest, OrientationMaskFromTheSupportedOrientations) {
    struct Case {
        Value orientations;
        uint32_t mask;
    } cases[] = {
        {Value(Value::Array{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}), 26},
        {Value(Value::Array{"UIInterfaceOrientationPortrait"}), 2},
        {Value(Value::Array{"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"}), 24},
        {Value(Value::Array{}), 24},
        {Value(), 24},
    };
    for (const Case& c : cases) {
        // setSetting rewrites settings.json and reloads it, so each case is read afresh.
        setSetting("UISupportedInterfaceOrientations", c.orientations);
        EXPECT_EQ(QxplSDK::supportedInterfaceOrientationsForWindow(), c.mask) << c.orientations.toJson();
    }
}

TEST_F(FacadeTest, LoginOutHidesTheButtonStopsItsTimerAndTellsTheServer) {
    sdk::ShareVale::sharedInstance()->setLoginStyle(1);
    sdk::ShareVale::sharedInstance()->setUserName("ann");
    sdk::BVMHelperBtn::shared().startTimer();
    // The pointer is kept because after the logout the button's timer is null and only this copy
    // can show the cancellation.
    auto timer = sdk::BVMHelperBtn::shared().timer();
    QxplSDK::LoginOut();
    EXPECT_TRUE(sdk::BVMHelperBtn::shared().isHidden());
    EXPECT_EQ(sdk::BVMHelperBtn::shared().timer(), nullptr);
    EXPECT_TRUE(timer->isCancelled());
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->loginStyle(), 2u);
    // This moves the clock to 400 s after the start and runs whatever came due. Only the logout
    // reaches the journal, so the cancelled timer sent nothing.
    at(400);
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/logout"})) << "no online-time report after the logout";
}

}  // namespace
}  // namespace velmo::test
