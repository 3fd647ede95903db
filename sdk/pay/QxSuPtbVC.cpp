/*
 * Lets the player top up a balance: one of six preset amounts (buttons tagged from kPresetTagBase)
 * or a typed amount, paid by Alipay or WeChat. _initUI fills the avatar, name and balance from
 * dataDic, picks the first preset and Alipay, and starts a balance reload. doPay settles the
 * amount, shows a HUD and sends a purchase request for the chosen way; Alipay hands the signed
 * order to QxPayPlug, WeChat opens a web page. A finished payment calls paySuccess, which reloads
 * the balance from the server, shows it and passes it to doRefreshBlock.
 */
#include "sdk/pay/QxSuPtbVC.h"

#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIProgressHUD.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/api/QxPayAPI.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/pay/PayTexts.h"
#include "sdk/pay/QxPayPlug.h"
#include "sdk/pay/QxWebPayVC.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Border colour of an unchosen preset: each channel 220/255, about 0.86, fully opaque.
UIColor presetGrey() {
    float grey = 220.0f / 255;
    return UIColor{grey, grey, grey, 1};
}

}  // namespace

// Accepts only text that passes isNumber, is not NaN, has at most one decimal and is not zero; a
// whole number gets ".0" appended. For example "25" gives "25.0", "12.5" stays "12.5", "3.25" (two
// decimals) and "0.0" (equal to zero) give nullopt.
std::optional<std::string> QxSuPtbVC::typedAmount(const std::string& text) {
    if (!URLEncode::isNumber(text))
        return std::nullopt;
    DecimalNumber typed = DecimalNumber::fromString(text);
    size_t point = text.find('.');
    // Counts the characters after the first point: "3.25" has its point at 1 and size 4, so 4 - 1
    // - 1 = 2.
    size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (typed.isNaN() || decimals > 1 || typed == DecimalNumber::fromString("0"))
        return std::nullopt;
    std::string shown = typed.description();
    return shown.find('.') == std::string::npos ? shown + ".0" : shown;
}

void QxSuPtbVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    _initUI();
}

void QxSuPtbVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // isLayout keeps the shadows from being applied again on later appearances.
    if (isLayout)
        return;
    for (const std::weak_ptr<UIView>& panel : {moneyView, aliView, wxView}) {
        if (auto shown = panel.lock())
            setShadow(*shown, 5, 5, CGSize{0, 0});
    }
    isLayout = true;
}

void QxSuPtbVC::markPreset(UIView* button, bool chosen) {
    if (!button)
        return;
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(chosen ? colorWithHexString(PayTexts::kBrand) : presetGrey());
}

void QxSuPtbVC::_initUI() {
    navigationItem().title = PayTexts::kTopUpTitle;
    titleDidChange();
    // Tag kPresetTagBase + i stands for prices[i], so the six tags map to indexes 0 to 5.
    prices = {"10", "30", "50", "100", "500", "1000"};
    if (auto panel = priceView.lock()) {
        for (int tag = PayTexts::kPresetTagBase; tag < PayTexts::kPresetTagBase + int(prices.size()); ++tag) {
            UIView* button = panel->viewWithTag(tag);
            // The first preset starts chosen, matching amount = prices.front() below.
            markPreset(button, tag == PayTexts::kPresetTagBase);
            if (tag == PayTexts::kPresetTagBase && button)
                preset = std::static_pointer_cast<UIButton>(button->shared_from_this());
        }
    }
    Value::Dictionary& d = dataDic;
    auto avatar = d.find("avatar");
    if (auto icon = iconView.lock())
        setGameIconWithUrlStr(icon, avatar != d.end() ? avatar->second.asString() : "", SharedTexts::kNoPicture);
    if (auto label = nameL.lock())
        label->setText(ShareVale::sharedInstance()->userName().value_or(""));
    auto balance = d.find("money");
    if (auto label = ptbL.lock())
        label->setText(ReplyValue::description(balance != d.end() ? ReplyField(balance->second) : ReplyField()));
    if (auto field = priceF.lock())
        field->setDelegate(this);
    way = alipayBtn;
    amount = prices.front();
    // Reloads the current balance from the server even though nothing was paid yet.
    paySuccess();
}

