/*
 * Runs the pay centre. A process-wide state holds the one open order and its success and failure
 * blocks; loadToPayVCWithroleid opens the screen, and the controller fetches the pay ways. The
 * player's choice of way, subsidy and coupon recomputes the amount due into the order. Paying goes
 * by a wallet request, by the Alipay app through QxPayPlug, or by a WeChat page; the Alipay,
 * WeChat and free paths end in a notice, and a timer polls the server to confirm the order.
 * Closing runs through closeScreen, and the paying flag lets reportSuccess or reportFailure
 * deliver only one result per opening.
 */
#include "sdk/pay/QxPayVC.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILayoutFile.h"
#include "platform/uikit/UIProgressHUD.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/core/views/QxBaseNav.h"
#include "sdk/pay/PayMoney.h"
#include "sdk/pay/PayStyle.h"
#include "sdk/pay/PayTexts.h"
#include "sdk/pay/QxCouponsVC.h"
#include "sdk/pay/QxPayCell.h"
#include "sdk/pay/QxPayPlug.h"
#include "sdk/pay/QxWebPayVC.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Lives outside any controller, so the static report methods can end a payment after its screen
// has closed.
struct PayCentreState {
    QxPayOrder order;
    // An opening waits for its one result.
    bool paying = false;
    // Shown over another SDK screen (the user centre): its close leaves the floating button to
    // that screen.
    bool overScreen = false;
    // The server's last refusal. When either part is set, back reports it instead of a plain
    // cancel.
    OptionalText refusalMessage, refusalCode;
};

PayCentreState& state() {
    static PayCentreState s;
    // A process reset clears the order, its blocks and the paying flag, and with them any open
    // payment.
    static const bool registered = ProcessReset::add([] { s = PayCentreState(); });
    (void)registered;
    return s;
}

// The pay-ways request carries the user name, app, game and channel under the server's short keys.
Value::Dictionary payWaysRequest() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "zz", vale->userName());
    SdkRequest::put(parameters, "z", vale->appID());
    SdkRequest::put(parameters, "b", vale->gameID());
    SdkRequest::put(parameters, "bb", vale->chanelid());
    return parameters;
}

// The amount due as the label shows it and the request charges it.
std::string dueLabel(const PayStyle& way, const std::string& due) {
    // Coin ways show whole coins and whole-yuan ways rounded yuan; any other way shows the due
    // text as it is.
    if (way.wholeCoins())
        return PayMoney::formatted(PayTexts::kCoins, PayMoney::coins(due).c_str());
    if (way.wholeYuan())
        return PayMoney::formatted(PayTexts::kYuan, PayMoney::wholeYuan(due).c_str());
    return PayMoney::formatted(PayTexts::kYuan, due.c_str());
}

void setText(const std::weak_ptr<UILabel>& label, const std::string& text) {
    if (auto shown = label.lock())
        shown->setText(text);
}

}  // namespace

// ---- The order and its one result ---------------------------------------------------------------

const QxPayOrder& QxPayVC::order() { return state().order; }

bool QxPayVC::isPaying() { return state().paying; }

void QxPayVC::reportSuccess(const OptionalText& status) {
    PayCentreState& s = state();
    if (!s.paying)
        return;
    // Cleared before the block runs, so a block that opens the next payment finds none open and is
    // not refused.
    s.paying = false;
    // The block may open the next payment: it gets its own copy.
    PayCentreSuccess block = s.order.success;
    callBlock(block, status, s.order.aliPayMoney);
}

void QxPayVC::reportFailure(const OptionalText& message, const OptionalText& code) {
    PayCentreState& s = state();
    // As with success, a second report for the same opening is ignored.
    if (!s.paying)
        return;
    s.paying = false;
    PayCentreFailed block = s.order.failed;
    callBlock(block, message, code, s.order.aliPayMoney);
}

// Kept for popAction: a later back reports this refusal instead of a cancel.
void QxPayVC::noteRefusal(const OptionalText& message, const OptionalText& code) {
    state().refusalMessage = message;
    state().refusalCode = code;
}

// ---- Opening ------------------------------------------------------------------------------------

