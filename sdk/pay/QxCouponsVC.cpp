/*
 * The coupon picker and its cells. viewDidLoad moves the table into the panel outlet, makes the
 * controller its data source and delegate, and posts one coupons request that appends each record
 * to coupons and reloads. Each cell fills its labels from its model. A tap on an enabled coupon
 * goes from the cell's block to the picker's block, and then the picker is dismissed. Both classes
 * and their outlets and actions become known to layout files through registerLayoutClass.
 */
#include "sdk/pay/QxCouponsVC.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/pay/PayMoney.h"
#include "sdk/pay/PayTexts.h"
#include "sdk/ui/BoxApp.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Takes channel values from 0 to 255 and gives an opaque colour.
UIColor rgb(float r, float g, float b) { return UIColor{r / 255, g / 255, b / 255, 1}; }

// A label outlet that is no longer alive is skipped.
void setText(const std::weak_ptr<UILabel>& label, const std::string& text) {
    if (auto shown = label.lock())
        shown->setText(text);
}

// A missing text shows empty, never as "(null)".
const char* shown(const std::optional<std::string>& text) { return text ? text->c_str() : ""; }

}  // namespace

// ---- The cell -----------------------------------------------------------------------------------

void QxCouponsCell::awakeFromNib() {
    // The cell's own background is cleared so that the rounded background view shows its corners.
    layer().setBackgroundColor(UIColor::clearColor());
    if (auto background = bgView.lock())
        setLayerCornerRadius(*background, 5);
    if (auto button = btn.lock()) {
        // Word wrapping lets a long button title spread over several lines. The two background
        // images give a blue button when it is enabled and a grey one when it is disabled.
        button->titleLabel().setLineBreakMode(NSLineBreakMode::ByWordWrapping);
        setLayerCornerRadius(*button, 5);
        button->setBackgroundImage(imageWithColor(rgb(48, 146, 246)), UIControlStateNormal);
        float grey = 170.0f / 255;
        button->setBackgroundImage(imageWithColor(UIColor{grey, grey, grey, 1}), UIControlStateDisabled);
    }
}

void QxCouponsCell::setModel(QxCouponsModel value) {
    coupon = std::move(value);
    if (auto button = btn.lock()) {
        // An unusable coupon leaves the button disabled, so tapping it never reaches btnClick.
        button->setEnabled(coupon.usable());
        button->layer().setBackgroundColor(rgb(40, 144, 249));
    }
    setText(nameL, coupon.coupon_name.value_or(""));
    setText(couponsL, PayMoney::formatted(PayTexts::kYuan, shown(coupon.coupon_money)));
    setText(moneyL, PayMoney::formatted(PayTexts::kCouponMinimum, shown(coupon.pay_money)));
    setText(timeL, PayMoney::formatted(PayTexts::kCouponValidity, shown(coupon.av_time)));
    // The gid text is read as an integer. A missing gid, or one that reads as 0, shows
    // kAnyGameCoupon; any other value shows kGameCoupon.
    setText(showL, ReplyValue::intValue(coupon.gid ? ReplyField(Value(*coupon.gid)) : ReplyField()) != 0
                       ? PayTexts::kGameCoupon
                       : PayTexts::kAnyGameCoupon);
}

void QxCouponsCell::btnClick() {
    // The button is off for a coupon that cannot be used; the rule holds without it too.
    if (couponsBlock && coupon.usable())
        couponsBlock(coupon);
}

void QxCouponsCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxCouponsCell>("QxCouponsCell", "UITableViewCell")
        .outlet("nameL", &QxCouponsCell::nameL)
        .outlet("couponsL", &QxCouponsCell::couponsL)
        .outlet("moneyL", &QxCouponsCell::moneyL)
        .outlet("timeL", &QxCouponsCell::timeL)
        .outlet("showL", &QxCouponsCell::showL)
        .outlet("btn", &QxCouponsCell::btn)
        .outlet("bgView", &QxCouponsCell::bgView)
        .action("btnClick", &QxCouponsCell::btnClick)
        .awakeFromNib(&QxCouponsCell::awakeFromNib);
}

// ---- The picker ---------------------------------------------------------------------------------

void QxCouponsVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto panel = couponsView.lock();
    // Without both outlets the picker shows nothing and sends no request.
    if (!panel || !tableView)
        return;
    CGRect screen = UIScreen::mainBounds();
    UIWindow* key = UIApplication::shared().keyWindow();
    bool homeIndicator = key && key->safeAreaInsets().bottom > 0;
    // A wider inset is used only when the screen is landscape (width greater than height) and the
    // key window has a bottom safe-area inset; otherwise the inset is 10.
    left = screen.size.width > screen.size.height && homeIndicator ? PayTexts::kCouponsLandscapeInset
                                                                    : PayTexts::kCouponsInset;
    CGRect frame = panel->frame();
    // The panel's right edge stays where it was. For example, x 10 and width 300 with a left inset
    // of 40 become x 40 and width 270.
    frame.size.width += frame.origin.x - left;
    frame.origin.x = left;
    panel->setFrame(frame);
    panel->addSubview(tableView);
    tableView->setRowHeight(PayTexts::kCouponRowHeight);
    tableView->registerNib(PayTexts::kCouponsCell, layoutPathOf(PayTexts::kCouponsCell));
    UIEdgeInsets inset = tableView->contentInset();
    // The bottom inset of 50 keeps the last row clear of the panel's bottom edge.
    inset.bottom = PayTexts::kCouponsBottomInset;
    tableView->setContentInset(inset);
    tableView->setDataSource(this);
    tableView->setTableDelegate(this);
    loadData();
}

void QxCouponsVC::loadData() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "z", vale->userName());
    SdkRequest::put(parameters, "b", vale->appID());
    SdkRequest::put(parameters, "e", vale->gameID());
    SdkRequest::put(parameters, "f", vale->chanelid());
    // The parameter mm carries the payment's money text, which the server uses to judge which
    // coupons apply.
    parameters["mm"] = Value(money);
    if (vale->xiaohao_id)
        parameters["xiaohao_id"] = Value(ReplyValue::description(vale->xiaohao_id));
    NetWorkManager::sharedInstance().PostCouponURL(
        PayTexts::kCouponsPath, parameters,
        weakly(*this,
               [](QxCouponsVC& self, const ReplyField& reply) {
                   ReplyField data = ReplyValue::field(reply, "data");
                   // The list stays as it is unless the reply is an object whose code is 1 and
                   // whose data is an array. Entries that are not dictionaries are skipped.
                   if (!replyObject(reply) || ReplyValue::intValue(ReplyValue::field(reply, "code")) != 1 || !data ||
                       !data->array())
                       return;
                   for (const Value& record : *data->array()) {
                       if (const Value::Dictionary* coupon = record.dictionary())
                           self.coupons.push_back(QxCouponsModel::initWithDictionary(*coupon));
                   }
                   if (self.tableView)
                       self.tableView->reloadData();
               }),
        [](const URLError&) {});
}

void QxCouponsVC::doCancel() { dismissViewControllerAnimated(true); }

// The game box is opened before the picker is dismissed.
void QxCouponsVC::goToGameBox() {
    openBoxApp("QxCouponsVC");
    dismissViewControllerAnimated(true);
}

// The section is ignored: every coupon lies in one list.
int QxCouponsVC::numberOfRowsInSection(UITableView&, int) { return int(coupons.size()); }

std::shared_ptr<UITableViewCell> QxCouponsVC::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(PayTexts::kCouponsCell, path);
    // For a row outside the list, or a cell that is not a QxCouponsCell, the dequeued cell is
    // returned without a model.
    if (path.row < 0 || size_t(path.row) >= coupons.size() ||
        !UILayoutRegistry::shared().isKindOf(cell->layoutClassName(), layoutTypeTag<QxCouponsCell>()))
        return cell;
    auto& row = static_cast<QxCouponsCell&>(*cell);
    row.setModel(coupons[size_t(path.row)]);
    row.couponsBlock = weakly(*this, [](QxCouponsVC& self, const QxCouponsModel& chosen) {
        if (!self.couponsBlock)
            return;
        // The strong reference keeps the picker alive through the caller's block and the
        // dismissal, even if the block gives up the caller's last hold on it.
        std::shared_ptr<UIViewController> keep = self.shared_from_this();
        self.couponsBlock(chosen);
        self.dismissViewControllerAnimated(true);
    });
    return cell;
}

void QxCouponsVC::registerLayoutClass() {
    // The constant registered as "left" lets the layout file set the starting inset; viewDidLoad
    // replaces it.
    UILayoutRegistry::shared()
        .registerController<QxCouponsVC>("QxCouponsVC", "UIViewController")
        .outlet("couponsView", &QxCouponsVC::couponsView)
        .outlet("tableView", &QxCouponsVC::tableView)
        .constant("left", &QxCouponsVC::left)
        .action("doCancel", &QxCouponsVC::doCancel)
        .action("goToGameBox", &QxCouponsVC::goToGameBox);
}

}  // namespace velmo::sdk