void QxSuPtbVC::doSelectedPriceBtn(UIControl& control) {
    if (auto field = priceF.lock()) {
        if (field->isEditing())
            field->resignFirstResponder();
        if (!field->text().empty())
            field->setText("");
    }
    // Tapping the preset already chosen still clears the typed text but changes nothing else.
    if (&control == static_cast<UIView*>(priceBtn()))
        return;
    markPreset(&control, true);
    markPreset(priceBtn(), false);
    preset = std::static_pointer_cast<UIButton>(control.shared_from_this());
    // A tag below the base wraps to a huge size_t and fails the bound check, so amount is left as
    // it was.
    size_t index = size_t(control.tag() - PayTexts::kPresetTagBase);
    if (index < prices.size())
        amount = prices[index];
}

// Typing drops the preset, so doPay reads the amount from the field instead.
void QxSuPtbVC::textFieldDidBeginEditing(UITextField&) {
    markPreset(priceBtn(), false);
    preset.reset();
}

bool QxSuPtbVC::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

void QxSuPtbVC::payTypeBtnClick(UIControl& control) {
    // Tapping the way already chosen does nothing.
    if (&control == static_cast<UIView*>(nowBtn()))
        return;
    control.setSelected(true);
    if (UIButton* before = nowBtn())
        before->setSelected(false);
    bool alipay = &control == static_cast<UIView*>(alipayBtn.lock().get());
    // The marks are set as if any control other than alipayBtn were WeChat.
    if (auto mark = alipayIcon.lock())
        mark->setImage(sdkImageNamed(alipay ? PayTexts::kSelectedMark : PayTexts::kNormalMark));
    if (auto mark = wxIcon.lock())
        mark->setImage(sdkImageNamed(alipay ? PayTexts::kNormalMark : PayTexts::kSelectedMark));
    way = std::static_pointer_cast<UIButton>(control.shared_from_this());
}

void QxSuPtbVC::doPay() {
    // Ending editing first makes the field's text final before it is read.
    view()->endEditing(true);
    // A chosen preset wins over any typed text; without one, the typed text must pass typedAmount
    // or the player is told and nothing is sent.
    if (UIButton* chosen = priceBtn()) {
        size_t index = size_t(chosen->tag() - PayTexts::kPresetTagBase);
        if (index < prices.size())
            amount = prices[index];
    } else {
        auto field = priceF.lock();
        std::optional<std::string> typed = typedAmount(field ? field->text() : "");
        if (!typed) {
            BVMMessage::showMessage(std::string(PayTexts::kBadTypedAmount), *view());
            return;
        }
        amount = *typed;
    }
    UIProgressHUD::showHUDAddedTo(*view(), true);
    // Every case other than Alipay being current goes to WeChat, including no way chosen.
    if (nowBtn() && nowBtn() == alipayBtn.lock().get())
        payByAlipay();
    else
        payByWeChat();
}

void QxSuPtbVC::payByAlipay() {
    QxPayAPI::doBuyPtbByAlipayWithMoney(
        amount,
        weakly(*this,
               [](QxSuPtbVC& self, const AlipayInfo& info) {
                   UIProgressHUD::hideHUDForView(*self.view(), true);
                   OptionalText order = ReplyValue::text(info.signStr);
                   // A reply without a sign string counts as a server error and the plug is not
                   // called.
                   if (!order || order->empty()) {
                       BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
                       return;
                   }
                   QxPayPlug& plug = QxPayPlug::sharedInstance();
                   // payWay 0 together with alipayInfo is what the plug is handed before doPay.
                   plug.payWay = 0;
                   plug.alipayInfo = info;
                   bool waiting = plug.doPay(weakly(self, [](QxSuPtbVC& vc, unsigned, const std::string& status,
                                                             const std::optional<PayError>&) {
                       BVMMessage::showMessage(status, *vc.view());
                       // The balance the server reloads is the confirmation.
                       if (status == PayTexts::kRecharged)
                           vc.paySuccess();
                   }));
                   // doPay returning false means no Alipay app took the order.
                   if (!waiting)
                       BVMMessage::showMessage(std::string(PayTexts::kNoAlipayApp), *self.view());
               }),
        weakly(*this, [](QxSuPtbVC& self, const OptionalText& message) {
            UIProgressHUD::hideHUDForView(*self.view(), true);
            // A refused request shows the server's message through failureMessage.
            BVMMessage::showMessage(failureMessage(message), *self.view());
        }));
}