void QxPayVC::loadToPayVCWithroleid(const PayCentreRequest& request, PayCentreSuccess success,
                                    PayCentreFailed faild) {
    const OptionalText& aliPayMoney = request.aliPayMoney;
    PayCentreState& s = state();
    // The refused opening hears through its own failure block; the open payment's state is left
    // untouched.
    if (s.paying) {
        // The open payment keeps its order and blocks; this one ends at once.
        systemLog("QxPayVC: a payment is open; another opening is refused");
        callBlock(faild, OptionalText(PayTexts::kCancelled), OptionalText(PayTexts::kCancelledCode), aliPayMoney);
        return;
    }
    // A new order starts with the charged and the after-coupon amount both equal to the asked
    // amount, and no coupon id.
    s.order = QxPayOrder{request, aliPayMoney, aliPayMoney, std::nullopt, std::move(success), std::move(faild)};
    s.paying = true;
    s.refusalMessage.reset();
    s.refusalCode.reset();
    // An amount under a cent ("0.001") is due as nothing: it would order a payment of 0 yuan.
    if (!PayMoney::isAmount(aliPayMoney) || PayMoney::due(*aliPayMoney, "1") == "0") {
        BVMMessage::showMessage(std::string(PayTexts::kBadAmount));
        // The paying flag is already set, so this failure reaches the new order's block; no screen
        // is shown.
        reportFailure(std::string(PayTexts::kBadAmount), std::string(PayTexts::kCancelledCode));
        return;
    }
    std::shared_ptr<UIStoryboard> storyboard =
        UIStoryboard::storyboardWithName(PayTexts::kStoryboard, URLEncode::getBundlePath());
    std::shared_ptr<QxPayVC> controller = storyboard ? storyboard->instantiate<QxPayVC>(PayTexts::kPayScene) : nullptr;
    UIWindow* top = BVMWindowManager::topWindow();
    UIViewController* root = top ? top->rootViewController().get() : nullptr;
    // A payment the game asks for while the player is in the user centre stands over it: the root
    // controller already presents that screen and would refuse, and the payment would never end.
    UIViewController* presenter = root;
    // Walks up the presented chain to its top, so the pay centre goes over whatever is already
    // showing.
    while (presenter && presenter->presentedViewController())
        presenter = presenter->presentedViewController().get();
    if (!controller || !presenter) {
        // Nothing to pay in: the storyboard or the missing window said why.
        systemLog("QxPayVC: the pay centre cannot be shown");
        reportFailure(std::string(PayTexts::kCancelled), std::string(PayTexts::kCancelledCode));
        return;
    }
    // The floating button hides while the pay centre shows; closeScreen shows it again unless
    // overScreen is set.
    BVMHelperBtn::hide();
    s.overScreen = presenter != root;
    auto navigation = std::make_shared<QxBaseNav>(controller);
    navigation->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    presenter->presentViewController(navigation, true);
}

// Entry for a result coming back through the application's URL; the plug decides whether a payment
// waits for it.
void PayCentreScreens::setAlipayResultDic(const Value::Dictionary& result) {
    QxPayPlug::sharedInstance().setAlipayResultDic(result);
}

void PayCentreScreens::loadToPayVC(const PayCentreRequest& r, PayCentreSuccess success, PayCentreFailed failed) {
    QxPayVC::loadToPayVCWithroleid(r, std::move(success), std::move(failed));
}

// ---- Loading ------------------------------------------------------------------------------------

void QxPayVC::viewDidLoad() {
    QxBaseVC::viewDidLoad();
    SetBarTitleViewWithTitle(PayTexts::kTitle, sdkImageNamed(PayTexts::kTitleIcon));
    float grey = PayTexts::kBackgroundGrey;
    view()->layer().setBackgroundColor(UIColor{grey, grey, grey, 1});
    if (auto table = tableView.lock()) {
        table->registerNib(PayTexts::kPayCell, layoutPathOf(PayTexts::kPayCell));
        table->setRowHeight(PayTexts::kRowHeight);
        table->setDataSource(this);
        table->setTableDelegate(this);
    }
    // Both factors start at "1", meaning no discount, until the ways reply brings its own; initUI
    // reads discount right below.
    discount = "1";
    billionDiscount = "1";
    initUI();
    // Laid out before the data arrives, so the list sits under a subsidy row of height
    // billionViewH as loaded.
    layoutSections();
    loadData();
}

void QxPayVC::viewWillAppear(bool animated) {
    QxBaseVC::viewWillAppear(animated);
    // Relayout on each appearance keeps the list under the subsidy row at its current height.
    layoutSections();
}

void QxPayVC::initUI() {
    QxPayOrder& o = state().order;
    setText(productNameL, o.productName.value_or(""));
    if (auto label = moneyL.lock())
        label->setText(PayMoney::formatted(PayTexts::kYuan, o.aliPayMoney.value_or("").c_str()));
    o.due = PayMoney::due(o.aliPayMoney.value_or(""), discount);
    setText(realMoneyL, PayMoney::formatted(PayTexts::kYuan, o.due->c_str()));
    setText(discountL, PayMoney::discountLabel(discount));
}

void QxPayVC::loadData() {
    // The HUD is hidden again in showWays or in the error handler, whichever runs.
    UIProgressHUD::showHUDAddedTo(*view(), true);
    NetWorkManager::sharedInstance().PostCouponURL(
        PayTexts::kPayWaysPath, payWaysRequest(),
        weakly(*this, [](QxPayVC& self, const ReplyField& reply) { self.showWays(reply); }),
        weakly(*this, [](QxPayVC& self, const URLError&) {
            UIProgressHUD::hideHUDForView(*self.view(), true);
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
        }));
}

