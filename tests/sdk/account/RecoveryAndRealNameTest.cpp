// Password recovery, phone unbinding and the two real-name forms, shown from their layouts in a
// panel or on a cover and driven over the loopback server: what each sends, when each closes (and
// takes its cover), which block runs and in what order, and what a passed check stores.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoginScreenFixture.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/QxSuJieView.h"
#include "sdk/account/QxSuRzView.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {
namespace {

using namespace platform;

using Dict = Value::Dictionary;

// Each test works in a 375×667 `holder` view inside the game view. It starts as a plain panel, and
// it counts as the cover when a form's `isShowCover` is set. A form that closes "with its cover"
// also takes `holder` out of the game view, so loops that test the cover case put it back
// afterwards.
class RecoveryAndRealNameTest : public LoginScreenFixture {
protected:
    void SetUp() override {
        LoginScreenFixture::SetUp();
        // The user name is set before any form is built because the unbinding request sends it as
        // its `username` field.
        sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
        holder = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        game->addSubview(holder);
    }
    // The form inside `holder` (a panel, or a cover when `onCover`).
    template <typename T>
    std::shared_ptr<T> formIn(const char* className) {
        // The form is loaded from its layout by class name, then added to `holder`, and the driver
        // runs any work already due so the form has finished setting up before the test touches
        // it.
        std::shared_ptr<T> form = sdk::ViewFromXib<T>(className);
        EXPECT_TRUE(form);
        if (form)
            holder->addSubview(form);
        // Without this step, work the form schedules on load could run in the middle of a test and
        // change the texts or toasts it checks.
        driver.runDue();
        return form;
    }
    std::shared_ptr<UIView> holder;
};

TEST_F(RecoveryAndRealNameTest, APassedRecoveryClosesHalfASecondLaterWithItsCoverOnlyWhenOnOne) {
    // Only the number 1 in `a` counts as a passed recovery here, and `b` is the text the form
    // shows as its toast.
    setReplies({{"Sdkhome/forgetpassword", Value(Dict{{"a", Value(1)}, {"b", Value("修改成功")}})}});
    sdk::ShareVale::sharedInstance()->setPassWord(std::string("old-secret"));
    // The same steps run once in a panel and once on a cover, so both close paths use the same 0.5
    // s delay and the same reply.
    for (bool cover : {false, true}) {
        std::shared_ptr<sdk::QxSuForgetView> form = formIn<sdk::QxSuForgetView>("QxSuForgetView");
        form->isShowCover = cover;
        fill(form->numF, "13800138000");
        fill(form->pwdF, "newsecret");
        fill(form->codeF, "1234");
        tapIn(*form, "确认修改");
        double answered = driver.now();
        EXPECT_EQ(lastToast(), "修改成功");
        // Each advance is measured from the moment the reply arrived, not from the current time.
        // For example, if the driver already stands 0.02 s past `answered`, this advances only
        // 0.47 s, so the check falls at exactly 0.49 s after the answer.
        driver.advance(answered + 0.49 - driver.now());
        EXPECT_EQ(form->superview(), holder.get()) << "still open at 0.49 s";
        driver.advance(answered + 0.5 - driver.now());
        EXPECT_EQ(form->superview(), nullptr) << "closed at 0.5 s";
        // The holder is gone from the game view only in the cover pass, so `!cover` is the
        // expected result of this comparison.
        EXPECT_EQ(holder->superview() != nullptr, !cover) << "the cover goes only with isShowCover";
        EXPECT_EQ(form->numF.lock()->text(), "");
        EXPECT_EQ(form->pwdF.lock()->text(), "");
        if (cover)
            game->addSubview(holder);
    }
    std::vector<Value> sent = requestsTo("Sdkhome/forgetpassword");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[0], "phone").asString(), "13800138000");
    EXPECT_EQ(field(sent[0], "yzm").asString(), "1234");
    EXPECT_EQ(field(sent[0], "password").asString(), "newsecret");
    // Besides the form fields, the request carries a top-level `transport` member with the value
    // "E".
    EXPECT_EQ(member(sent[0], "transport").asString(), "E");
    // A successful recovery does not copy the new password into the shared session.
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->passWord(), "old-secret") << "the session is left alone";
}

