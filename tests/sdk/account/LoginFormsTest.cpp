// The login window's forms, each shown from its own layout and driven by taps and typing over
// the loopback server: the rule tables (order and toasts, UTF-16 lengths, nothing handed on), the
// send-code countdown and its code types, the proposed name of the one-tap registration, the
// agreement pages and the companion app's quick login.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoginScreenFixture.h"
#include "platform/uikit/UIApplication.h"
#include "sdk/account/QxPhoneLoginView.h"
#include "sdk/account/QxPwdLoginView.h"
#include "sdk/account/QxQuickLoginView.h"
#include "sdk/account/QxRandomLoginView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/QxSuJieView.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {
namespace {

using namespace platform;

// Adds nothing to LoginScreenFixture, so each test gets a new loopback server, a 375 × 667 screen
// and a new driver; state set in ShareVale within a test is cleared in TearDown through
// ProcessReset.
class LoginFormsTest : public LoginScreenFixture {};

// One row of a form's rule table: what is typed, whether the agreement is ticked, and the toast
// the submit shows (null: the input goes on to the window).
struct RuleCase {
    // Typed into the form's first field, the name or the phone number; fill empties the field
    // first, so "" leaves it empty.
    const char* first;
    const char* second;
    // Tapped once, after typing. Each row shows a new form, and a newly shown box starts
    // unselected, as the agreement-link test shows, so one tap ticks it.
    bool ticked;
    const char* toast;
};

// Each row gets a form of its own. A row that names a toast must add exactly one toast and never
// call loginBlock. A row without one must add no toast and call loginBlock exactly once, with both
// typed texts.
TEST_F(LoginFormsTest, EachFormShowsItsFirstBrokenRuleAndHandsOnNothingUntilAllHold) {
    // Showing the register form asks login/oneRegister for a name. A z of 0 proposes nothing, so
    // the name field holds only what fill types.
    setReplies({{"login/oneRegister", Value(Value::Dictionary{{"z", Value(0)}})}});
    // A form shown afresh, with its two fields.
    struct Shown {
        std::shared_ptr<sdk::QxLoginFormView> form;
        // Weak, because the form holds its fields; fill locks them and fails the row if a field is
        // gone.
        std::weak_ptr<UITextField> first, second;
    };
    struct FormTable {
        const char* className;
        const char* submit;
        // Calls showForm, which makes a new instance from the layout, adds it to the game's window
        // and runs due work.
        std::function<Shown()> show;
        std::vector<RuleCase> cases;
    };
    const FormTable tables[] = {
        {"QxPwdLoginView", "登录",
         [&] {
             // The password form checks the name first, then a non-empty password, then the tick.
             // Lengths count UTF-16 units: "abc😀" is 3 + 2 = 5 and fails, while "abcd😀" is 6 and
             // passes.
             auto f = showForm<sdk::QxPwdLoginView>("QxPwdLoginView");
             return Shown{f, f->nameF, f->pwdF};
         },
         {
             {"abcde", "", false, "用户名不少于6位"},  // the name's rule comes before the tick's
             {"abcdef", "", false, "请输入密码"},
             {"abcdef", "x", false, "请确认用户协议"},
             {"abc😀", "x", true, "用户名不少于6位"},  // 5 UTF-16 units
             {"abcd😀", "x", true, nullptr},           // 6 UTF-16 units
         }},
        {"QxPhoneLoginView", "登录",
         [&] {
             // The phone form checks the tick first, then the number's length, then a non-empty
             // code. Of the lengths tried, 10 and 12 fail and only 11 passes, letters included.
             auto f = showForm<sdk::QxPhoneLoginView>("QxPhoneLoginView");
             return Shown{f, f->phoneF, f->codeF};
         },
         {
             {"", "", false, "请确认用户协议"},
             {"1380013800", "", true, "请检查手机号"},
             {"138001380000", "1", true, "请检查手机号"},
             {"13800138000", "", true, "输入验证码"},
             {"abcdefghijk", "1", true, nullptr},  // digits are the server's to check
         }},
        {"QxRandomLoginView", "注册并登录",
         [&] {
             // The register form checks the tick first, then the name, then a password of at least
             // 6 units: "12345" fails, and "12345😀" is 5 + 2 = 7 and passes.
             auto f = showForm<sdk::QxRandomLoginView>("QxRandomLoginView");
             return Shown{f, f->nameF, f->pwdF};
         },
         {
             {"abcde", "12345", false, "请确认用户协议"},
             {"abcde", "12345", true, "用户名不少于6位"},
             {"abcdef", "12345", true, "密码不能少于6位"},
             {"abcdef", "12345😀", true, nullptr},
         }},
    };
    for (const FormTable& table : tables) {
        for (const RuleCase& c : table.cases) {
            // Labels every failed check with the form and the two texts typed.
            std::string what = std::string(table.className) + " " + c.first + "/" + c.second;
            Shown shown = table.show();
            std::shared_ptr<sdk::QxLoginFormView> form = shown.form;
            ASSERT_TRUE(form);
            std::vector<std::string> handed;
            // Each call of loginBlock is recorded as "first|second", the two texts it received.
            form->loginBlock = [&](const std::string& a, const std::string& b) { handed.push_back(a + "|" + b); };
            std::weak_ptr<UITextField> first = shown.first, second = shown.second;
            fill(first, c.first);
            fill(second, c.second);
            if (c.ticked) {
                ASSERT_TRUE(driver.tap(*form->protocolBtn.lock())) << driver.lastFailure();
            }
            // driver.toasts() keeps every toast since the test began, so the count before the
            // submit isolates this row's toast from earlier rows.
            size_t toastsBefore = driver.toasts().size();
            tapIn(*form, table.submit);
            if (c.toast) {
                ASSERT_EQ(driver.toasts().size(), toastsBefore + 1) << what;
                EXPECT_EQ(lastToast(), c.toast) << what;
                EXPECT_TRUE(handed.empty()) << what;
            } else {
                // On a passing row, lastToast is printed only to show an unexpected toast.
                EXPECT_EQ(driver.toasts().size(), toastsBefore) << what << ": " << lastToast();
                EXPECT_EQ(handed, std::vector<std::string>{std::string(c.first) + "|" + c.second}) << what;
            }
            // Taken out of the game's window before the next row shows another instance.
            form->removeFromSuperview();
        }
    }
    // The forms send nothing themselves (the register form's proposal aside).
    for (const Value& entry : journal())
        EXPECT_EQ(member(entry, "path").asString(), "login/oneRegister");
}

// One form serves all rows. Each row breaks the first of three rules while keeping the earlier
// ones, so the toasts run in order: the number's length, a password under 6, then a missing code.
TEST_F(LoginFormsTest, TheRecoveryFormChecksPhoneThenPasswordThenCodeAndSendsNothingUntilThen) {
    const RuleCase cases[] = {
        {"1380013800", "123456", false, "请输入正确的手机号"},
        {"13800138000", "12345", false, "密码不少于6位"},
        {"13800138000", "123456", false, "请输入验证码"},
    };
    std::shared_ptr<sdk::QxSuForgetView> form = showForm<sdk::QxSuForgetView>("QxSuForgetView");
    for (const RuleCase& c : cases) {
        fill(form->numF, c.first);
        fill(form->pwdF, c.second);
        tapIn(*form, "确认修改");
        EXPECT_EQ(lastToast(), c.toast) << c.first << "/" << c.second;
    }
    // The journal records each request the loopback server received; empty means no rejected
    // submit sent anything.
    EXPECT_TRUE(journal().empty());
}

TEST_F(LoginFormsTest, TheSendCodeButtonCountsDownThirtySecondsAfterTheServerTookTheRequest) {
    std::shared_ptr<sdk::QxPhoneLoginView> form = showForm<sdk::QxPhoneLoginView>("QxPhoneLoginView");
    std::shared_ptr<UICountdownButton> button = form->codeBtn.lock();
    ASSERT_TRUE(button);
    // Ten digits fail the length rule when the button is tapped, before anything is sent.
    fill(form->phoneF, "1380013800");
    ASSERT_TRUE(driver.tap(*button));
    EXPECT_EQ(lastToast(), "请检查手机号");
    EXPECT_TRUE(journal().empty()) << "ten digits send nothing";

    fill(form->phoneF, "13800138000");
    ASSERT_TRUE(driver.tap(*button));
    // runDue lets the loopback answer arrive and runs its completion; the toast below shows the
    // request was accepted before the countdown is read.
    driver.runDue();
    EXPECT_EQ(lastToast(), "验证码已发送");
    struct Tick {
        double at;
        const char* title;
        bool enabled;
    };
    // Offsets in seconds from the accepted reply. The title counts down from 30 to 1 with the
    // button disabled, and at 30 s it reads 重新获取 and is enabled again.
    const Tick ticks[] = {{0, "剩余30秒", false}, {1, "剩余29秒", false}, {29, "剩余1秒", false}, {30, "重新获取", true}};
    // advance takes a step length, so advancing by (start + at − now) lands exactly on each
    // offset, however far earlier checks moved the clock.
    double start = driver.now();
    for (const Tick& t : ticks) {
        driver.advance(start + t.at - driver.now());
        EXPECT_EQ(button->currentTitle(), t.title) << t.at;
        EXPECT_EQ(button->isEnabled(), t.enabled) << t.at;
    }
    std::vector<Value> sent = requestsTo("Sdkhome/yzm");
    // Only one request, because the ten-digit tap sent none. It carries the number as sj, type 8
    // for this form and an empty username.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "sj").asString(), "13800138000");
    EXPECT_EQ(field(sent[0], "type").asString(), "8");
    EXPECT_EQ(field(sent[0], "username").asString(), "");
}

TEST_F(LoginFormsTest, ARefusedCodeRequestGivesTheButtonBackAtOnce) {
    // An a of 0 toasts the reply's b text. A body that is no JSON, or JSON that is not an object,
    // toasts 服务器错误.
    const std::pair<Value, const char*> cases[] = {
        {Value(Value::Dictionary{{"a", Value(0)}, {"b", Value("手机号未注册")}}), "手机号未注册"},
        {Value(Value::Dictionary{{"raw", Value("<html>busy</html>")}}), "服务器错误"},
        {Value(Value::Dictionary{{"reply", Value(Value::Array{Value("a")})}}), "服务器错误"},
    };
    for (const auto& [reply, toast] : cases) {
        // Set before the form is shown, since each case shows a new form.
        setReplies({{"Sdkhome/yzm", reply}});
        std::shared_ptr<sdk::QxPhoneLoginView> form = showForm<sdk::QxPhoneLoginView>("QxPhoneLoginView");
        fill(form->phoneF, "13800138000");
        ASSERT_TRUE(driver.tap(*form->codeBtn.lock()));
        driver.runDue();
        EXPECT_EQ(lastToast(), toast) << reply.toJson();
        // A refused request resets the button straight away: first title, enabled, not counting,
        // with no 30 s wait.
        EXPECT_EQ(form->codeBtn.lock()->currentTitle(), "获取验证码");
        EXPECT_TRUE(form->codeBtn.lock()->isEnabled());
        EXPECT_FALSE(form->codeBtn.lock()->isCounting());
        form->removeFromSuperview();
        driver.advance(3);  // the toast is gone
    }
}

TEST_F(LoginFormsTest, EachFormAsksForItsOwnCodeType) {
    // The unbind form sends the stored name, so one is set before either form is shown.
    sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
    std::shared_ptr<sdk::QxSuForgetView> forget = showForm<sdk::QxSuForgetView>("QxSuForgetView");
    fill(forget->numF, "123");  // sent unchecked: the server judges it
    ASSERT_TRUE(driver.tap(*forget->codeBtn.lock()));
    std::shared_ptr<sdk::QxSuJieView> unbind = showForm<sdk::QxSuJieView>("QxSuJieView");
    // The unbind form has no number to type; its request carries an empty sj and the stored
    // username instead.
    ASSERT_TRUE(driver.tap(*unbind->codeBtn.lock()));
    // One runDue answers both requests; requestsTo keeps journal order, so the recovery form's
    // request comes first.
    driver.runDue();
    std::vector<Value> sent = requestsTo("Sdkhome/yzm");
    ASSERT_EQ(sent.size(), 2u);
    // The recovery form asks for type 5 and the unbind form for type 7, each different from the
    // phone login's 8.
    EXPECT_EQ(field(sent[0], "type").asString(), "5");
    EXPECT_EQ(field(sent[0], "sj").asString(), "123");
    EXPECT_EQ(field(sent[1], "type").asString(), "7");
    EXPECT_EQ(field(sent[1], "sj").asString(), "");
    EXPECT_EQ(field(sent[1], "username").asString(), "player01");
    // Both requests were accepted, so both buttons show the first tick of their countdown.
    EXPECT_EQ(forget->codeBtn.lock()->currentTitle(), "剩余30秒");
    EXPECT_EQ(unbind->codeBtn.lock()->currentTitle(), "剩余30秒");
}

TEST_F(LoginFormsTest, TheRegisterFormTakesOnlyAProposedNameInTextForm) {
    struct Case {
        const char* what;
        Value reply;
        const char* name;
    };
    // Only a z of 1, as a number or as the text "1", together with a text b fills the name field.
    // A z of 0, a b that is not text, a body without JSON or a dropped connection all leave it
    // empty.
    const Case cases[] = {
        {"z 1 with a name", Value(Value::Dictionary{{"z", Value(1)}, {"b", Value("vm_8812")}}), "vm_8812"},
        {"z as text", Value(Value::Dictionary{{"z", Value("1")}, {"b", Value("vm_8813")}}), "vm_8813"},
        {"z 0", Value(Value::Dictionary{{"z", Value(0)}, {"b", Value("vm_1")}}), ""},
        {"b a number", Value(Value::Dictionary{{"z", Value(1)}, {"b", Value(42)}}), ""},
        {"b an array", Value(Value::Dictionary{{"z", Value(1)}, {"b", Value(Value::Array{})}}), ""},
        {"no JSON", Value(Value::Dictionary{{"raw", Value("<html>")}, {"status", Value(200)}}), ""},
        {"dropped", Value(Value::Dictionary{{"drop", Value(true)}}), ""},
    };
    for (const Case& c : cases) {
        setReplies({{"login/oneRegister", c.reply}});
        std::shared_ptr<sdk::QxRandomLoginView> form = showForm<sdk::QxRandomLoginView>("QxRandomLoginView");
        // The proposal is asked for when the form is shown; runDue lets its reply arrive and fill
        // the field.
        driver.runDue();
        EXPECT_EQ(form->nameF.lock()->text(), c.name) << c.what;
        form->removeFromSuperview();
    }
    std::vector<Value> sent = requestsTo("login/oneRegister");
    ASSERT_FALSE(sent.empty());
    // Every case sends one proposal request. The first one's z is 101, the same value as the
    // fixture plist's QUORIX_APPID, and its journal entry's transport is E.
    EXPECT_EQ(field(sent[0], "z").asString(), "101");
    EXPECT_EQ(member(sent[0], "transport").asString(), "E");
}

TEST_F(LoginFormsTest, TheAgreementLinksOpenTheirPagesUnderTheBaseURL) {
    const std::pair<const char*, std::function<std::shared_ptr<sdk::QxLoginFormView>()>> forms[] = {
        {"QxPhoneLoginView", [&] { return showForm<sdk::QxPhoneLoginView>("QxPhoneLoginView"); }},
        {"QxPwdLoginView", [&] { return showForm<sdk::QxPwdLoginView>("QxPwdLoginView"); }},
        {"QxRandomLoginView", [&] { return showForm<sdk::QxRandomLoginView>("QxRandomLoginView"); }},
    };
    for (const auto& [className, show] : forms) {
        std::shared_ptr<sdk::QxLoginFormView> form = show();
        ASSERT_TRUE(form);
        std::vector<std::string> opened;
        // Records each link's title and address as "title url".
        form->protocolBlock = [&](const std::string& url, const std::string& title) { opened.push_back(title + " " + url); };
        tapIn(*form, "《用户协议》");
        tapIn(*form, "《隐私协议》");
        // Each link gives its title and a path joined to serverUrl(), the loopback server's base
        // address.
        EXPECT_EQ(opened, (std::vector<std::string>{"用户协议 " + serverUrl() + "Agreement/xieyi",
                                                    "隐私协议 " + serverUrl() + "User/yinsi"}))
            << className;
        // The tick box toggles.
        ASSERT_TRUE(driver.tap(*form->protocolBtn.lock()));
        // Each tap flips the box's selected state, so two taps bring it back to unselected.
        EXPECT_TRUE(form->protocolBtn.lock()->isSelected());
        ASSERT_TRUE(driver.tap(*form->protocolBtn.lock()));
        EXPECT_FALSE(form->protocolBtn.lock()->isSelected());
        form->removeFromSuperview();
    }
}

TEST_F(LoginFormsTest, ThePasswordFormStartsWithTheStoredNameAndTheReturnKeyWalksTheFields) {
    sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
    std::shared_ptr<sdk::QxPwdLoginView> form = showForm<sdk::QxPwdLoginView>("QxPwdLoginView");
    // A newly shown form fills in the stored name and leaves the password empty.
    EXPECT_EQ(form->nameF.lock()->text(), "player01");
    EXPECT_EQ(form->pwdF.lock()->text(), "");
    // Return in the name field moves focus to the password field; return there ends editing, so no
    // view is first responder.
    ASSERT_TRUE(driver.type(*form->nameF.lock(), "\n"));
    EXPECT_TRUE(form->pwdF.lock()->isFirstResponder());
    ASSERT_TRUE(driver.type(*form->pwdF.lock(), "secret\n"));
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    form->removeFromSuperview();
    // A logout's reply empties the stored name whenever it arrives: a form opened after it
    // offers the account all the same, as one opened before it does.
    sdk::ShareVale::sharedInstance()->setUserName(std::string(""));
    std::shared_ptr<sdk::QxPwdLoginView> afterLogout = showForm<sdk::QxPwdLoginView>("QxPwdLoginView");
    EXPECT_EQ(afterLogout->nameF.lock()->text(), "player01");
}

TEST_F(LoginFormsTest, ShowingThePasswordFollowsTheButton) {
    std::shared_ptr<sdk::QxRandomLoginView> form = showForm<sdk::QxRandomLoginView>("QxRandomLoginView");
    EXPECT_TRUE(form->pwdF.lock()->isSecureTextEntry());
    // The button's title switches between 显示 and 隐藏, so tapIn finds it by the title it shows now.
    tapIn(*form, "显示");
    EXPECT_FALSE(form->pwdF.lock()->isSecureTextEntry());
    tapIn(*form, "隐藏");
    EXPECT_TRUE(form->pwdF.lock()->isSecureTextEntry());
}

TEST_F(LoginFormsTest, QuickLoginOpensTheCompanionAppOrElseItsWebPageWithTheChannel) {
    // The scheme and web page come from Settings, and UrlPolicy must list qxbox as a companion
    // scheme.
    platform::Settings::override("sdk.boxScheme", "qxbox://");
    platform::Settings::override("sdk.boxWebPage", "https://box.example/app");
    UrlPolicy::shared().setCompanionSchemes({"qxbox"});
    std::shared_ptr<sdk::QxQuickLoginView> form = showForm<sdk::QxQuickLoginView>("QxQuickLoginView");
    // With qxbox not yet installed on the driver's URL opener, the tap opens the web page with ag
    // set to the channel id, or "" when there is none.
    tapIn(*form, "盒子App一键登录");
    std::string channel = sdk::ShareVale::sharedInstance()->chanelid().value_or("");
    ASSERT_EQ(driver.openedURLs().size(), 1u);
    EXPECT_EQ(driver.openedURLs().back(), "https://box.example/app?ag=" + channel);
    // Once qxbox is installed, the same tap opens the scheme instead. The 1001 it carries matches
    // the fixture plist's QUORIX_GAMEID.
    driver.urlOpener().setInstalledSchemes({"http", "https", "qxbox"});
    tapIn(*form, "盒子App一键登录");
    ASSERT_EQ(driver.openedURLs().size(), 2u);
    EXPECT_EQ(driver.openedURLs().back(), "qxbox://quickLogin&1001");
}

}  // namespace
}  // namespace velmo::test
