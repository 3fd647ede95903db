/*
 * Account-and-password login form. After layout loading it prefills the name from the shared
 * state, and it submits name and password through the base form. It opens a recovery view, made on
 * first use, inside the panel given as loginView. The recovery view is kept in recovery, so
 * repeated taps reuse one instance.
 */
#include "sdk/account/QxPwdLoginView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/LoginFormTexts.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

void QxPwdLoginView::awakeFromNib() {
    becomeFieldsDelegate();
    OptionalText name = ShareVale::sharedInstance()->formAccount();
    // An absent or empty stored account leaves whatever text the layout gave the field.
    if (auto field = nameF.lock(); field && name && !name->empty())
        field->setText(*name);
}

void QxPwdLoginView::loginBtnClick() { submit(nameF, pwdF); }

void QxPwdLoginView::forgetPwd() {
    // Nothing opens when the panel is gone or the recovery layout failed to load.
    if (auto panel = loginView.lock(); panel && forgetView())
        panel->addSubview(forgetView());
}

const std::shared_ptr<QxSuForgetView>& QxPwdLoginView::forgetView() {
    // A failed load leaves recovery empty, so the next call tries again.
    if (!recovery) {
        recovery = ViewFromXib<QxSuForgetView>("QxSuForgetView");
        if (recovery)
            recovery->setFrame(CGRectMake(0, 0, 300, 310));
    }
    return recovery;
}

std::span<const FormRule> QxPwdLoginView::rules() const { return kPwdLoginRules; }

FormSubject QxPwdLoginView::subject(int which) const {
    return which == kNameField ? fieldSubject(nameF) : which == kPasswordField ? fieldSubject(pwdF) : tickSubject(protocolBtn);
}

void QxPwdLoginView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxPwdLoginView>("QxPwdLoginView", "UIView")
        .outlet("nameF", &QxPwdLoginView::nameF)
        .outlet("pwdF", &QxPwdLoginView::pwdF)
        .outlet<UIButton>("protocolBtn", &QxPwdLoginView::protocolBtn)
        .action("loginBtnClick", &QxPwdLoginView::loginBtnClick)
        .action("forgetPwd", &QxPwdLoginView::forgetPwd)
        .action("doProtocalBtnClick", &QxPwdLoginView::doProtocalBtnClick)
        .action("goToWebVc", &QxPwdLoginView::goToWebVc)
        .awakeFromNib(&QxPwdLoginView::awakeFromNib);
}

}  // namespace velmo::sdk