void QxSuPtbVC::payByWeChat() {
    QxPayAPI::doBuyPtbByWxWithMoney(
        amount,
        weakly(*this,
               [](QxSuPtbVC& self, const NotifyServer& server) {
                   UIProgressHUD::hideHUDForView(*self.view(), true);
                   // The WeChat page coming back counts as a finish: the page leaves and the
                   // balance is reloaded, whatever the page's outcome.
                   auto returned = weakly(self, [](QxSuPtbVC& vc, QxWebPayVC& shown) {
                       shown.leave();
                       vc.paySuccess();
                   });
                   std::string address = ReplyValue::text(server.url).value_or("");
                   // A page that cannot be pushed (for example an empty address) is reported as a
                   // server error.
                   if (!QxWebPayVC::pushWeChatPage(self.navigationController(), address, returned))
                       BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
               }),
        weakly(*this, [](QxSuPtbVC& self, const OptionalText& message) {
            UIProgressHUD::hideHUDForView(*self.view(), true);
            BVMMessage::showMessage(failureMessage(message), *self.view());
        }));
}

void QxSuPtbVC::paySuccess() {
    // Posted to the main queue, so the reload starts after the current call has returned.
    Dispatch::async(DispatchQueue::Main, weakly(*this, [](QxSuPtbVC& self) { self.doCheckPtb(); }));
}

void QxSuPtbVC::doCheckPtb() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    // The request carries the app ID under "z" and the user name under "b".
    SdkRequest::put(parameters, "z", vale->appID());
    SdkRequest::put(parameters, "b", vale->userName());
    NetWorkManager::sharedInstance().PostCouponURL(
        PayTexts::kBalancePath, parameters,
        weakly(*this,
               [](QxSuPtbVC& self, const ReplyField& reply) {
                   // Only an object reply whose "z" is 1 counts; anything else, like a network
                   // error below, leaves the label and block untouched.
                   if (!replyObject(reply) || ReplyValue::intValue(ReplyValue::field(reply, "z")) != 1)
                       return;
                   std::string balance = ReplyValue::description(ReplyValue::field(reply, "b"));
                   if (auto label = self.ptbL.lock())
                       label->setText(balance);
                   // The game is told the new balance text after the label shows it.
                   callBlock(self.doRefreshBlock, balance);
               }),
        [](const URLError&) {});
}

void QxSuPtbVC::registerLayoutClass() {
    // Outlets and actions are bound by these names, so they must match the names in the storyboard
    // scene.
    UILayoutRegistry::shared()
        .registerController<QxSuPtbVC>("QxSuPtbVC", "UIViewController")
        .outlet("iconView", &QxSuPtbVC::iconView)
        .outlet("alipayIcon", &QxSuPtbVC::alipayIcon)
        .outlet("wxIcon", &QxSuPtbVC::wxIcon)
        .outlet("nameL", &QxSuPtbVC::nameL)
        .outlet("ptbL", &QxSuPtbVC::ptbL)
        .outlet("alipayBtn", &QxSuPtbVC::alipayBtn)
        .outlet("aliView", &QxSuPtbVC::aliView)
        .outlet("wxView", &QxSuPtbVC::wxView)
        .outlet("moneyView", &QxSuPtbVC::moneyView)
        .outlet("priceView", &QxSuPtbVC::priceView)
        .outlet("priceF", &QxSuPtbVC::priceF)
        .action("doSelectedPriceBtn", &QxSuPtbVC::doSelectedPriceBtn)
        .action("payTypeBtnClick", &QxSuPtbVC::payTypeBtnClick)
        .action("doPay", &QxSuPtbVC::doPay);
}

}  // namespace velmo::sdk
