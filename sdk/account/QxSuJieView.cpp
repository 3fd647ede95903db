/*
 * Phone unbinding form. doGetCode asks for an unbinding code sent for the signed-in user name.
 * doCommit posts the code with the user name, channel id and app id. A reply whose a field equals
 * 1 runs backBlock and then closes the form with its cover through closeForm.
 */
#include "sdk/account/QxSuJieView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/QxLoginFormView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/RecoveryTexts.h"
#include "sdk/account/SendCode.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxSuJieView::doGetCode() {
    if (auto button = codeBtn.lock())
        sendCode(*this, *button, std::string(), ShareVale::sharedInstance()->userName(), CodeType::kUnbinding);
}

void QxSuJieView::doCommit() {
    // An empty code stops here with a toast before any request; no other check is made on it.
    if (textOf(codeF).empty()) {
        toast(std::string(SharedTexts::kNoCode));
        return;
    }
    // Ends editing so the keyboard goes away before the request runs.
    endEditing(true);
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"code", Value(textOf(codeF))}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    SdkRequest::put(parameters, "appid", vale->appID());
    NetWorkManager::sharedInstance().PostCouponURL(
        RecoveryTexts::kUnbindPath, parameters,
        weakly(*this,
               [](QxSuJieView& self, const ReplyField& reply) {
                   // Three outcomes: a non-object reply gets the generic server error, an a field
                   // equal to 1 is success, and anything else shows the server's b text.
                   if (!replyObject(reply)) {
                       self.toast(std::string(SdkRequest::kServerError));
                   } else if (ReplyValue::intValue(ReplyValue::field(reply, "a")) == 1) {
                       callBlock(self.backBlock);
                       self.doClose();
                   } else {
                       self.toast(ReplyValue::text(ReplyValue::field(reply, "b")));
                   }
               }),
        weakly(*this, [](QxSuJieView& self, const URLError&) { self.toast(std::string(SdkRequest::kServerError)); }));
}

// Only the code field is emptied, and the cover always goes with the form.
void QxSuJieView::doClose() { closeForm(*this, {codeF}, true); }

void QxSuJieView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuJieView>("QxSuJieView", "UIView")
        .outlet("codeF", &QxSuJieView::codeF)
        .outlet("codeBtn", &QxSuJieView::codeBtn)
        .action("doGetCode", &QxSuJieView::doGetCode)
        .action("doCommit", &QxSuJieView::doCommit)
        .action("doClose", &QxSuJieView::doClose)
        .awakeFromNib(&QxSuJieView::awakeFromNib);
}

}  // namespace velmo::sdk
