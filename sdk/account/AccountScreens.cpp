/*
 * Start-up of the account screens: registerAccountClasses makes each screen class known to the
 * layout registry under the name its layout files use, and installAccountScreens runs that and
 * then installs an AccountLoginWindow as the SDK's login window.
 */
#include "sdk/account/AccountScreens.h"

#include <memory>

#include "platform/uikit/UICountdownButton.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxLoginVC.h"
#include "sdk/account/QxLoginWebView.h"
#include "sdk/account/QxNoticeVC.h"
#include "sdk/account/QxPhoneLoginView.h"
#include "sdk/account/QxPwdLoginView.h"
#include "sdk/account/QxQuickLoginView.h"
#include "sdk/account/QxRandomLoginView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/QxSuJieView.h"
#include "sdk/account/QxSuRzView.h"
#include "sdk/account/QxSubView.h"
#include "sdk/account/QxSubViewCell.h"

namespace velmo::sdk {

// Each class joins the registry under the name its layouts use; the countdown button is registered
// with UIButton as the base class name.
void registerAccountClasses() {
    // The send-code buttons of the forms' layouts.
    platform::UILayoutRegistry::shared().registerView<platform::UICountdownButton>("UICountdownButton", "UIButton");
    QxPwdLoginView::registerLayoutClass();
    QxPhoneLoginView::registerLayoutClass();
    QxRandomLoginView::registerLayoutClass();
    QxQuickLoginView::registerLayoutClass();
    QxSuForgetView::registerLayoutClass();
    QxSuJieView::registerLayoutClass();
    QxLoginRzView::registerLayoutClass();
    QxSuRzView::registerLayoutClass();
    QxNoticeVC::registerLayoutClass();
    QxLoginWebView::registerLayoutClass();
    QxSubView::registerLayoutClass();
    QxSubViewCell::registerLayoutClass();
    QxSuSuNameCell::registerLayoutClass();
    QxLoginVC::registerLayoutClass();
}

void installAccountScreens() {
    registerAccountClasses();
    // The registry is filled before the window is installed, so the classes are known by the time
    // the window loads its layouts.
    SdkLoginWindow::install(std::make_unique<AccountLoginWindow>());
}

}  // namespace velmo::sdk