TEST_F(RecoveryAndRealNameTest, ARefusedOrFailedRecoveryShowsWhyAndKeepsTheForm) {
    struct Case {
        const char* what;
        Value reply;
        const char* toast;
    };
    const Case cases[] = {
        {"refused", Value(Dict{{"a", Value(0)}, {"b", Value("验证码错误")}}), "验证码错误"},
        {"a as text 1 closes; as 2 does not", Value(Dict{{"a", Value("2")}, {"b", Value("稍后再试")}}), "稍后再试"},
        {"no JSON", Value(Dict{{"raw", Value("oops")}}), "服务器错误"},
        {"JSON but no object", Value(Dict{{"raw", Value("[1,2]")}}), "服务器错误"},
        {"dropped", Value(Dict{{"drop", Value(true)}}), "服务器错误"},
    };
    // One form handles every case, which shows that a failed submit leaves it usable for the next
    // one.
    std::shared_ptr<sdk::QxSuForgetView> form = formIn<sdk::QxSuForgetView>("QxSuForgetView");
    for (const Case& c : cases) {
        setReplies({{"Sdkhome/forgetpassword", c.reply}});
        fill(form->numF, "13800138000");
        fill(form->pwdF, "newsecret");
        fill(form->codeF, "1234");
        tapIn(*form, "确认修改");
        // One second is past the 0.5 s close delay, so a close scheduled in error would already
        // have happened by the time of the checks.
        driver.advance(1);
        EXPECT_EQ(lastToast(), c.toast) << c.what;
        EXPECT_EQ(form->superview(), holder.get()) << c.what;
        // The code field keeps its text after a failure, unlike the success path, which empties
        // the fields.
        EXPECT_EQ(form->codeF.lock()->text(), "1234") << c.what;
    }
}

TEST_F(RecoveryAndRealNameTest, UnbindingRunsItsBlockBeforeTheFormAndItsCoverGo) {
    setReplies({{"Sdkhome/jiebang", Value(Dict{{"a", Value(1)}, {"b", Value("解绑成功")}})}});
    std::shared_ptr<sdk::QxSuJieView> form = formIn<sdk::QxSuJieView>("QxSuJieView");
    std::vector<std::string> order;
    // The block records whether the form is still in its holder when it runs, which gives the
    // order of the block and the removal.
    form->backBlock = [&] { order.push_back(form->superview() ? "block while shown" : "block after removal"); };
    tapIn(*form, "确认解绑");
    // An empty code is rejected on the device: a toast appears and no request is sent.
    EXPECT_EQ(lastToast(), "请输入验证码");
    EXPECT_TRUE(requestsTo("Sdkhome/jiebang").empty());

    fill(form->codeF, "5678");
    tapIn(*form, "确认解绑");
    EXPECT_EQ(order, std::vector<std::string>{"block while shown"});
    EXPECT_EQ(form->superview(), nullptr);
    // The form is never given `isShowCover` here, yet the holder still goes, so unbinding removes
    // its container whenever it succeeds.
    EXPECT_EQ(holder->superview(), nullptr) << "the cover goes with it";
    std::vector<Value> sent = requestsTo("Sdkhome/jiebang");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "code").asString(), "5678");
    EXPECT_EQ(field(sent[0], "username").asString(), "player01");
    EXPECT_EQ(field(sent[0], "appid").asString(), "101");
    // The request's `fields` member also holds a text `cpsId`, next to the code, user name and app
    // id.
    EXPECT_TRUE(member(member(sent[0], "fields"), "cpsId").string());
}

TEST_F(RecoveryAndRealNameTest, ARefusedUnbindingShowsTheServersWordAndStays) {
    setReplies({{"Sdkhome/jiebang", Value(Dict{{"a", Value(0)}, {"b", Value("验证码已过期")}})}});
    std::shared_ptr<sdk::QxSuJieView> form = formIn<sdk::QxSuJieView>("QxSuJieView");
    bool ran = false;
    form->backBlock = [&] { ran = true; };
    fill(form->codeF, "5678");
    tapIn(*form, "确认解绑");
    EXPECT_EQ(lastToast(), "验证码已过期");
    // A refused unbinding runs no block and leaves the form where it was.
    EXPECT_FALSE(ran);
    EXPECT_EQ(form->superview(), holder.get());
}

