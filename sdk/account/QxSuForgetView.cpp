/*
 * Password recovery form and the shared closeForm helper. doSendCode asks for a recovery SMS code
 * for the typed number. doCommit checks the recovery rules and posts phone, code and new password;
 * a reply whose a field equals 1 closes the form after a delay. The closing path empties every
 * field and removes the form, along with its superview when it sits on a cover.
 */
#include "sdk/account/QxSuForgetView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/QxLoginFormView.h"
#include "sdk/account/QxRandomLoginView.h"
#include "sdk/account/RecoveryTexts.h"
#include "sdk/account/SendCode.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

void closeForm(UIView& form, const std::vector<std::weak_ptr<UITextField>>& fields, bool withCover) {
    // Keeps the form alive until the function returns, in case its superview held the last
    // reference.
    std::shared_ptr<UIView> keep = form.shared_from_this();
    for (const std::weak_ptr<UITextField>& field : fields) {
        if (auto shown = field.lock())
            shown->setText("");
    }
    // The cover is the form's superview, so removing it takes the form off screen; the form is
    // then removed from the cover as well.
    if (withCover && form.superview())
        form.superview()->removeFromSuperview();
    form.removeFromSuperview();
}

void QxSuForgetView::doSendCode() {
    // The number goes to the server unchecked: its message says what is wrong with it.
    if (auto button = codeBtn.lock())
        sendCode(*this, *button, textOf(numF), std::string(), CodeType::kRecovery);
}

bool QxSuForgetView::isOK() {
    return checkFormRules(*this, kRecoveryRules, [this](int which) {
        // Rule indexes map to fields: kRecoveryPhone to the number, kRecoveryPassword to the new
        // password, and anything else to the code.
        return fieldSubject(which == kRecoveryPhone ? numF : which == kRecoveryPassword ? pwdF : codeF);
    });
}

void QxSuForgetView::doCommit() {
    if (!isOK())
        return;
    Value::Dictionary parameters{
        {"phone", Value(textOf(numF))}, {"yzm", Value(textOf(codeF))}, {"password", Value(textOf(pwdF))}};
    NetWorkManager::sharedInstance().PostCouponURL(
        RecoveryTexts::kForgetPath, parameters,
        weakly(*this,
               [](QxSuForgetView& self, const ReplyField& reply) {
                   // A reply that is not an object gets the generic server error; otherwise the
                   // server's b text is toasted whether the change passed or not.
                   if (!replyObject(reply)) {
                       self.toast(std::string(SdkRequest::kServerError));
                       return;
                   }
                   self.toast(ReplyValue::text(ReplyValue::field(reply, "b")));
                   if (ReplyValue::intValue(ReplyValue::field(reply, "a")) == 1)
                       Dispatch::after(int64_t(RecoveryTexts::kCloseDelay * 1e9), DispatchQueue::Main,
                                       weakly(self, [](QxSuForgetView& form) { form.doClose(); }));
               }),
        weakly(*this, [](QxSuForgetView& self, const URLError&) { self.toast(std::string(SdkRequest::kServerError)); }));
}

void QxSuForgetView::showPwdOrHide(UIControl& button) { togglePasswordShown(button, pwdF); }

void QxSuForgetView::doClose() { closeForm(*this, {numF, pwdF, codeF}, isShowCover); }

void QxSuForgetView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuForgetView>("QxSuForgetView", "UIView")
        .outlet("numF", &QxSuForgetView::numF)
        .outlet("pwdF", &QxSuForgetView::pwdF)
        .outlet("codeF", &QxSuForgetView::codeF)
        .outlet("codeBtn", &QxSuForgetView::codeBtn)
        .action("doSendCode", &QxSuForgetView::doSendCode)
        .action("doCommit", &QxSuForgetView::doCommit)
        .action("showPwdOrHide", &QxSuForgetView::showPwdOrHide)
        .action("doClose", &QxSuForgetView::doClose)
        .awakeFromNib(&QxSuForgetView::awakeFromNib);
}

}  // namespace velmo::sdk