void QxPayVC::showWays(const ReplyField& reply) {
    UIProgressHUD::hideHUDForView(*view(), true);
    // A reply that is not an object shows the server error and leaves the list as it was.
    if (!replyObject(reply)) {
        BVMMessage::showMessage(std::string(SdkRequest::kServerError), *view());
        return;
    }
    ReplyField data = ReplyValue::field(reply, "data");
    int32_t code = ReplyValue::intValue(ReplyValue::field(reply, "code"));
    systemLog(PayTexts::kPayWaysLog, code, data && data->array() ? data->array()->size() : size_t(0));
    // Only code 1 counts as success; any other shows the server's "msg" and keeps the previous
    // ways.
    if (code != 1) {
        BVMMessage::showMessage(ReplyValue::text(ReplyValue::field(reply, "msg")), *view());
        return;
    }
    if (!data || !data->array()) {
        BVMMessage::showMessage(std::string(SharedTexts::kBadData), *view());
        return;
    }
    // Entries that are not dictionaries are skipped, so the list can be shorter than the reply's
    // array.
    ways.clear();
    for (const Value& record : *data->array()) {
        if (const Value::Dictionary* way = record.dictionary())
            ways.push_back(*way);
    }
    // The three wallet balances, which cellForRowAtIndexPath shows against the matching ways.
    djq = PayMoney::balanceFrom(ReplyValue::field(reply, "djq"));
    ptb = PayMoney::balanceFrom(ReplyValue::field(reply, "rud"));
    xin = PayMoney::balanceFrom(ReplyValue::field(reply, "starcoin"));
    discount = PayMoney::factorFrom(ReplyValue::field(reply, "discount"));
    billionDiscount = PayMoney::factorFrom(ReplyValue::field(reply, "b_discount"));
    bool billion = ReplyValue::boolValue(ReplyValue::field(reply, "billion"));
    // The subsidy row gets its height only when the reply sets "billion"; at 0, layoutSections
    // hides it.
    billionViewH = billion ? PayTexts::kBillionRowHeight : 0;
    isBillionSupportCoupon = ReplyValue::boolValue(ReplyValue::field(reply, "coupon"));
    setText(billionShowL, PayMoney::savingLabel(billionDiscount));
    // The list's full height: with a row height of 50, three ways give 150, later clipped by
    // layoutSections to the room above the pay button.
    tableViewH = PayTexts::kRowHeight * float(ways.size());
    layoutSections();
    if (auto table = tableView.lock())
        table->reloadData();
    // Run again so the due amount and the discount label use the reply's discount instead of "1".
    initUI();
    // Deferred to a later main-queue turn so the reloaded rows exist before the first is selected.
    // With "billion" set, the subsidy is turned on by pressing its button, which starts
    // unselected.
    Dispatch::async(DispatchQueue::Main, weakly(*this, [billion](QxPayVC& self) {
        self.selectFirstWay();
        if (billion) {
            if (auto button = self.billionBtn.lock())
                self.doBillionBtnClick(*button);
        }
    }));
}

void QxPayVC::selectFirstWay() {
    if (ways.empty())
        return;  // no way: nothing selected, nothing to pay
    // The first way becomes the chosen one, and the pay view is set up for its style and subsidy
    // support.
    selected = 0;
    if (auto table = tableView.lock())
        table->selectRowAtIndexPath(NSIndexPath{0, 0}, true);
    setPayViewWithPayStyle(ReplyValue::intValue(ReplyValue::field(ways[0], "z")),
                           ReplyValue::boolValue(ReplyValue::field(ways[0], "c")));
}

void QxPayVC::layoutSections() {
    auto table = tableView.lock();
    auto subsidy = billionView.lock();
    auto title = waysL.lock();
    auto pay = payBtn.lock();
    // All four views are needed; with any of them missing the layout stays as loaded.
    if (!table || !subsidy || !title || !pay)
        return;
    CGRect row = subsidy->frame();
    row.size.height = billionViewH;
    subsidy->setFrame(row);
    subsidy->setHidden(billionViewH <= 0);
    // The views stack top to bottom: subsidy row, ways heading, then the list.
    float y = row.origin.y + billionViewH;
    CGRect heading = title->frame();
    heading.origin.y = y;
    title->setFrame(heading);
    y += heading.size.height;
    // Ways past the room scroll inside the list.
    float room = pay->frame().origin.y - PayTexts::kListGap - y;
    CGRect list = table->frame();
    list.origin.y = y;
    // With 200 of room and a tableViewH of 300 the list is 200 high and scrolls; a negative room
    // gives 0.
    list.size.height = std::max(0.0f, std::min(tableViewH, room));
    table->setFrame(list);
}

// ---- Ways, subsidy and amounts ------------------------------------------------------------------

const Value::Dictionary* QxPayVC::selectedRecord() const {
    // An index outside the ways gives null, so callers must check before reading the record.
    return selected >= 0 && size_t(selected) < ways.size() ? &ways[size_t(selected)] : nullptr;
}

bool QxPayVC::selectedSupportsBillion() const {
    const Value::Dictionary* record = selectedRecord();
    return record && ReplyValue::intValue(ReplyValue::field(*record, "c")) == 1;
}

