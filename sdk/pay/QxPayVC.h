#pragma once
// The pay centre: the game's order (product, amount), the pay ways the server offers this player
// with their balances and discounts, the subsidy switch, the deduction coupon and the amount due.
// One payment is open at a time; its order lives at class level and every opening ends in
// exactly one call of one of its blocks: a payment that ends well calls the success block; one
// that ends badly, or the screen closed without a result, the failure block, with the last
// refusal's message and code or ("取消充值", "1") when nothing was refused. A refused order only
// toasts and keeps the screen for another try. The screen closes before the block runs, so a
// block may open the next payment. While a pay request runs back is hidden; while the result
// notice shows, its cover takes every touch of the window. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchTimerSource.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/core/SdkScreens.h"
#include "sdk/core/api/QxPayAPI.h"
#include "sdk/pay/PayStyle.h"
#include "sdk/pay/QxCouponsModel.h"
#include "sdk/pay/QxPayNoticeView.h"
#include "sdk/ui/QxBaseVC.h"

namespace velmo::sdk {

class QxWebPayVC;

// The order of the payment that is open: what the game asked for, as the facade handed it on,
// and what the screen works out of it.
struct QxPayOrder : PayCentreRequest {
    // Recomputed while the screen is open; cleared when it closes.
    OptionalText afterCoupon, due, cid;
    PayCentreSuccess success;
    PayCentreFailed failed;
};

class QxPayVC : public QxBaseVC, public platform::UITableViewDataSource, public platform::UITableViewDelegate {
public:
    static void loadToPayVCWithroleid(const PayCentreRequest& request, PayCentreSuccess success,
                                      PayCentreFailed faild);
    static const QxPayOrder& order();
    // Whether an opening waits for its result.
    static bool isPaying();

    // From the storyboard scene.
    std::weak_ptr<platform::UITableView> tableView;
    std::weak_ptr<platform::UIButton> couponBtn;
    std::weak_ptr<platform::UIButton> payBtn;
    std::weak_ptr<platform::UILabel> productNameL;
    std::weak_ptr<platform::UILabel> moneyL;
    std::weak_ptr<platform::UILabel> realMoneyL;
    std::weak_ptr<platform::UILabel> discountL;
    std::weak_ptr<platform::UIView> billionView;
    std::weak_ptr<platform::UIButton> billionBtn;
    std::weak_ptr<platform::UILabel> billionShowL;
    std::weak_ptr<platform::UILabel> waysL;
    float tableViewH = 0;
    float billionViewH = 0;

    const std::vector<platform::Value::Dictionary>& dataSource() const { return ways; }
    int64_t payStyle() const { return style; }
    int selectedIndex() const { return selected; }
    // Factors as decimal text.
    const std::string& finalDiscount() const { return finalFactor; }
    bool isShowCoupon() const { return showCoupon; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    void initUI();
    void loadData();
    void setPayViewWithPayStyle(int64_t payStyle, bool isSupprotBillion);
    void doBillionBtnClick(platform::UIControl& button);
    void goToCoupons(platform::UIControl& button);
    // A coupon chosen in the picker.
    void couponChosen(const QxCouponsModel& coupon);
    void setLinePrice(const std::string& text);
    // The pay button: pays the chosen way; a style outside the table does nothing.
    void doPay();
    // The order's arguments as this way charges them (a new order number for the app and page
    // ways and the coins).
    QxPayAPI::PayOrder payArguments(const PayStyle& way) const;
    void goToAlipayAppPayWithUrl(const PayStyle& way);
    void goToGFWxPayWithUrl(const PayStyle& way);
    // The server said the order needs no payment.
    void payWithFree();

    // The result poll: asks the server every 2 s, 31 times, whether the order paid through the
    // app or the page was paid; a new poll stops the running one, and so does the close.
    void loadTimer();
    void pause();
    void resume() { loadTimer(); }
    bool isPolling() const { return timer != nullptr; }
    // The order number the running payment carries.
    const std::string& payingOrder() const { return orderNumber; }

    // Made on first use.
    const std::shared_ptr<QxPayNoticeView>& noticeView();
    const std::shared_ptr<platform::UIView>& coverView();
    // The back button: the screen closes, then the payment ends without a result (reported once).
    void popAction() override;

    int numberOfRowsInSection(platform::UITableView& table, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

    // The one result of the opening: each calls its block only while the opening waits for it.
    static void reportSuccess(const OptionalText& status);
    static void reportFailure(const OptionalText& message, const OptionalText& code);
    // A refused order: kept for the report at the close.
    static void noteRefusal(const OptionalText& message, const OptionalText& code);

    static void registerLayoutClass();

private:
    void showWays(const ReplyField& reply);
    void payFromWallet(const PayStyle& way);
    // The app or page order was refused ("11": nothing to pay).
    void orderNotTaken(const OptionalText& text);
    void alipayReturned(const std::string& status, const std::optional<PayError>& error);
    void weChatReturned(QxWebPayVC& page);
    // The notice shows the payment as under way and failed until the poll confirms it as
    // `confirmed`.
    void awaitConfirmation(const std::string& confirmed);
    void pollAnswered(const ReplyField& reply);
    void showNotice(const std::optional<PayError>& error, const std::string& status, const std::string& shown);
    void noticeClosed(const std::optional<PayError>& error, const std::string& status, bool rebate);
    void openRebatePage();
    // A refused order: toasted, the pay button and back back, the refusal kept for the close.
    void orderRefused(const OptionalText& message, const OptionalText& code);
    // A pay request starts (the pay button off, back hidden) or has its answer.
    void requestRunning(bool running);
    // No Alipay app took the order: the player is told, the screen is as before the tap.
    void alipayNotTaken();
    // The Alipay app has the order: the pay button says so until the return, back stays.
    void awaitAlipay(bool waiting);
    void selectFirstWay();
    // The selected record, or null.
    const platform::Value::Dictionary* selectedRecord() const;
    bool selectedSupportsBillion() const;
    void showDue();
    // Places the subsidy row, the list (capped at the room above the pay button) and its title.
    void layoutSections();
    // Leaves the screen: the floating button back, the amounts and coupon cleared.
    void closeScreen();

    std::vector<platform::Value::Dictionary> ways;
    int64_t style = 0;
    int selected = -1;
    double djq = 0, ptb = 0, xin = 0;
    std::string discount = "1";
    std::string billionDiscount = "1";
    std::string finalFactor = "1";
    bool isBillionSupportCoupon = false;
    bool showCoupon = true;
    std::string orderNumber;
    std::string confirmedStatus;
    bool alipayWaiting = false;
    std::string payTitle;
    std::shared_ptr<QxPayNoticeView> notice;
    std::shared_ptr<platform::UIView> cover;
    std::shared_ptr<platform::DispatchTimerSource> timer;
};

// The pay part of the SDK's screens.
class PayCentreScreens : public SdkPayCentre {
public:
    void loadToPayVC(const PayCentreRequest& request, PayCentreSuccess success, PayCentreFailed failed) override;
    // Alipay's returns go to the plug, which takes only what a pending payment waits for.
    void setAlipayResultDic(const platform::Value::Dictionary& result) override;
};

}  // namespace velmo::sdk
