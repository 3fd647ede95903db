/*
 * Shows one gift pack and handles its button. The row's "status" picks between two cases. A
 * received pack's button copies its code, and a pack not yet received has its button post a
 * receive request. After a receive the server's message is shown, and doRefrsh, set by the list,
 * reloads the page.
 */
#include "sdk/usercenter/lists/QxGiftCell.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Pasteboard.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxGiftCell::setDic(const ListRow& value) {
    dic = value;
    showText(nameL, rowText(dic, "name"));
    auto button = btn.lock();
    // The two states swap what showL and timeL carry: the code and "card_context" when received,
    // the excerpt and end time before.
    if (isReceived()) {
        if (button) {
            button->setTitle(GiftTexts::kCopy, UIControlStateNormal);
            button->layer().setBackgroundColor(UIColor::lightGrayColor());
        }
        showText(showL, fillFormat(GiftTexts::kCodeFormat, {ReplyValue::description(rowField(dic, "code"))}));
        showText(timeL, rowText(dic, "card_context"));
    } else {
        if (button) {
            button->setTitle(GiftTexts::kReceive, UIControlStateNormal);
            button->layer().setBackgroundColor(colorWithHexString(GiftTexts::kBrand));
        }
        showText(timeL, fillFormat(GiftTexts::kUntilFormat, {ReplyValue::description(rowField(dic, "end_time"))}));
        showText(showL, rowText(dic, "excerpt"));
    }
}

void QxGiftCell::doBtnClick(UIControl&) {
    // A pack not yet received goes to the server instead, and nothing is copied.
    if (!isReceived())
        return receive();
    Pasteboard::general().setString(rowText(dic, "code"));
    // 0.1 s times the nanoseconds per second gives 100,000,000 ns; the message is shown on the
    // main queue.
    Dispatch::after(int64_t(GiftTexts::kCopiedDelay * double(kNanosPerSecond)), DispatchQueue::Main,
                    [] { BVMMessage::showMessage(std::string(GiftTexts::kCopied)); });
}

void QxGiftCell::receive() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    // The pack's id comes from the row; the username and xiaohao_id come from ShareVale.
    SdkRequest::put(parameters, "cardid", rowField(dic, "id"));
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    NetWorkManager::sharedInstance().PostCouponURL(
        GiftTexts::kReceivePath, parameters,
        weakly(*this,
               [](QxGiftCell& self, const ReplyField& reply) {
                   // Received on any code but 0; the server's words shown either way.
                   ReplyVerdict verdict = judgeReply(reply);
                   // No code, or code 0, counts as refused: the refusal's message is shown and the
                   // list is not reloaded.
                   if (!verdict.hasCode || verdict.code == 0)
                       return BVMMessage::showMessage(verdict.refusal());
                   BVMMessage::showMessage(verdict.message);
                   // Only a successful receive reloads the list, through the block the list set in
                   // configureCell.
                   callBlock(self.doRefrsh);
               }),
        [](const URLError&) { BVMMessage::showMessage(std::string(SdkRequest::kServerError)); });
}

void QxGiftCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxGiftCell>("QxGiftCell", "UITableViewCell")
        .outlet("nameL", &QxGiftCell::nameL)
        .outlet("showL", &QxGiftCell::showL)
        .outlet("timeL", &QxGiftCell::timeL)
        .outlet("btn", &QxGiftCell::btn)
        .action("doBtnClick", &QxGiftCell::doBtnClick);
}

}  // namespace velmo::sdk