void QxPayVC::setPayViewWithPayStyle(int64_t payStyle, bool isSupprotBillion) {
    QxPayOrder& o = state().order;
    style = payStyle;
    auto subsidy = billionBtn.lock();
    auto coupon = couponBtn.lock();
    // Moving to a way without the subsidy turns the subsidy off and tells the player why.
    if (!isSupprotBillion && subsidy && subsidy->isSelected()) {
        BVMMessage::showMessage(std::string(PayTexts::kWayWithoutBillion), *view());
        subsidy->setSelected(false);
    }
    // With the subsidy on, its factor applies, and coupons apply only if the reply allowed both
    // together; otherwise a chosen coupon is dropped and the amount returns to the full price.
    if (subsidy && subsidy->isSelected()) {
        finalFactor = billionDiscount;
        showCoupon = isBillionSupportCoupon;
        if (!showCoupon) {
            if (coupon) {
                coupon->setTitle(PayTexts::kCouponBlocked, UIControlStateNormal);
                coupon->setTitleColor(colorWithHexString(PayTexts::kBlockedGrey), UIControlStateNormal);
            }
            if (o.cid) {
                o.cid.reset();
                o.afterCoupon = o.aliPayMoney;
            }
        }
    } else {
        showCoupon = true;
        finalFactor = discount;
    }
    // The normal title comes back only over the blocked text and only with no coupon chosen, so a
    // chosen coupon's title stays.
    if (!o.cid && showCoupon && coupon && coupon->titleForState(UIControlStateNormal) == PayTexts::kCouponBlocked) {
        coupon->setTitle(PayTexts::kChooseCoupon, UIControlStateNormal);
        coupon->setTitleColor(colorWithHexString(PayTexts::kBrand), UIControlStateNormal);
    }
    const PayStyle& way = PayStyle::of(payStyle);
    std::string money = o.aliPayMoney.value_or("");
    // The full price is shown struck through, in coins for coin ways and in yuan for all others.
    setLinePrice(way.wholeCoins() ? PayMoney::formatted(PayTexts::kCoins, PayMoney::coins(money).c_str())
                                  : PayMoney::formatted(PayTexts::kYuan, money.c_str()));
    showDue();
    setText(discountL, PayMoney::discountLabel(finalFactor));
}

void QxPayVC::showDue() {
    QxPayOrder& o = state().order;
    // The factor in finalFactor is applied to the after-coupon amount, or to the full amount when
    // no coupon was taken; the result is stored on the order for payArguments.
    o.due = PayMoney::due(o.afterCoupon.value_or(o.aliPayMoney.value_or("")), finalFactor);
    setText(realMoneyL, dueLabel(PayStyle::of(style), *o.due));
}

void QxPayVC::setLinePrice(const std::string& text) {
    auto label = moneyL.lock();
    if (!label)
        return;
    NSTextRunAttributes line;
    line.strikethrough = true;
    label->setAttributedText(NSAttributedString(text, line));
}

// The button flips only when a way is chosen and that way allows the subsidy; the pay view is then
// recomputed for it.
void QxPayVC::doBillionBtnClick(UIControl& button) {
    const Value::Dictionary* record = selectedRecord();
    if (!record)
        return;  // no way chosen: nothing to switch
    if (!selectedSupportsBillion()) {
        BVMMessage::showMessage(std::string(PayTexts::kBillionNotForThisWay), *view());
        return;
    }
    button.setSelected(!button.isSelected());
    setPayViewWithPayStyle(ReplyValue::intValue(ReplyValue::field(*record, "z")),
                           ReplyValue::boolValue(ReplyValue::field(*record, "c")));
}

void QxPayVC::goToCoupons(UIControl&) {
    if (!showCoupon) {
        BVMMessage::showMessage(std::string(PayTexts::kBillionWithoutCoupon), *view());
        return;
    }
    auto subsidy = billionBtn.lock();
    // Worked out again so the factor matches the subsidy state of the chosen way at the moment the
    // picker opens.
    finalFactor = subsidy && subsidy->isSelected() && selectedSupportsBillion() ? billionDiscount : discount;
    std::shared_ptr<UIStoryboard> storyboard =
        UIStoryboard::storyboardWithName(PayTexts::kStoryboard, URLEncode::getBundlePath());
    std::shared_ptr<QxCouponsVC> picker =
        storyboard ? storyboard->instantiate<QxCouponsVC>(PayTexts::kCouponsScene) : nullptr;
    if (!picker)
        return;  // the storyboard said why
    // The picker is given the full amount, not the discounted one.
    picker->money = state().order.aliPayMoney.value_or("");
    // The choice comes back through couponChosen, which sets the coupon and updates the due
    // amount.
    picker->couponsBlock = weakly(*this, [](QxPayVC& self, const QxCouponsModel& coupon) { self.couponChosen(coupon); });
    picker->modalPresentationStyle = UIModalPresentationStyle::Custom;
    picker->modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
    presentViewController(picker, true);
}

