/*
 * A phone-binding form. It sends a binding code to the typed number, and before committing it
 * checks that the number is 11 UTF-16 units long and the code is not empty. The commit posts both
 * values, with the user's name, channel and app id, through the encoded transport. On success it
 * hands the masked number to backBlock and closes the form. registerLayoutClass connects the
 * fields, button and actions to the layout file by name.
 */
#include "sdk/usercenter/QxSuBangView.h"

#include <algorithm>

#include "platform/foundation/Utf8.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/QxLoginFormView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/SendCode.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

std::string QxSuBangView::maskedPhone(const std::string& phone) {
    // Cut on UTF-16 units, as the 11-character rule counts them.
    std::u16string all = utf16FromUtf8(phone);
    std::string out;
    // Keeps the first three units, adds four stars, then everything from the eighth unit on. An
    // 11-digit number shows 3 digits, ****, and the last 4; a number of 7 units or fewer keeps
    // only up to its first 3.
    appendUtf16AsUtf8(out, all.data(), std::min<size_t>(3, all.size()));
    out += "****";
    if (all.size() > 7)
        appendUtf16AsUtf8(out, all.data() + 7, all.size() - 7);
    return out;
}

void QxSuBangView::doSendCode() {
    // Nothing is sent once the code button is gone, since the outlet is locked first.
    if (auto button = codeBtn.lock())
        sendCode(*this, *button, textOf(numF), std::string(), CodeType::kBinding);
}

bool QxSuBangView::isOK() {
    if (utf16FromUtf8(textOf(numF)).size() != 11) {
        toast(std::string(SharedTexts::kWrongPhone));
        return false;
    }
    if (textOf(codeF).empty()) {
        toast(std::string(SharedTexts::kNoCode));
        return false;
    }
    return true;
}

void QxSuBangView::doCommit() {
    if (!isOK())
        return;
    endEditing(true);
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    std::string phone = textOf(numF);
    Value::Dictionary parameters{{"tel", Value(phone)}, {"newcode", Value(textOf(codeF))}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    SdkRequest::put(parameters, "appid", vale->appID());
    NetWorkManager::sharedInstance().PostCouponURL(
        kBindPath, parameters,
        weakly(*this,
               [phone](QxSuBangView& self, const ReplyField& reply) {
                   if (!replyObject(reply)) {
                       self.toast(std::string(SdkRequest::kServerError));
                   } else if (ReplyValue::intValue(ReplyValue::field(reply, "a")) == 1) {
                       if (self.backBlock)
                           self.backBlock(maskedPhone(phone));
                       self.doClose();
                   } else {
                       self.toast(ReplyValue::text(ReplyValue::field(reply, "b")));
                   }
               }),
        weakly(*this, [](QxSuBangView& self, const URLError&) { self.toast(std::string(SdkRequest::kServerError)); }));
}

void QxSuBangView::doClose() { closeForm(*this, {numF, codeF}, true); }

void QxSuBangView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuBangView>("QxSuBangView", "UIView")
        .outlet("numF", &QxSuBangView::numF)
        .outlet("codeF", &QxSuBangView::codeF)
        .outlet("codeBtn", &QxSuBangView::codeBtn)
        .action("doSendCode", &QxSuBangView::doSendCode)
        .action("doCommit", &QxSuBangView::doCommit)
        .action("doClose", &QxSuBangView::doClose)
        .awakeFromNib(&QxSuBangView::awakeFromNib);
}

}  // namespace velmo::sdk
