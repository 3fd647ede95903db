#pragma once
// The SDK's login window: a window of its own over the game, dimming it, with one panel that
// drops in and holds the phone, password and one-tap registration forms on three pages. A
// successful login runs a chain in the same panel: after 1 s the real-name form when the reply
// asks for it, then the notice when there is a new one, then the sub-account choice. Only once a
// sub-account's login log is accepted does the panel drop out, the success block run, the
// floating button show and start, and the window fade out and go. A failed login shows its
// message, calls the failed block (on every attempt) and leaves the forms open. Auto login with
// the stored account starts while the window loads. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/SdkScreens.h"
#include "sdk/core/api/ReplyModels.h"
#include "sdk/ui/QxBaseVC.h"

namespace velmo::sdk {

class QxQuickLoginView;
class QxPhoneLoginView;
class QxPwdLoginView;
class QxRandomLoginView;
class QxLoginRzView;
class QxSubView;
class QxLoginWebView;
struct QxSubViewModel;

class QxLoginVC : public QxBaseVC, public platform::UIScrollViewDelegate {
public:
    // Opens the window; both blocks are kept for the window's life.
    static void loadAlterLoginVCResultSuccess(LoginWindowSuccess success, CodeFailed failed);

    // From the storyboard scene.
    std::weak_ptr<platform::UIButton> oneBtn;
    std::weak_ptr<platform::UIView> indicator;
    std::weak_ptr<platform::UIScrollView> scrollView;
    std::weak_ptr<platform::UIView> btnsView;
    std::weak_ptr<platform::UIView> loginView;

    // Made on first use.
    const std::shared_ptr<QxQuickLoginView>& quickView();
    const std::shared_ptr<QxPhoneLoginView>& phoneView();
    const std::shared_ptr<QxPwdLoginView>& pwdView();
    const std::shared_ptr<QxRandomLoginView>& randomView();
    const std::shared_ptr<QxLoginRzView>& rzView();
    const std::shared_ptr<QxSubView>& subNameView();
    const std::shared_ptr<QxLoginWebView>& webView();

    const std::shared_ptr<LoginResult>& loginData() const { return login; }
    platform::UIButton* nowBtn() const { return shownTab.lock().get(); }
    // The window the login lives in; null once it closed.
    const std::shared_ptr<platform::UIWindow>& keyWindow() const { return window; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    void pwdLoginWithName(const std::string& name, const std::string& pwd);
    void phoneLoginWithNumber(const std::string& phone, const std::string& code);
    void doRegisterWithName(const std::string& name, const std::string& pwd);
    void quickLogin();
    void doTypeBtnClick(platform::UIControl& button);
    void loginFailedMessage(const OptionalText& message, const OptionalText& code);
    void goToProtocalVcWithName(const std::string& title, const std::string& url);
    void scrollViewDidEndDecelerating(platform::UIScrollView& view) override;

    static void registerLayoutClass();

private:
    // A form of the pages, made on first use at its page, handing its input to `request`.
    template <typename T>
    const std::shared_ptr<T>& textForm(std::shared_ptr<T>& slot, const char* className, int pageIndex,
                                       void (QxLoginVC::*request)(const std::string&, const std::string&));
    void _initUI();
    void _initScrollView();
    // The two login requests' answers.
    void loginSucceeded(const LoginResult& result);
    void loginFailed(const OptionalText& message, const OptionalText& code);
    // The new account's picture, once the player agreed.
    void saveRegistrationPicture();
    void initGameView();
    void ShowOrHideNotice();
    void goToSuNameVC();
    void goToDetailWebVc();
    void goToReceiveWebVcWithUrl(const std::string& url);
    void callBackLoginWithModel(const QxSubViewModel& model);
    void loginSuccessLogintime(const OptionalText& time, const OptionalText& userName, const OptionalText& sign,
                               const std::shared_ptr<LoginResult>& data);
    void goBackToPreviousWindow();

    std::shared_ptr<QxQuickLoginView> quick;
    std::shared_ptr<QxPhoneLoginView> phone;
    std::shared_ptr<QxPwdLoginView> password;
    std::shared_ptr<QxRandomLoginView> registration;
    std::shared_ptr<QxLoginRzView> realName;
    std::shared_ptr<QxSubView> subAccounts;
    std::shared_ptr<QxLoginWebView> page;
    std::weak_ptr<platform::UIButton> shownTab;
    std::shared_ptr<LoginResult> login;
    LoginWindowSuccess SuccessBlock;
    CodeFailed FailedBlock;
    // Kept until the window closes: the window keeps the controller and the controller the
    // window, so both go together when this is cleared.
    std::shared_ptr<platform::UIWindow> window;
    // What dims the game under the panel.
    std::shared_ptr<platform::UIView> dim;
    std::string name;
    std::string pwd;
};

// The login window as the facade reaches it.
class AccountLoginWindow : public SdkLoginWindow {
public:
    void loadAlterLoginVC(LoginWindowSuccess success, CodeFailed failed) override;
};

}  // namespace velmo::sdk