void QxPayVC::couponChosen(const QxCouponsModel& coupon) {
    // A coupon whose amounts are no decimals cannot be used (its button is off in the picker).
    if (!coupon.usable())
        return;
    QxPayOrder& o = state().order;
    // The coupon id goes into the order, and payArguments sends it with the payment.
    o.cid = coupon.cid;
    if (auto button = couponBtn.lock())
        button->setTitle(PayMoney::formatted(PayTexts::kCouponChosen, coupon.pay_money->c_str(),
                                             coupon.coupon_money->c_str()),
                         UIControlStateNormal);
    // The coupon comes off the full amount; showDue then applies the current factor to what
    // remains.
    o.afterCoupon = PayMoney::afterCoupon(o.aliPayMoney.value_or(""), *coupon.coupon_money);
    showDue();
}

// ---- Paying -------------------------------------------------------------------------------------

QxPayAPI::PayOrder QxPayVC::payArguments(const PayStyle& way) const {
    const QxPayOrder& o = state().order;
    std::string money = o.aliPayMoney.value_or("");
    // The charged amount falls back to the full amount when no due amount was worked out.
    std::string due = o.due.value_or(money);
    QxPayAPI::PayOrder a;
    a.money = way.wholeCoins() ? PayMoney::coins(money) : money;
    // Coin ways send both amounts in coins, while whole-yuan ways round only the charged amount.
    a.realMoney = way.wholeCoins() ? PayMoney::coins(due) : way.wholeYuan() ? PayMoney::wholeYuan(due) : due;
    a.cid = o.cid;
    auto subsidy = billionBtn.lock();
    // The subsidy goes to the server as "1" or "0" from the button's state.
    a.sb = std::string(subsidy && subsidy->isSelected() ? "1" : "0");
    // Voucher and star-coin payments carry no client order number; every other way gets a fresh
    // one, which the poll later asks about.
    if (way.kind != PayKind::Vouchers && way.kind != PayKind::StarCoins)
        a.orderNumber = URLEncode::getOrderNumber();
    a.discount = PayMoney::discountArgument(finalFactor);
    a.roleId = o.roleId;
    a.serverId = o.serviceId;
    a.productName = o.productName;
    a.productDesc = o.productDesc;
    a.cpExtend = o.cpExtend;
    if (way.path)
        a.url = std::string(way.path);
    return a;
}

void QxPayVC::doPay() {
    const PayStyle& way = PayStyle::of(style);
    // The chosen style decides the path; a style of kind Nothing does nothing, and the screen
    // stays open.
    switch (way.kind) {
    case PayKind::Coins:
    case PayKind::Vouchers:
    case PayKind::StarCoins:
        payFromWallet(way);
        return;
    case PayKind::AlipayApp:
        goToAlipayAppPayWithUrl(way);
        return;
    case PayKind::WeChatPage:
        goToGFWxPayWithUrl(way);
        return;
    case PayKind::Nothing:
        return;
    }
}

void QxPayVC::requestRunning(bool running) {
    // The pay button is off for as long as a request runs.
    if (auto button = payBtn.lock())
        button->setEnabled(!running);
    // Back while the server takes the order would tell the game "取消充值" for an order it charges.
    if (running)
        hiddenLeftBtn();
    else
        createLeftItem();
}

void QxPayVC::payFromWallet(const PayStyle& way) {
    requestRunning(true);
    // On success the screen closes first, the server's message or the paid text shows over the
    // game, then the success block runs.
    auto paid = weakly(*this, [](QxPayVC& self, const QxBaseResponse& reply) {
        OptionalText status = ReplyValue::text(reply.mesage);
        self.closeScreen();
        // The screen is gone at once: the player reads the server's word over the game.
        BVMMessage::showMessage(status && !status->empty() ? *status : std::string(PayTexts::kPaid));
        // Static, so the report reaches the order even though the screen has just closed.
        reportSuccess(status);
    });
    auto refused = weakly(*this, [](QxPayVC& self, const OptionalText& message, const OptionalText& code) {
        // A refusal keeps the screen open for another try.
        self.orderRefused(failureMessage(message), failureCode(code));
    });
    QxPayAPI::PayOrder arguments = payArguments(way);
    if (way.kind == PayKind::Coins)
        QxPayAPI::doPtbPayWithMoney(arguments, paid, refused);
    else if (way.kind == PayKind::Vouchers)
        QxPayAPI::doDjqPayWithMoney(arguments, paid, refused);
    else
        QxPayAPI::doStarsPayWithMoney(arguments, paid, refused);
}

void QxPayVC::orderRefused(const OptionalText& message, const OptionalText& code) {
    BVMMessage::showMessage(message, *view());
    // The screen becomes usable again, and the refusal is noted for a later back.
    requestRunning(false);
    noteRefusal(message, code);
}

void QxPayVC::orderNotTaken(const OptionalText& text) {
    requestRunning(false);
    // The server's nothing-to-pay text means a free order, which ends as paid through the notice.
    if (text == PayTexts::kNothingToPay) {
        payWithFree();
        return;
    }
    BVMMessage::showMessage(failureMessage(text), *view());
    // Any other refusal is remembered under the not-notified message and code, and back then
    // reports that.
    noteRefusal(std::string(PayTexts::kNotNotified), std::string(PayTexts::kNotNotifiedCode));
}

