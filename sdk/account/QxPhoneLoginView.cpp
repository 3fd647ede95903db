/*
 * Phone-and-code login form built on QxLoginFormView. The layout registry binds its outlets and
 * actions by name. getCode asks for a login SMS code once the number is eleven characters long.
 * Login submission and the rule checks go through the base class, using this form's rules and
 * fields.
 */
#include "sdk/account/QxPhoneLoginView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/LoginFormTexts.h"
#include "sdk/account/SendCode.h"

namespace velmo::sdk {

using namespace platform;

void QxPhoneLoginView::getCode() {
    auto button = codeBtn.lock();
    // Without the button there is no countdown to start, so nothing is sent.
    if (!button)
        return;
    // Only the number's length is checked here; what it holds is the server's to judge.
    if (fieldSubject(phoneF).length != 11) {
        toast(std::string(LoginFormTexts::kCheckPhone));
        return;
    }
    sendCode(*this, *button, textOf(phoneF), std::string(), CodeType::kPhoneLogin);
}

void QxPhoneLoginView::loginBtnClick() { submit(phoneF, codeF); }

std::span<const FormRule> QxPhoneLoginView::rules() const { return kPhoneLoginRules; }

FormSubject QxPhoneLoginView::subject(int which) const {
    // Maps a rule's field index to what that rule checks: the phone field, the code field, and any
    // other index to the protocol tick.
    return which == kPhoneField ? fieldSubject(phoneF) : which == kCodeField ? fieldSubject(codeF) : tickSubject(protocolBtn);
}

void QxPhoneLoginView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxPhoneLoginView>("QxPhoneLoginView", "UIView")
        .outlet("phoneF", &QxPhoneLoginView::phoneF)
        .outlet("codeF", &QxPhoneLoginView::codeF)
        .outlet("codeBtn", &QxPhoneLoginView::codeBtn)
        .outlet<UIButton>("protocolBtn", &QxPhoneLoginView::protocolBtn)
        .action("getCode", &QxPhoneLoginView::getCode)
        .action("loginBtnClick", &QxPhoneLoginView::loginBtnClick)
        .action("doProtocalBtnClick", &QxPhoneLoginView::doProtocalBtnClick)
        .action("goToWebVc", &QxPhoneLoginView::goToWebVc)
        .awakeFromNib(&QxPhoneLoginView::awakeFromNib);
}

}  // namespace velmo::sdk