TEST_F(RecoveryAndRealNameTest, AMandatoryCheckHidesTheCloseButtonAndWidensTheSubmit) {
    std::shared_ptr<sdk::QxLoginRzView> form = formIn<sdk::QxLoginRzView>("QxLoginRzView");
    auto reply = std::make_shared<sdk::LoginResult>();
    // Going true, then false, then true checks that each call to `setLoginData` resets the layout
    // both ways, not just once.
    for (bool mandatory : {true, false, true}) {
        reply->isMustRZ = mandatory;
        form->setLoginData(reply);
        EXPECT_EQ(form->closeBtn.lock()->isHidden(), mandatory);
        // The submit button starts at x 15 when the check is mandatory and at x 157.5 otherwise.
        EXPECT_EQ(form->rzBtn.lock()->frame().origin.x, mandatory ? 15.0f : 157.5f);
    }
    // The plainer form hides its close button whatever the reply says.
    std::shared_ptr<sdk::QxSuRzView> plain = formIn<sdk::QxSuRzView>("QxSuRzView");
    reply->isMustRZ = false;
    plain->setLoginData(reply);
    EXPECT_TRUE(plain->closeBtn.lock()->isHidden());
}

TEST_F(RecoveryAndRealNameTest, ClosingInThePanelCountsAsDoneWhileClosingOnACoverRunsNothing) {
    for (bool cover : {false, true}) {
        std::shared_ptr<sdk::QxLoginRzView> form = formIn<sdk::QxLoginRzView>("QxLoginRzView");
        form->isShowCover = cover;
        form->setLoginData(std::make_shared<sdk::LoginResult>());
        int blocks = 0;
        form->rzBlock = [&] { ++blocks; };
        fill(form->nameF, "张三");
        // Closing empties the fields, and it runs `rzBlock` once in a panel but not on a cover.
        // Either way no check request is sent.
        tapIn(*form, "暂不认证");
        EXPECT_EQ(blocks, cover ? 0 : 1) << cover;
        EXPECT_EQ(form->superview(), nullptr);
        EXPECT_EQ(holder->superview() != nullptr, !cover);
        EXPECT_EQ(form->nameF.lock()->text(), "");
        if (cover)
            game->addSubview(holder);
    }
    EXPECT_TRUE(requestsTo("login/idcheck").empty());
}

