/*
 * One-tap registration form. On layout load it posts the app id to the one-register path and may
 * put the server's proposed name into the name field. Login submits name and password through the
 * base form. The eye button toggles password visibility through togglePasswordShown, which the
 * recovery form also uses.
 */
#include "sdk/account/QxRandomLoginView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/LoginFormTexts.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

void togglePasswordShown(UIControl& button, const std::weak_ptr<UITextField>& field) {
    // Selection flips first, so a selected button means the password is shown: secure entry is set
    // to the opposite of the new state.
    button.setSelected(!button.isSelected());
    if (auto shown = field.lock())
        shown->setSecureTextEntry(!button.isSelected());
}

void QxRandomLoginView::awakeFromNib() {
    becomeFieldsDelegate();
    Value::Dictionary parameters;
    // The request carries only the app id, under key z.
    SdkRequest::put(parameters, "z", ShareVale::sharedInstance()->appID());
    // Only a proposal in text form replaces the name; anything else leaves the field as it is.
    NetWorkManager::sharedInstance().PostCouponURL(
        LoginFormTexts::kOneRegisterPath, parameters,
        weakly(*this,
               [](QxRandomLoginView& self, const ReplyField& reply) {
                   const ReplyField proposed = ReplyValue::field(reply, "b");
                   auto field = self.nameF.lock();
                   // Besides a text proposal, the reply's z field must read 1; a dropped name
                   // field also skips the update.
                   if (field && ReplyValue::intValue(ReplyValue::field(reply, "z")) == 1 && proposed &&
                       proposed->string())
                       field->setText(*proposed->string());
               }),
        [](const URLError&) {});
}

void QxRandomLoginView::doLoginBtnClick() { submit(nameF, pwdF); }

void QxRandomLoginView::showOrHidePwd(UIControl& button) { togglePasswordShown(button, pwdF); }

std::span<const FormRule> QxRandomLoginView::rules() const { return kRandomLoginRules; }

// Index kNameField selects the name field, kPasswordField the password, and anything else the
// protocol tick.
FormSubject QxRandomLoginView::subject(int which) const {
    return which == kNameField ? fieldSubject(nameF) : which == kPasswordField ? fieldSubject(pwdF) : tickSubject(protocolBtn);
}

void QxRandomLoginView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxRandomLoginView>("QxRandomLoginView", "UIView")
        .outlet("nameF", &QxRandomLoginView::nameF)
        .outlet("pwdF", &QxRandomLoginView::pwdF)
        .outlet<UIButton>("protocolBtn", &QxRandomLoginView::protocolBtn)
        .action("doLoginBtnClick", &QxRandomLoginView::doLoginBtnClick)
        .action("showOrHidePwd", &QxRandomLoginView::showOrHidePwd)
        .action("doProtocalBtnClick", &QxRandomLoginView::doProtocalBtnClick)
        .action("goToWebVc", &QxRandomLoginView::goToWebVc)
        .awakeFromNib(&QxRandomLoginView::awakeFromNib);
}

}  // namespace velmo::sdk