void QxPayVC::goToAlipayAppPayWithUrl(const PayStyle& way) {
    requestRunning(true);
    QxPayAPI::PayOrder arguments = payArguments(way);
    // Kept for the poll, which asks the server about this number.
    orderNumber = arguments.orderNumber.value_or("");
    QxPayAPI::doAlipayAppPayWithMoney(
        arguments,
        weakly(*this,
               [](QxPayVC& self, const AlipayInfo& info) {
                   OptionalText order = ReplyValue::text(info.signStr);
                   // An Alipay reply without an order string is handled as an order not taken.
                   if (!order || order->empty()) {
                       systemLog("QxPayVC: the Alipay order came without its order string");
                       self.orderNotTaken(std::nullopt);
                       return;
                   }
                   QxPayPlug& plug = QxPayPlug::sharedInstance();
                   plug.alipayInfo = info;
                   plug.payWay = 0;
                   // doPay false means no Alipay app took the order, and this block will not run.
                   if (!plug.doPay(weakly(self, [](QxPayVC& vc, unsigned, const std::string& status,
                                                   const std::optional<PayError>& error) {
                           vc.alipayReturned(status, error);
                       }))) {
                       self.alipayNotTaken();
                       return;
                   }
                   // From here the screen waits for the plug to call alipayReturned, or for back
                   // to stop the wait.
                   self.awaitAlipay(true);
               }),
        weakly(*this, [](QxPayVC& self, const OptionalText& text) { self.orderNotTaken(text); }));
}

void QxPayVC::alipayNotTaken() {
    BVMMessage::showMessage(std::string(PayTexts::kNoAlipayApp), *view());
    requestRunning(false);
    noteRefusal(std::string(PayTexts::kNoAlipayApp), std::string(PayTexts::kFailedCode));
}

void QxPayVC::awaitAlipay(bool waiting) {
    alipayWaiting = waiting;
    auto button = payBtn.lock();
    if (!button)
        return;
    if (waiting) {
        // The pay button stays off and says what the screen waits for; back lets the player stop
        // waiting (the payment then ends once, and the plug forgets it).
        createLeftItem();
        // The current title is saved at the start of each wait so the end of the wait can restore
        // it.
        payTitle = button->titleForState(UIControlStateNormal);
        button->setTitle(PayTexts::kAwaitingAlipay, UIControlStateNormal);
    } else if (!payTitle.empty()) {
        button->setTitle(payTitle, UIControlStateNormal);
    }
}

// Called through the plug's block; the wait ends first so the pay button's title comes back.
void QxPayVC::alipayReturned(const std::string& status, const std::optional<PayError>& error) {
    awaitAlipay(false);
    // A failed or cancelled Alipay result goes straight to the notice with its status and error.
    if (error) {
        showNotice(error, status, status);
        return;
    }
    // The Alipay app's word alone pays nothing: the server confirms the order first.
    awaitConfirmation(status);
}

void QxPayVC::goToGFWxPayWithUrl(const PayStyle& way) {
    requestRunning(true);
    QxPayAPI::PayOrder arguments = payArguments(way);
    orderNumber = arguments.orderNumber.value_or("");
    QxPayAPI::doWxPayWithMoney(
        arguments,
        weakly(*this,
               [](QxPayVC& self, const NotifyServer& server) {
                   // If the page cannot be pushed the order counts as not taken, and the screen
                   // stays open.
                   if (!QxWebPayVC::pushWeChatPage(
                           self.navigationController(), ReplyValue::text(server.url).value_or(""),
                           weakly(self, [](QxPayVC& vc, QxWebPayVC& shown) { vc.weChatReturned(shown); }))) {
                       self.orderNotTaken(std::nullopt);
                       return;
                   }
                   // Back for when the page has gone; the pay button waits for the return.
                   self.createLeftItem();
               }),
        weakly(*this, [](QxPayVC& self, const OptionalText& text) { self.orderNotTaken(text); }));
}

// The page came back: the pay button returns, the page leaves, and the order waits for the server,
// to be shown as paid once confirmed.
void QxPayVC::weChatReturned(QxWebPayVC& page) {
    if (auto button = payBtn.lock())
        button->setEnabled(true);
    page.leave();
    awaitConfirmation(PayTexts::kPaid);
}

// A free order shows the paid notice with no error, so closing that notice reports success.
void QxPayVC::payWithFree() { showNotice(std::nullopt, PayTexts::kPaid, PayTexts::kPaid); }

void QxPayVC::awaitConfirmation(const std::string& confirmed) {
    // The status that pollAnswered puts into the notice once the server confirms the order.
    confirmedStatus = confirmed;
    // Until the server confirms, the notice carries a failure with code 1, so closing it early
    // reports failure.
    showNotice(PayError{PayTexts::kPayFailed, 1, ""}, PayTexts::kPayFailed, PayTexts::kPaying);
    loadTimer();
}

// ---- The result poll ----------------------------------------------------------------------------

