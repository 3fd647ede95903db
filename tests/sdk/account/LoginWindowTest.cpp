// The login window over the loopback server, driven by the screen driver on the stepped clock:
// auto login, the chain after a login (the real-name form at 1.0 s, the notice's rule, the
// sub-account choice), failures and their blocks, the registration picture that goes to the album
// only when the player agrees, the success block only once the panel dropped out, the floating
// button, the window's release, the tabs and the agreement page; goldens of its screens; and a
// whole login from the channel adapter to its login notice.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "LoginScreenFixture.h"
#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UIProgressHUD.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxLoginVC.h"
#include "sdk/account/QxPhoneLoginView.h"
#include "sdk/account/QxPwdLoginView.h"
#include "sdk/account/QxRandomLoginView.h"
#include "sdk/account/QxSubView.h"
#include "sdk/channel/ChannelAdapter.h"
#include "sdk/core/SdkScreens.h"
#include "sdk/core/net/SdkHTTPClient.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/ui/QxBaseVC.h"
#include "sdk/ui/QxNavigationController.h"

namespace velmo::test {
namespace {

using namespace platform;

using Dict = Value::Dictionary;
using Array = Value::Array;

// A successful dologin reply: z 1, b the name, c the password to keep, d a sign, a sid, and rz,
// isck and nrz as text.
Value loginReply(Dict extra = {}) {
    Dict reply{{"z", Value(1)},     {"b", Value("player01")}, {"c", Value("pw-kept")}, {"d", Value("main-sign")},
               {"sid", Value("s1")}, {"rz", Value("0")},       {"isck", Value("1")},    {"nrz", Value("1")}};
    // Entries in extra replace the defaults; for example {{"rz", Value("1")}} makes the login ask
    // for the real-name form.
    for (auto& [key, value] : extra)
        reply[key] = value;
    return Value(reply);
}

// One sub-account. The success block later carries its login_time, username and sign as
// "1700000031|xh31|sub-sign".
Value subAccounts() {
    return Value(Dict{{"code", Value(1)},
                      {"data", Value(Array{Value(Dict{{"id", Value(31)}, {"nickname", Value("小号一")}, {"username", Value("xh31")},
                                                      {"sign", Value("sub-sign")}, {"login_time", Value("1700000031")},
                                                      {"lasttime", Value(1)}})})}});
}

// A successful notice reply. status, id and content are passed as Values, so a test can give any
// of them the wrong type.
Value notice(Value status, Value id, Value content) {
    return Value(Dict{{"code", Value(1)}, {"data", Value(Dict{{"status", status}, {"id", id}, {"content", content}})}});
}

class LoginWindowTest : public LoginScreenFixture {
protected:
    // Icons are drawn into the bundle for the goldens. By default the sub-account list answers,
    // and the register form's proposal suggests nothing.
    void SetUp() override {
        LoginScreenFixture::SetUp();
        paintIcons();
        setReplies({{"loginxiao/xiaohao", subAccounts()}, {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
    }

    // Opens the window as the facade does and finds its controller.
    void open() {
        // The success block records its four values joined by "|" and the failed block its two,
        // each missing value shown as "-".
        sdk::QxLoginVC::loadAlterLoginVCResultSuccess(
            [this](const sdk::OptionalText& t, const sdk::OptionalText& u, const sdk::OptionalText& s, const sdk::OptionalText& rz) {
                results.push_back("success " + t.value_or("-") + "|" + u.value_or("-") + "|" + s.value_or("-") + "|" +
                                  rz.value_or("-"));
            },
            [this](const sdk::OptionalText& m, const sdk::OptionalText& c) {
                results.push_back("failed " + m.value_or("-") + "|" + c.value_or("-"));
            });
        ASSERT_FALSE(UIApplication::shared().windows().empty());
        UIWindow* front = UIApplication::shared().windows().back();
        // The game's window comes first, so a back() equal to it means no login window opened.
        ASSERT_NE(front, game.get());
        // Kept as weak pointers, so a test can check that the window and controller were released
        // after a success.
        window = std::static_pointer_cast<UIWindow>(front->shared_from_this());
        auto navigation = std::static_pointer_cast<sdk::QxNavigationController>(window.lock()->rootViewController());
        vc = std::static_pointer_cast<sdk::QxLoginVC>(navigation->viewControllers().front());
        // Runs the window's first due work, such as an auto login's request.
        driver.runDue();
    }
    sdk::QxLoginVC& login() { return *vc.lock(); }
    // The controller's loginView, the panel that holds the forms; it is hidden while a notice
    // stands in front of it.
    UIView& panel() { return *login().loginView.lock(); }

    // The password page, filled and submitted.
    void passwordLogin(const char* name = "player01", const char* pwd = "secret1") {
        ASSERT_TRUE(driver.tapText("账号登录")) << driver.lastFailure();
        sdk::QxPwdLoginView& form = *login().pwdView();
        fill(form.nameF, name);
        fill(form.pwdF, pwd);
        // Taps only when the box is unticked, because a tap toggles it and the form keeps its tick
        // between attempts.
        if (!form.protocolBtn.lock()->isSelected()) {
            ASSERT_TRUE(driver.tap(*form.protocolBtn.lock()));
        }
        // Every driver step first waits for the loopback replies, so the login reply has been
        // handled when this tap returns.
        tapIn(form, "登录");
    }
    // The journal's paths in order, but for the register form's proposal at load.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const Value& entry : journal()) {
            // Left out because the register form asks for its proposal on its own whenever it is
            // shown.
            if (member(entry, "path").asString() != "login/oneRegister")
                out.push_back(member(entry, "path").asString());
        }
        return out;
    }
    // Moves the clock on, then lets the requests the last step sent be answered.
    void advance(double seconds) {
        driver.advance(seconds);
        // Requests sent by timers that came due during the step get their replies here, such as
        // the notice request due at 1 s.
        driver.runDue();
    }
    // True only for a view placed directly in the panel while the panel is visible; a null view
    // gives false.
    bool panelShows(const UIView* view) { return view && view->superview() == &panel() && !panel().isHidden(); }

    // Every screen of the login window in turn, as a player reaches it; `shown` is told each
    // one's name as it stands.
    void walkEveryScreen(const std::function<void(const char*)>& shown) {
        // rz 1 with frz 0 gives an optional real-name form. The notice has status 1, so it shows,
        // and the proposal fills the register form's name for its picture.
        setReplies({{"login/dologin", loginReply({{"rz", Value("1")}, {"frz", Value(0)}})},
                    {"Sdkmsg/getmsg", notice(Value(1), Value("9"), Value("亲爱的玩家：\n服务器将于今晚 23:00 维护，请提前下线。"))},
                    {"loginxiao/xiaohao", subAccounts()},
                    {"login/oneRegister", Value(Dict{{"z", Value(1)}, {"b", Value("vm_20240501")}})}});
        // The password form's picture shows this stored name.
        sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
        open();
        // One second lets the panel finish dropping in before the first picture.
        driver.advance(1);
        shown("phone");
        ASSERT_TRUE(driver.tapText("账号登录"));
        shown("password");
        ASSERT_TRUE(driver.tapText("忘记密码？"));
        shown("recovery");
        // Closes the recovery form by its ×, searching only the login window so the game's window
        // is left out.
        ASSERT_TRUE(driver.tap(*driver.find([&](UIView& v) { return ScreenDriver::textOf(v) == "×" && v.window() == window.lock().get(); })));
        ASSERT_TRUE(driver.tapText("一键注册"));
        ASSERT_TRUE(driver.tap(*login().randomView()->protocolBtn.lock()));  // the ticked box
        shown("register");
        ASSERT_TRUE(driver.tapText("账号登录"));
        passwordLogin();
        // The real-name form follows 1.0 s after the login reply, as rz 1 asks.
        driver.advance(1.0);
        driver.advance(3);  // the toasts are gone
        shown("realname");
        // Declining the optional form leads to the notice, and dismissing the notice leads to the
        // sub-account list.
        ASSERT_TRUE(driver.tapText("暂不认证"));
        driver.advance(3);
        shown("notice");
        ASSERT_TRUE(driver.tapText("我知道了"));
        driver.advance(3);
        shown("subaccounts");
    }

    std::weak_ptr<UIWindow> window;
    std::weak_ptr<sdk::QxLoginVC> vc;
    // Each call of the facade's blocks, as "success t|u|s|rz" or "failed m|c".
    std::vector<std::string> results;
};

// Only a loginStyle of 1 with auto login left on sends the stored name and password at open. Style
// 2, style 0 or isNotAutoLogin set send nothing.
TEST_F(LoginWindowTest, AutoLoginSendsTheStoredAccountOnlyAfterALoginWithAutoLoginOn) {
    struct Case {
        uint64_t loginStyle;
        bool notAuto;
        bool sent;
    };
    const Case cases[] = {{1, false, true}, {2, false, false}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        // A new server per case empties the journal, so each case counts only its own requests.
        resetServer();
        // The refusal stops a sent auto login before the chain that follows a login.
        setReplies({{"login/dologin", Value(Dict{{"z", Value(0)}, {"x", Value("no")}})}});
        std::shared_ptr<sdk::ShareVale> vale = sdk::ShareVale::sharedInstance();
        vale->setUserName(std::string("stored01"));
        vale->setPassWord(std::string("stored-pw"));
        vale->setLoginStyle(c.loginStyle);
        vale->setIsNotAutoLogin(c.notAuto);
        open();
        std::vector<Value> sent = requestsTo("login/dologin");
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.loginStyle << " " << c.notAuto;
        if (c.sent) {
            // Field z carries the name and b the password.
            EXPECT_EQ(field(sent[0], "z").asString() + "|" + field(sent[0], "b").asString(), "stored01|stored-pw")
                << member(sent[0], "fields").toJson();
        }
        // Hiding the window and dropping its root lets the next case's open find a new front
        // window.
        window.lock()->setHidden(true);
        window.lock()->setRootViewController(nullptr);
        driver.runDue();
    }
}

TEST_F(LoginWindowTest, ALoginStoresTheSessionAndShowsTheRealNameFormAtOneSecondNotBefore) {
    // frz 1 makes the real-name form mandatory, so its close button is hidden.
    setReplies({{"login/dologin", loginReply({{"rz", Value("1")}, {"frz", Value(1)}})}});
    open();
    driver.advance(0.6);  // the panel has dropped in
    passwordLogin();
    // passwordLogin returns once the reply has been handled, so now() marks the reply's time.
    double replied = driver.now();
    std::shared_ptr<sdk::ShareVale> vale = sdk::ShareVale::sharedInstance();
    EXPECT_EQ(vale->userName(), "player01");
    // The password kept is the reply's c, not the typed secret1.
    EXPECT_EQ(vale->passWord(), "pw-kept");
    EXPECT_EQ(vale->sid(), "s1");
    EXPECT_EQ(vale->isRz(), "1");
    EXPECT_EQ(vale->loginStyle(), 1u);
    // At 0.99 s there is no form and no request beyond the login; at 1.0 s the form sits in the
    // panel.
    driver.advance(replied + 0.99 - driver.now());
    EXPECT_FALSE(login().rzView() && login().rzView()->superview()) << "nothing at 0.99 s";
    EXPECT_EQ(paths(), std::vector<std::string>{"login/dologin"});
    driver.advance(replied + 1.0 - driver.now());
    ASSERT_TRUE(panelShows(login().rzView().get())) << "the real-name form at 1.0 s";
    EXPECT_TRUE(login().rzView()->closeBtn.lock()->isHidden()) << "mandatory: no way around it";
}

TEST_F(LoginWindowTest, ClosingAnOptionalRealNameFormGoesOnToTheNoticeAndTheSubAccounts) {
    // rz as the number 1 shows the form just as the text "1" does; frz 0 makes it optional.
    setReplies({{"login/dologin", loginReply({{"rz", Value(1)}, {"frz", Value(0)}})}});
    open();
    passwordLogin();
    driver.advance(1.0);
    ASSERT_TRUE(panelShows(login().rzView().get()));
    ASSERT_TRUE(driver.tapText("暂不认证")) << driver.lastFailure();
    // A zero-length step only runs due work, so the notice and sub-account requests get their
    // answers.
    advance(0);
    // Declining the form sends the notice request, and then the sub-account request.
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/dologin", "Sdkmsg/getmsg", "loginxiao/xiaohao"}));
    EXPECT_TRUE(panelShows(login().subNameView().get()));
}

TEST_F(LoginWindowTest, WithoutTheRealNameAskTheNoticeStepFollowsAtOneSecond) {
    // With rz "0" there is no real-name form; the notice request itself is due 1.0 s after the
    // reply.
    setReplies({{"login/dologin", loginReply({{"rz", Value("0")}})}});
    open();
    passwordLogin();
    double replied = driver.now();
    driver.advance(replied + 0.99 - driver.now());
    EXPECT_TRUE(requestsTo("Sdkmsg/getmsg").empty());
    driver.advance(replied + 1.0 - driver.now());
    EXPECT_EQ(requestsTo("Sdkmsg/getmsg").size(), 1u);
}

TEST_F(LoginWindowTest, ANoticeShowsOnStatusOneOrANewIdAndNeverWithoutTextContent) {
    struct Case {
        const char* what;
        Value reply;
        const char* stored;
        bool shown;
        const char* storedAfter;
    };
    // A notice shows when its status is 1, as a number or text, or when its id differs from the
    // stored one, and only if its content is text. A shown notice's id is stored. The number 5
    // matches a stored "5". A refused reply or one without JSON shows nothing and keeps the stored
    // id.
    const Case cases[] = {
        {"status 1, same id", notice(Value(1), Value("5"), Value("公告甲")), "5", true, "5"},
        {"status \"1\", same id", notice(Value("1"), Value("5"), Value("公告甲")), "5", true, "5"},
        {"status 0, same id", notice(Value(0), Value("5"), Value("公告甲")), "5", false, "5"},
        {"status 0, the same id as a number", notice(Value(0), Value(5), Value("公告甲")), "5", false, "5"},
        {"status 0, a new id", notice(Value(0), Value("6"), Value("公告乙")), "5", true, "6"},
        {"status 0, nothing stored yet", notice(Value(0), Value("6"), Value("公告乙")), nullptr, true, "6"},
        {"status 1, content null", notice(Value(1), Value("7"), Value(nullptr)), "5", false, "5"},
        {"status 1, content a number", notice(Value(1), Value("7"), Value(42)), "5", false, "5"},
        {"status 1, content an object", notice(Value(1), Value("7"), Value(Dict{})), "5", false, "5"},
        {"refused", Value(Dict{{"code", Value(0)}, {"msg", Value("无")}}), "5", false, "5"},
        {"no JSON", Value(Dict{{"raw", Value("<html>")}}), "5", false, "5"},
    };
    for (const Case& c : cases) {
        resetServer();
        setReplies({{"login/dologin", loginReply()}, {"loginxiao/xiaohao", subAccounts()}, {"Sdkmsg/getmsg", c.reply},
                    {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
        // A null stored value clears the notice id, which counts as a new id.
        sdk::ShareVale::sharedInstance()->setNoticeId(c.stored ? sdk::OptionalText(c.stored) : std::nullopt);
        // Style 0 keeps open from sending an auto login.
        sdk::ShareVale::sharedInstance()->setLoginStyle(0);
        open();
        passwordLogin();
        advance(1.0);
        // The notice's text is found by its outlet name within the login controller's view.
        UIView* text = driver.find([&](UIView& v) { return v.outletName() == "textView" && v.isDescendantOfView(login().view().get()); });
        EXPECT_EQ(text != nullptr, c.shown) << c.what;
        EXPECT_TRUE(panel().isHidden() == c.shown) << c.what << ": the panel waits behind a notice";
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->noticeId().value_or(""), c.storedAfter) << c.what;
        if (c.shown) {
            EXPECT_EQ(ScreenDriver::textOf(*text), (c.reply.dictionary()->at("data").dictionary()->at("content").asString()));
            // The sub-account request waits until the notice is dismissed.
            EXPECT_TRUE(requestsTo("loginxiao/xiaohao").empty()) << c.what << ": the sub-accounts wait";
            ASSERT_TRUE(driver.tapText("我知道了")) << driver.lastFailure();
            // Dismissing the notice leaves the login controller with no child controllers.
            EXPECT_EQ(login().childViewControllers().size(), 0u) << c.what;
        }
        driver.runDue();
        EXPECT_TRUE(panelShows(login().subNameView().get())) << c.what;
        // Every case ends on the sub-account list after exactly one request for it.
        EXPECT_EQ(requestsTo("loginxiao/xiaohao").size(), 1u) << c.what;
        window.lock()->setHidden(true);
        window.lock()->setRootViewController(nullptr);
        driver.runDue();
    }
}

// A notice reply a server drips (a byte every half second: never idle for the transport's 10 s)
// ends at the request deadline, 2 s here, as a transport failure: the panel's spinner goes with the
// notice step's failure and the sub-accounts follow, as when the server cannot be reached.
TEST_F(LoginWindowTest, ANoticeReplyDrippingPastTheDeadlineEndsTheSpinnerAndTheSubAccountsFollow) {
    // A request deadline of 2 s. The reply drips a byte every 0.5 s, so it never falls idle long
    // enough for the transport's 10 s limit.
    platform::Settings::override("sdk.requestDeadline", "2");
    // Installs makeSdkURLLoader's loader before anything is sent, so every request in this test
    // goes through it.
    sdk::SdkHTTPClient::Loader::install(sdk::makeSdkURLLoader());
    setReplies({{"login/dologin", loginReply()},
                {"loginxiao/xiaohao", subAccounts()},
                {"Sdkmsg/getmsg", Value(Dict{{"drip", Value(0.5)}, {"reply", notice(Value(1), Value("9"), Value("公告"))}})}});
    open();
    passwordLogin();
    EXPECT_NE(UIProgressHUD::HUDForView(panel()), nullptr) << "the spinner is up while the login goes on";
    // The deadline runs on the steady clock, not the driver's stepped one, so the wait is measured
    // in real time: at least 1.5 s for a 2 s deadline, and under 30 s.
    auto started = std::chrono::steady_clock::now();
    advance(1.0);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(requestsTo("Sdkmsg/getmsg").size(), 1u);
    EXPECT_GE(waited, 1.5) << "the reply dripped until the deadline";
    EXPECT_LT(waited, 30.0) << "and no longer (the whole reply needs minutes)";
    EXPECT_EQ(UIProgressHUD::HUDForView(panel()), nullptr) << "the spinner ended";
    EXPECT_TRUE(panelShows(login().subNameView().get()));
    EXPECT_EQ(requestsTo("loginxiao/xiaohao").size(), 1u);
    // Set back only here at the end; failed EXPECTs above do not return early.
    platform::Settings::override("sdk.requestDeadline", "");
}

// The login reply itself dripping: at the deadline the login fails as an unreachable server does,
// with its toast and the failed block's "服务器错误", and the spinner ends with the forms open.
TEST_F(LoginWindowTest, ALoginReplyDrippingPastTheDeadlineFailsWithServerErrorAndEndsTheSpinner) {
    platform::Settings::override("sdk.requestDeadline", "2");
    sdk::SdkHTTPClient::Loader::install(sdk::makeSdkURLLoader());
    setReplies({{"login/dologin", Value(Dict{{"drip", Value(0.5)}, {"reply", loginReply()}})}});
    open();
    auto started = std::chrono::steady_clock::now();
    passwordLogin();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(waited, 1.5) << "the reply dripped until the deadline";
    EXPECT_LT(waited, 30.0) << "and no longer";
    // A transport failure gives the failed block 服务器错误 with code 501.
    EXPECT_EQ(results, std::vector<std::string>{"failed 服务器错误|501"});
    EXPECT_EQ(lastToast(), "服务器错误");
    EXPECT_EQ(UIProgressHUD::HUDForView(panel()), nullptr) << "the spinner ended";
    EXPECT_FALSE(panel().isHidden()) << "the forms stay for another try";
    platform::Settings::override("sdk.requestDeadline", "");
}

TEST_F(LoginWindowTest, EachFailedAttemptToastsCallsTheFailedBlockOnceAndLeavesTheFormsOpen) {
    // The six replies answer the six attempts in turn: a refusal with text x, a dropped
    // connection, z 1 with an empty x and no name, z 1 without a password, a body without JSON,
    // and a JSON array.
    setReplies({{"login/dologin", Value(Array{Value(Dict{{"z", Value(0)}, {"x", Value("密码错误")}}),
                                              Value(Dict{{"drop", Value(true)}}),
                                              Value(Dict{{"z", Value(1)}, {"x", Value("")}}),
                                              Value(Dict{{"z", Value(1)}, {"b", Value("player01")}}),
                                              Value(Dict{{"raw", Value("]]")}}),
                                              Value(Dict{{"reply", Value(Array{Value(1)})}})})}});
    // A name set beforehand, so a failure that stored anything would show.
    sdk::ShareVale::sharedInstance()->setUserName(std::string("before"));
    open();
    const std::vector<std::string> expected = {
        "failed 密码错误|0",
        "failed 服务器错误|501",
        "failed 服务器错误|501",  // "z" 1 without a user name or password
        "failed 服务器错误|501",  // without a password
        "failed 服务器错误|501",  // no JSON
        "failed 服务器错误|501",  // JSON, but no object
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        passwordLogin();
        ASSERT_EQ(results.size(), i + 1);
        EXPECT_EQ(results.back(), expected[i]);
        // The toast equals the block's message: substr(7, …) skips "failed " and stops at '|', so
        // "failed 密码错误|0" gives 密码错误.
        EXPECT_EQ(lastToast(), expected[i].substr(7, expected[i].find('|') - 7));
        EXPECT_FALSE(panel().isHidden());
        EXPECT_TRUE(panelShows(login().pwdView()->superview()) || login().pwdView()->window());
        // The tab title stays on the password page after each failure.
        EXPECT_EQ(login().nowBtn()->currentTitle(), "账号登录");
    }
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->userName(), "before") << "a failed login stores nothing";
    // Two more seconds bring no notice request and no spinner: no part of the chain after a login
    // starts.
    driver.advance(2);
    EXPECT_EQ(requestsTo("Sdkmsg/getmsg").size(), 0u);
    EXPECT_EQ(UIProgressHUD::HUDForView(panel()), nullptr);
}

TEST_F(LoginWindowTest, ThePhoneLoginSendsTheNumberAndCodeAndKeepsOnlyACompleteReplysAccount) {
    // The first "z" 1 reply lacks the password: a failed login that stores nothing.
    setReplies({{"Login/telregister", Value(Array{Value(Dict{{"z", Value(1)}, {"b", Value("phone-user")}}),
                                                  loginReply({{"b", Value("phone-user")}, {"c", Value("phone-pw")}})})}});
    sdk::ShareVale::sharedInstance()->setUserName(std::string("before"));
    open();
    sdk::QxPhoneLoginView& form = *login().phoneView();
    // Eleven letters pass the form's length rule; the server is left to judge digits.
    fill(form.phoneF, "abcdefghijk");
    fill(form.codeF, "1234");
    ASSERT_TRUE(driver.tap(*form.protocolBtn.lock()));
    tapIn(form, "登录");
    std::vector<Value> sent = requestsTo("Login/telregister");
    ASSERT_EQ(sent.size(), 1u) << "11 non-digits reach the server";
    // Field z carries the number and i the code.
    EXPECT_EQ(field(sent[0], "z").asString() + "|" + field(sent[0], "i").asString(), "abcdefghijk|1234")
        << member(sent[0], "fields").toJson();
    // The first reply has no c, so it fails with 501 and the stored name stays "before".
    EXPECT_EQ(results, std::vector<std::string>{"failed 服务器错误|501"});
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->userName(), "before");
    tapIn(form, "登录");
    // The second reply is complete and stores its account. The success block waits for the
    // sub-account choice, so results still holds only the failure.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->userName(), "phone-user");
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->passWord(), "phone-pw");
}

TEST_F(LoginWindowTest, TheRegistrationPictureGoesToTheAlbumOnlyWhenThePlayerAgrees) {
    struct Case {
        const char* what;
        const char* choice;
        const char* access;
        bool toast;
        size_t files;
        double loginAfter;
    };
    // Saving with album access granted toasts 注册成功，已截图, writes one file and logs in 1.0 s after
    // the choice. Denied access, or not saving, writes nothing and logs in at once.
    const Case cases[] = {
        {"save, album granted", "保存", "granted", true, 1, 1.0},
        {"save, album denied", "保存", "denied", false, 0, 0},
        {"do not save", "不保存", "granted", false, 0, 0},
    };
    for (const Case& c : cases) {
        resetServer();
        // Registration succeeds, and the refused dologin ends each case before the chain that
        // follows a login.
        setReplies({{"login/register", Value(Dict{{"z", Value(1)}})},
                    {"login/dologin", Value(Dict{{"z", Value(0)}, {"x", Value("stop here")}})},
                    {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
        // The album is emptied, so albumFiles counts only this case's picture.
        std::filesystem::remove_all(PhotoAlbum::folder());
        platform::Settings::override("photos.access", c.access);
        open();
        advance(0.6);  // the panel has dropped in, as the player sees it
        ASSERT_TRUE(driver.tapText("一键注册")) << driver.lastFailure();
        sdk::QxRandomLoginView& form = *login().randomView();
        fill(form.nameF, "newuser1");
        fill(form.pwdF, "newpass1");
        ASSERT_TRUE(driver.tap(*form.protocolBtn.lock()));
        tapIn(form, "注册并登录");
        UIAlertController* ask = UIAlertController::presentedAlertWithTitle("提示");
        ASSERT_NE(ask, nullptr) << c.what;
        EXPECT_EQ(ask->message(), "是否将账号密码截图 保存到相册？");
        // No login is sent while the player is being asked.
        EXPECT_TRUE(requestsTo("login/dologin").empty()) << c.what;
        size_t toasts = driver.toasts().size();
        ASSERT_TRUE(driver.tapAlertButton(c.choice)) << driver.lastFailure();
        double chosen = driver.now();
        if (c.loginAfter > 0) {
            // One hundredth of a second before the delay there is still no login; for the cases
            // that log in at once, the step below is zero.
            driver.advance(chosen + c.loginAfter - 0.01 - driver.now());
            EXPECT_TRUE(requestsTo("login/dologin").empty()) << c.what;
        }
        driver.advance(chosen + c.loginAfter - driver.now());
        std::vector<Value> logins = requestsTo("login/dologin");
        ASSERT_EQ(logins.size(), 1u) << c.what;
        EXPECT_EQ(field(logins[0], "z").asString() + "|" + field(logins[0], "b").asString(), "newuser1|newpass1")
            << member(logins[0], "fields").toJson();
        bool toasted = false;
        // Searches only the toasts added after the choice.
        for (size_t i = toasts; i < driver.toasts().size(); ++i)
            toasted |= driver.toasts()[i] == "注册成功，已截图";
        EXPECT_EQ(toasted, c.toast) << c.what;
        EXPECT_EQ(albumFiles(), c.files) << c.what;
        if (c.files == 1) {
            // What the player agreed to: the panel with the new account and password as it stood
            // (the password hidden), the user's alone.
            std::string saved = std::filesystem::directory_iterator(PhotoAlbum::folder())->path().string();
            Picture picture;
            ASSERT_TRUE(loadPNG(saved, picture));
            EXPECT_TRUE(matchesGolden(picture, "sdk_registration_picture.png", 2));
            // The picture is readable by its owner alone (0600), in a folder closed to others
            // (0700).
            EXPECT_EQ(std::filesystem::status(saved).permissions(), std::filesystem::perms(0600));
            EXPECT_EQ(std::filesystem::status(PhotoAlbum::folder()).permissions(), std::filesystem::perms(0700));
        }
        window.lock()->setHidden(true);
        window.lock()->setRootViewController(nullptr);
        driver.runDue();
    }
}

TEST_F(LoginWindowTest, ARefusedRegistrationFailsWithMinusEight) {
    // The replies answer three attempts in turn: z 0 with d text, a dropped connection, and a body
    // without JSON. Every one fails with code -8, the first with d's text and the others with
    // 服务器错误, and none asks about the album.
    setReplies({{"login/register", Value(Array{Value(Dict{{"z", Value(0)}, {"d", Value("用户名已存在")}}),
                                               Value(Dict{{"drop", Value(true)}}),
                                               Value(Dict{{"raw", Value("<html>")}})})}});
    open();
    ASSERT_TRUE(driver.tapText("一键注册"));
    sdk::QxRandomLoginView& form = *login().randomView();
    fill(form.nameF, "newuser1");
    fill(form.pwdF, "newpass1");
    ASSERT_TRUE(driver.tap(*form.protocolBtn.lock()));
    for (int attempt = 0; attempt < 3; ++attempt)
        tapIn(form, "注册并登录");
    EXPECT_EQ(results, (std::vector<std::string>{"failed 用户名已存在|-8", "failed 服务器错误|-8", "failed 服务器错误|-8"}));
    EXPECT_EQ(UIAlertController::presentedAlertWithTitle("提示"), nullptr);
}

TEST_F(LoginWindowTest, TheSuccessBlockCarriesTheSubAccountAndTheMainRealNameStatusOnlyAfterTheDropOut) {
    for (bool hideSuspend : {false, true}) {
        resetServer();
        // nrz "2" becomes the fourth value of the success block and isRz, whatever rz says.
        setReplies({{"login/dologin", loginReply({{"nrz", Value("2")}})}, {"loginxiao/xiaohao", subAccounts()},
                    {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
        results.clear();
        sdk::ShareVale::sharedInstance()->isHideSuspend = hideSuspend;
        sdk::ShareVale::sharedInstance()->setLoginStyle(2);  // no auto login after the first round
        open();
        passwordLogin();
        advance(1.0);
        sdk::QxSubView& list = *login().subNameView();
        ASSERT_EQ(list.dataSource().size(), 1u);
        // Picking the row stores the sub-account's username and id at once.
        ASSERT_TRUE(driver.tapRow(*list.tableView.lock(), NSIndexPath{0, 0})) << driver.lastFailure();
        double accepted = driver.now();
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->subUserName(), "xh31");
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->xiaohao_id, Value(31));
        // Nothing reaches the block 0.29 s after the pick. At 0.3 s the success block gets the
        // row's login_time, username and sign, with "2" from nrz.
        driver.advance(accepted + 0.29 - driver.now());
        EXPECT_TRUE(results.empty()) << "still dropping out";
        driver.advance(accepted + 0.3 - driver.now());
        EXPECT_EQ(results, std::vector<std::string>{"success 1700000031|xh31|sub-sign|2"}) << hideSuspend;
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->isRz(), "2");
        // The floating button exists after a success, hidden only when isHideSuspend is set, and
        // its timer is set in both cases.
        ASSERT_TRUE(sdk::BVMHelperBtn::exists());
        EXPECT_EQ(sdk::BVMHelperBtn::shared().isHidden(), hideSuspend);
        EXPECT_NE(sdk::BVMHelperBtn::shared().timer(), nullptr) << "its timer runs either way";
        // 0.31 s later the window and controller have both been released.
        driver.advance(0.31);
        EXPECT_TRUE(window.expired()) << "the window fades out and goes";
        EXPECT_TRUE(vc.expired());
        // Drops the button's timer before the next round.
        sdk::BVMHelperBtn::shared().setTimer(nullptr);
    }
}

TEST_F(LoginWindowTest, ARefusedLoginLogSendsThePlayerBackToTheFormsWithoutSuccess) {
    // adddllog refuses with a 0 and gives b as the alert's message.
    setReplies({{"login/dologin", loginReply()}, {"loginxiao/xiaohao", subAccounts()},
                {"Index/adddllog", Value(Dict{{"a", Value(0)}, {"b", Value("该小号已被封禁")}})},
                {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
    open();
    passwordLogin();
    advance(1.0);
    sdk::QxSubView& list = *login().subNameView();
    ASSERT_TRUE(driver.tapRow(*list.tableView.lock(), NSIndexPath{0, 0})) << driver.lastFailure();
    UIAlertController* refused = UIAlertController::presentedAlertWithTitle("提示");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->message(), "该小号已被封禁");
    ASSERT_TRUE(driver.tapAlertButton("确定")) << driver.lastFailure();
    // One second for the list to leave the panel.
    driver.advance(1);
    EXPECT_EQ(list.superview(), nullptr);
    EXPECT_FALSE(panel().isHidden());
    // A tap reaching the password form's name field shows the forms are back in front.
    EXPECT_TRUE(driver.tap(*login().pwdView()->nameF.lock())) << "the forms are back: " << driver.lastFailure();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(window.expired());
}

TEST_F(LoginWindowTest, TabsAndSwipesShowTheirPages) {
    open();
    auto pages = login().scrollView.lock();
    // The phone page comes first.
    EXPECT_EQ(login().nowBtn()->currentTitle(), "手机登录");
    // Three pages 300 wide give a content width of 900.
    EXPECT_EQ(pages->contentSize().width, 900);
    ASSERT_TRUE(driver.tapText("一键注册"));
    // 一键注册 is the third page, at an offset of 600.
    EXPECT_EQ(pages->contentOffset().x, 600);
    EXPECT_TRUE(login().nowBtn()->isSelected());
    // A flick to the right over the page's empty lower part goes one page back.
    CGPoint at = pages->convertToWindow(CGPoint{pages->contentOffset().x + 150, 250});
    // A 200-point drag to the right in 4 steps.
    driver.drag(CGPoint{at.x - 100, at.y}, CGPoint{at.x + 100, at.y}, 4);
    driver.advance(1);
    // One page back lands on the password page at 300, and the tab title follows.
    EXPECT_EQ(pages->contentOffset().x, 300);
    EXPECT_EQ(login().nowBtn()->currentTitle(), "账号登录");
    // The indicator is centred under the current tab.
    EXPECT_EQ(login().indicator.lock()->center().x, login().nowBtn()->center().x);
}

// What the user centre's web page will be: a controller whose name, address and flag are set by
// name through the layout registry.
struct StandInWebPage : UIViewController {
    std::string name, url;
    // Starts false, so the check below shows the push set it.
    bool isShowSuperVc = false;
};

TEST_F(LoginWindowTest, TheAgreementPagesArePushedAsTheUserCentresWebPage) {
    open();
    ASSERT_TRUE(driver.tap(*login().phoneView()->protocolBtn.lock()));
    tapIn(*login().phoneView(), "《用户协议》");
    // With no QxSuWebVC scene yet, the first link logs one line naming QxSuTabBarVC and pushes
    // nothing; the second link then makes the stack two.
    EXPECT_EQ(log.count("QxSuTabBarVC"), 1u) << "without the user centre, one line";

    // Each setter reports whether it took the value; name and url take only strings.
    UILayoutRegistry::shared()
        .registerController<StandInWebPage>("QxSuWebVC", "UIViewController")
        .property("name", [](StandInWebPage& p, const Value& v) { return v.string() ? (p.name = *v.string(), true) : false; })
        .property("url", [](StandInWebPage& p, const Value& v) { return v.string() ? (p.url = *v.string(), true) : false; })
        .property("isShowSuperVc", [](StandInWebPage& p, const Value& v) { return p.isShowSuperVc = v.asBool(), true; });
    // A storyboard with a single scene, QxSuWebVC, which the registry maps to StandInWebPage.
    writeBundleFile("VaVAV.bundle/QxSuTabBarVC.storyboard.json",
                    R"({"scenes": {"QxSuWebVC": {"class": "QxSuWebVC", "view": {"class": "UIView", "frame": [0, 0, 375, 667]}}}})");
    tapIn(*login().phoneView(), "《隐私协议》");
    UINavigationController* navigation = login().navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto& pageShown = static_cast<StandInWebPage&>(*navigation->viewControllers().back());
    EXPECT_EQ(pageShown.name, "隐私协议");
    // The private-policy page's address is the server base plus User/yinsi, the same as in the
    // form's link.
    EXPECT_EQ(pageShown.url, serverUrl() + "User/yinsi");
    EXPECT_TRUE(pageShown.isShowSuperVc);
    // The bar shows while the page is pushed; the page's back item pops it, and the bar is hidden
    // again.
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the pushed page has a bar";
    ASSERT_TRUE(driver.tap(*pageShown.navigationItem().leftView)) << driver.lastFailure();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(LoginWindowTest, TheBackItemsFindTheBundlesPictureWithOrWithoutItsExtension) {
    // The named-image look-up takes a name without extension as its ".png" file.
    auto renderer = UIGraphicsImageRenderer::make(CGSize{24, 24}, 2);
    ASSERT_TRUE(renderer);
    renderer->makeContext()->fillRect(CGRectMake(0, 0, 24, 24), UIColor::blackColor());
    writeBundleFile("VaVAV.bundle/Qx_nav_back.png", renderer->pngData());
    auto screen = std::make_shared<sdk::QxBaseVC>();
    // The pushed screen sits over a root, so it is not the first one and gets a back item.
    auto navigation = std::make_shared<sdk::QxNavigationController>(std::make_shared<sdk::QxBaseVC>());
    navigation->loadViewIfNeeded();
    navigation->pushViewController(screen, false);
    UIView* item = screen->navigationItem().leftView.get();
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->subviews().empty());
    std::shared_ptr<UIImage> fromName = static_cast<UIButton&>(*item->subviews().front()).imageForState(UIControlStateNormal);
    ASSERT_NE(fromName, nullptr) << "QxBaseVC's \"Qx_nav_back\"";
    // 48 pixels: the picture is the bundle's own file, not a built-in one.
    EXPECT_EQ(fromName->width(), 48);
    EXPECT_NE(sdk::sdkImageNamed("Qx_nav_back.png"), nullptr);
    // "Qx_nav_back.jpg" is looked up as given and no such file exists.
    EXPECT_EQ(sdk::sdkImageNamed("Qx_nav_back.jpg"), nullptr) << "a name with another extension is taken as it is";
}

TEST_F(LoginWindowTest, GoldenPictures) {
    // Each screen is compared with its golden, allowing a difference of 2.
    walkEveryScreen([](const char* name) {
        EXPECT_TRUE(matchesGolden(screen(), std::string("sdk_login_") + name + ".png", 2)) << name;
    });
}

// The same screens on the 375 × 812 profile, each through the layout check.
class TallLoginWindowTest : public LoginWindowTest {
protected:
    // The 812-point profile with a home indicator; every other step is the same as in
    // LoginWindowTest.
    float screenHeight() const override { return 812; }
};

TEST_F(TallLoginWindowTest, EveryScreenLiesRightWithAHomeIndicator) {
    walkEveryScreen([](const char* name) { EXPECT_EQ(ScreenDriver::layoutReport(name), "") << name; });
}

TEST_F(LoginWindowTest, AWholeLoginFromTheChannelAdaptersLoginToItsLoginNotice) {
    setReplies({{"login/dologin", loginReply()}, {"loginxiao/xiaohao", subAccounts()},
                {"login/oneRegister", Value(Dict{{"z", Value(0)}})}});
    // Installs the account screens, so the channel adapter's login opens the login window.
    sdk::installAccountScreens();
    std::vector<std::string> notices;
    // Observes every notification and keeps those whose name starts with "Channel"; rfind at
    // position 0 is a prefix test.
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        if (n.name.rfind("Channel", 0) == 0)
            notices.push_back(n.name + " " + Value(n.userInfo).toJson());
    });
    sdk::ChannelAdapter::defaultChannel().login();
    UIWindow* front = UIApplication::shared().windows().back();
    ASSERT_NE(front, game.get()) << "the login window stands in front";
    window = std::static_pointer_cast<UIWindow>(front->shared_from_this());
    // 0.6 s for the panel to drop in before the player acts.
    driver.advance(0.6);
    // Only what a player does from here on.
    signInAsAPlayer("player01", "secret1", "小号一");
    NotificationCenter::defaultCenter().removeObserver(token);
    // A single channel notice carries the sub-account's username and sign.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("xh31"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("sub-sign"), std::string::npos) << notices[0];
    EXPECT_TRUE(window.expired());
    // The requests in order: the login, the notice, the sub-accounts, then the login log once the
    // row is picked.
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/dologin", "Sdkmsg/getmsg", "loginxiao/xiaohao", "Index/adddllog"}));
}

}  // namespace
}  // namespace velmo::test