TEST_F(RecoveryAndRealNameTest, TheCheckAsksForNameThenIdNumberAndAPassedOneStoresTheStatusInPlace) {
    setReplies({{"login/idcheck",
                 Value(Dict{{"z", Value(1)}, {"nrz", Value("2")}, {"frz", Value(0)}, {"lmit", Value("90")}})}});
    // Both form classes go through the base type `RealNameForm`, so the same steps and checks
    // cover each one.
    for (const char* className : {"QxLoginRzView", "QxSuRzView"}) {
        std::shared_ptr<sdk::RealNameForm> form = std::string(className) == "QxLoginRzView"
                                                      ? std::shared_ptr<sdk::RealNameForm>(formIn<sdk::QxLoginRzView>(className))
                                                      : std::shared_ptr<sdk::RealNameForm>(formIn<sdk::QxSuRzView>(className));
        auto reply = std::make_shared<sdk::LoginResult>();
        reply->isMustRZ = true;
        form->setLoginData(reply);
        form->isShowCover = true;
        int blocks = 0;
        form->rzBlock = [&] { ++blocks; };
        // The form validates in order, name first and then the ID number, and sends nothing until
        // both are present.
        tapIn(*form, "立即认证");
        EXPECT_EQ(lastToast(), "请输入姓名") << className;
        fill(form->nameF, "张三");
        tapIn(*form, "立即认证");
        EXPECT_EQ(lastToast(), "请输入身份证号") << className;
        EXPECT_TRUE(requestsTo("login/idcheck").empty()) << className;
        fill(form->codeF, "110101199003070000");
        tapIn(*form, "立即认证");
        // This test sets `isShowCover`, so the success path runs the block once and also removes
        // the holder.
        EXPECT_EQ(blocks, 1) << className << ": once, with the cover";
        EXPECT_EQ(form->superview(), nullptr) << className;
        EXPECT_EQ(holder->superview(), nullptr) << className;
        EXPECT_EQ(form->nameF.lock()->text(), "") << className;
        EXPECT_EQ(form->codeF.lock()->text(), "") << className;
        // A passed check stores `nrz` ("2") as the shared real-name status, writes it and `lmit`
        // ("90") into the same login result that was passed in, and clears `isMustRZ` on it.
        EXPECT_EQ(sdk::ShareVale::sharedInstance()->isRz(), "2") << className;
        EXPECT_FALSE(reply->isMustRZ) << className;
        EXPECT_EQ(sdk::ReplyValue::text(reply->rzStatus), "2") << className;
        EXPECT_EQ(sdk::ReplyValue::text(reply->lmitTime), "90") << className;
        std::vector<Value> sent = requestsTo("login/idcheck");
        ASSERT_EQ(sent.size(), 1u) << className;
        EXPECT_EQ(field(sent[0], "r").asString(), "张三");
        EXPECT_EQ(field(sent[0], "id").asString(), "110101199003070000");
        // Resetting clears the recorded requests, so the next class is again expected to send
        // exactly one. The reply is then installed again for that class.
        resetServer();
        setReplies({{"login/idcheck",
                     Value(Dict{{"z", Value(1)}, {"nrz", Value("2")}, {"frz", Value(0)}, {"lmit", Value("90")}})}});
        game->addSubview(holder);
    }
}

TEST_F(RecoveryAndRealNameTest, ARefusedCheckShowsTheMessageAndKeepsTheTexts) {
    const std::pair<Value, const char*> cases[] = {
        {Value(Dict{{"z", Value(0)}, {"b", Value("身份信息不匹配")}}), "身份信息不匹配"},
        {Value(Dict{{"raw", Value("]]")}}), "服务器错误"},
        {Value(Dict{{"reply", Value("text")}}), "服务器错误"},
    };
    for (const auto& [reply, toast] : cases) {
        setReplies({{"login/idcheck", reply}});
        std::shared_ptr<sdk::QxLoginRzView> form = formIn<sdk::QxLoginRzView>("QxLoginRzView");
        form->setLoginData(std::make_shared<sdk::LoginResult>());
        bool ran = false;
        form->rzBlock = [&] { ran = true; };
        fill(form->nameF, "张三");
        fill(form->codeF, "110101199003070000");
        tapIn(*form, "立即认证");
        EXPECT_EQ(lastToast(), toast) << reply.toJson();
        EXPECT_FALSE(ran);
        EXPECT_EQ(form->nameF.lock()->text(), "张三");
        EXPECT_EQ(form->superview(), holder.get());
        // The form is removed by hand and the clock moved 3 s on, so nothing left from this case
        // is still showing or pending when the next form is added.
        form->removeFromSuperview();
        driver.advance(3);
    }
}

TEST_F(RecoveryAndRealNameTest, TheBoxAppsPageOpensOnlyThroughTheUrlPolicy) {
    std::shared_ptr<sdk::QxLoginRzView> form = formIn<sdk::QxLoginRzView>("QxLoginRzView");
    form->setLoginData(std::make_shared<sdk::LoginResult>());
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c : {Case{"https://box.example/rz", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"http://box.example/a", true}}) {
        // The page address comes from the shared `iosWapBoxUrl`. Only the http and https cases add
        // an entry to the driver's list of opened URLs.
        sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string(c.url);
        size_t before = driver.openedURLs().size();
        tapIn(*form, "实名奖励领取");
        EXPECT_EQ(driver.openedURLs().size(), before + (c.opened ? 1 : 0)) << c.url;
    }
}

}  // namespace
}  // namespace velmo::test