void QxPayVC::loadTimer() {
    // Any earlier poll stops first, so only one timer runs at a time.
    pause();
    // Shared by the ticks: kPollCount + 1 requests go out while the count runs down to 0, and the
    // tick that finds -1 stops the timer.
    auto left = std::make_shared<int>(PayTexts::kPollCount);
    timer = DispatchTimerSource::make(DispatchQueue::Main);
    // Seconds to nanoseconds: an interval of 2.5 gives 2 500 000 000.
    int64_t interval = int64_t(PayTexts::kPollInterval * 1e9);
    // The first tick fires at once, then one fires every interval.
    timer->setTimer(Dispatch::now(), interval, 0);
    // A copy is captured, so a later order number on the controller does not change what this poll
    // asks for.
    std::string order = orderNumber;
    timer->setEventHandler(weakly(*this, [left, order](QxPayVC& self) {
        if (*left < 0) {
            self.pause();
            return;
        }
        Value::Dictionary parameters;
        SdkRequest::put(parameters, "z", ShareVale::sharedInstance()->userName());
        parameters["x"] = Value(order);
        // A failed request is only logged; the next tick asks again.
        NetWorkManager::sharedInstance().PostCouponURL(
            PayTexts::kPollPath, parameters,
            weakly(self, [order](QxPayVC& vc, const ReplyField& reply) {
                // An answer for an order no longer polled changes nothing.
                if (vc.timer && vc.orderNumber == order)
                    vc.pollAnswered(reply);
            }),
            [](const URLError& error) { systemLog("error = %s", error.description.c_str()); });
        --*left;
    }));
    timer->resume();
}

void QxPayVC::pollAnswered(const ReplyField& reply) {
    // Only the server's word on this very order confirms it; anything else is no answer yet.
    if (!replyObject(reply) || ReplyValue::intValue(ReplyValue::field(reply, "z")) != 1 ||
        ReplyValue::text(ReplyValue::field(reply, "x")) != orderNumber)
        return;
    // The order is confirmed, so polling stops.
    pause();
    if (notice) {
        // The notice now carries no error, so either of its buttons reports success with the
        // confirmed status.
        notice->payError.reset();
        notice->payStatus = confirmedStatus;
        setText(notice->statusL, confirmedStatus);
    }
}

void QxPayVC::pause() {
    if (!timer)
        return;
    timer->cancel();
    timer.reset();
}

// ---- The result notice --------------------------------------------------------------------------

const std::shared_ptr<QxPayNoticeView>& QxPayVC::noticeView() {
    // Made once and kept; the cover it sits on is made in the same lazy way.
    if (!notice) {
        notice = ViewFromXib<QxPayNoticeView>(PayTexts::kNoticeView);
        if (!notice)
            return notice;  // the layout said why
        // The notice is centred in the cover, which spans the top window.
        CGRect bounds = coverView()->bounds();
        notice->setCenter(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
        // Back to the game closes the screen and reports; the rebate button does the same and then
        // opens the rebate page.
        notice->goToGameBlock = weakly(*this, [](QxPayVC& self, const std::optional<PayError>& error,
                                                 const std::string& status) { self.noticeClosed(error, status, false); });
        notice->goToApplyBlock = weakly(*this, [](QxPayVC& self, const std::optional<PayError>& error,
                                                  const std::string& status) { self.noticeClosed(error, status, true); });
    }
    return notice;
}

const std::shared_ptr<UIView>& QxPayVC::coverView() {
    if (!cover) {
        // The whole window, the navigation bar too: while the notice shows, its buttons alone end
        // the payment (back under it would end it a second way, with another result).
        UIWindow* top = BVMWindowManager::topWindow();
        // With no top window the cover takes the controller's frame.
        cover = std::make_shared<UIView>(top ? top->bounds() : view()->frame());
        cover->layer().setBackgroundColor(UIColor{0, 0, 0, PayTexts::kCoverAlpha});
    }
    return cover;
}

void QxPayVC::showNotice(const std::optional<PayError>& error, const std::string& status, const std::string& shown) {
    UIWindow* top = BVMWindowManager::topWindow();
    // Without a notice view or a top window the result is reported straight away.
    if (!noticeView() || !top) {
        // Without the notice the payment still ends once, with what it would have reported.
        noticeClosed(error, status, false);
        return;
    }
    notice->payError = error;
    notice->payStatus = status;
    setText(notice->statusL, shown);
    // Each call adds the same notice and cover again, so a second notice replaces the first one's
    // text.
    coverView()->addSubview(notice);
    top->addSubview(cover);
}

void QxPayVC::noticeClosed(const std::optional<PayError>& error, const std::string& status, bool rebate) {
    // closeScreen pops this controller; the reference keeps it alive through the report and the
    // rebate page.
    std::shared_ptr<UIViewController> keep = shared_from_this();
    closeScreen();
    // A notice with an error reports failure with the failed code; one without an error reports
    // success.
    if (error)
        reportFailure(status, std::string(PayTexts::kFailedCode));
    else
        reportSuccess(status);
    if (rebate)
        openRebatePage();
}

void QxPayVC::openRebatePage() {
    // The box app is tried first; without it, the box web page opens with the channel id.
    std::string app = SdkApiPathTable::boxScheme() + SdkApiPathTable::kFanliURL;
    if (UIApplication::shared().canOpenURL(app)) {
        UrlPolicy::shared().open(app);
        return;
    }
    UrlPolicy::shared().open(PayMoney::formatted(SharedTexts::kBoxPageFormat, SdkApiPathTable::boxWebPage().c_str(),
                                                 ShareVale::sharedInstance()->chanelid().value_or("").c_str()));
}

// ---- The list -----------------------------------------------------------------------------------

int QxPayVC::numberOfRowsInSection(UITableView&, int) { return int(ways.size()); }

std::shared_ptr<UITableViewCell> QxPayVC::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    // A row outside the ways, or a cell of another class, is returned unfilled.
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(PayTexts::kPayCell, path);
    if (path.row < 0 || size_t(path.row) >= ways.size() ||
        !UILayoutRegistry::shared().isKindOf(cell->layoutClassName(), layoutTypeTag<QxPayCell>()))
        return cell;
    auto& row = static_cast<QxPayCell&>(*cell);
    const Value::Dictionary& record = ways[size_t(path.row)];
    row.setDic(record);
    const PayStyle& way = PayStyle::of(ReplyValue::intValue(ReplyValue::field(record, "z")));
    // A way that shows no coin or voucher balance gets the star-coin balance, and it shows only
    // when the style has a balance format.
    double balance = way.balance == PayBalance::Coins      ? ptb
                     : way.balance == PayBalance::Vouchers ? djq
                                                           : xin;
    if (way.balanceFormat)
        setText(row.moneyL, PayMoney::formatted(way.balanceFormat, balance));
    // The separator is hidden under the last row.
    if (auto separator = row.line.lock())
        separator->setHidden(size_t(path.row) + 1 == ways.size());
    return cell;
}

void QxPayVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    // A row outside the ways changes nothing.
    if (path.row < 0 || size_t(path.row) >= ways.size())
        return;
    selected = path.row;
    const Value::Dictionary& record = ways[size_t(path.row)];
    setPayViewWithPayStyle(ReplyValue::intValue(ReplyValue::field(record, "z")),
                           ReplyValue::boolValue(ReplyValue::field(record, "c")));
}

// ---- Closing ------------------------------------------------------------------------------------

void QxPayVC::popAction() {
    PayCentreState& s = state();
    // A noted refusal is reported as it was; otherwise back is a plain cancel.
    bool refused = s.refusalMessage || s.refusalCode;
    OptionalText message = refused ? s.refusalMessage : OptionalText(PayTexts::kCancelled);
    OptionalText code = refused ? s.refusalCode : OptionalText(PayTexts::kCancelledCode);
    std::shared_ptr<UIViewController> keep = shared_from_this();
    closeScreen();
    reportFailure(message, code);
}

void QxPayVC::closeScreen() {
    // The reference keeps this controller alive until the base class has popped it.
    std::shared_ptr<UIViewController> keep = shared_from_this();
    pause();
    // Dropping the Alipay wait means a late return finds nothing pending and cannot report a
    // second time.
    if (alipayWaiting) {
        QxPayPlug::sharedInstance().drop();
        awaitAlipay(false);
    }
    if (cover)
        cover->removeFromSuperview();
    UIProgressHUD::hideHUDForView(*view(), true);
    // The floating button comes back unless a setting hides it or the pay centre stood over
    // another SDK screen.
    if (!ShareVale::sharedInstance()->isHideSuspend && !state().overScreen)
        BVMHelperBtn::show();
    QxPayOrder& o = state().order;
    // The coupon and due amounts are cleared; the order's blocks stay for the report that follows.
    o.due.reset();
    o.afterCoupon.reset();
    o.cid.reset();
    QxBaseVC::popAction();
}

// Each name bound here must match an outlet, constant or action name in the storyboard.
void QxPayVC::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerController<QxPayVC>("QxPayVC", "UIViewController")
        .outlet("tableView", &QxPayVC::tableView)
        .outlet("couponBtn", &QxPayVC::couponBtn)
        .outlet("payBtn", &QxPayVC::payBtn)
        .outlet("productNameL", &QxPayVC::productNameL)
        .outlet("moneyL", &QxPayVC::moneyL)
        .outlet("realMoneyL", &QxPayVC::realMoneyL)
        .outlet("discountL", &QxPayVC::discountL)
        .outlet("billionView", &QxPayVC::billionView)
        .outlet("billionBtn", &QxPayVC::billionBtn)
        .outlet("billionShowL", &QxPayVC::billionShowL)
        .outlet("waysL", &QxPayVC::waysL)
        .constant("tableViewH", &QxPayVC::tableViewH)
        .constant("billionViewH", &QxPayVC::billionViewH)
        .action("goToCoupons", &QxPayVC::goToCoupons)
        .action("doPay", &QxPayVC::doPay)
        .action("doBillionBtnClick", &QxPayVC::doBillionBtnClick);
}

}  // namespace velmo::sdk
