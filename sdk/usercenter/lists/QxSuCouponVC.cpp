/*
 * Shows the coupons this game still offers and lets the player receive them. viewDidLoad builds
 * the bar button, captions and table, lays them out, then starts the first header refresh. That
 * refresh fills dataSource, and couponAt turns each row into a QxSuCouponModel for the height,
 * cell and tap code. A received coupon keeps its row in dataSource; its "is_get" is set and the
 * row collapses to height 0 and is hidden, so indices stay stable. The sub-account picker goes on
 * a dimmed backdrop and is given its cid before loadData.
 */
#include "sdk/usercenter/lists/QxSuCouponVC.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/BoxApp.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/ScreenBars.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/QxSuCouponCell.h"
#include "sdk/usercenter/lists/QxSuCouponSubView.h"
#include "sdk/usercenter/lists/QxSuMyCouponVC.h"

namespace velmo::sdk {

using namespace platform;

namespace {


// A receive's reply: "领取成功" and true when accepted, else the refusal's words.
bool received(const ReplyField& reply, UIView& where) {
    // judgeReply decides acceptance. A refusal shows its own text and returns false, so the caller
    // leaves its rows alone. Only an accepted reply shows the received message and returns true.
    ReplyVerdict verdict = judgeReply(reply);
    if (!verdict.accepted()) {
        BVMMessage::showMessage(verdict.refusal(), where);
        return false;
    }
    BVMMessage::showMessage(std::string(CouponTexts::kReceived), where);
    return true;
}

}  // namespace

// Built once and cached in myCoupons. viewDidLoad calls navBtn() twice, once for the holder's
// bounds and once to add it as a subview, and gets the same button both times. A tap pushes my
// coupons.
const std::shared_ptr<UIButton>& QxSuCouponVC::navBtn() {
    if (myCoupons)
        return myCoupons;
    myCoupons = std::make_shared<UIButton>(CGRectMake(0, 0, 80, 25));
    myCoupons->setTitle(CouponTexts::kMyTitle, UIControlStateNormal);
    myCoupons->setTitleColor(UIColor::darkGrayColor(), UIControlStateNormal);
    myCoupons->titleLabel().setFont(UIFont::systemFontOfSize(14));
    onTap(*myCoupons, *this, &QxSuCouponVC::goToMyCouponVC);
    return myCoupons;
}

void QxSuCouponVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    navTitleL->setText(CouponTexts::kCentreTitle);
    navTitleL->sizeToFit();
    // The holder takes the button's 80 by 25 bounds, so the right bar view keeps exactly the
    // button's size.
    auto holder = std::make_shared<UIView>(navBtn()->bounds());
    holder->addSubview(navBtn());
    navigationItem().rightView = holder;
    // Each pair names a tag in the loaded view and the caption that tagged control shows.
    setCaptions(*view(), {{CouponTexts::kReceiveAllTag, CouponTexts::kReceiveAllCaption},
                          {CouponTexts::kPickSubTag, CouponTexts::kPickSubCaption},
                          {CouponTexts::kBoxTag, CouponTexts::kBoxCaption}});
    // 245/255 is about 0.96, a light grey behind the rows.
    float grey = 245.0f / 255;
    tableView()->layer().setBackgroundColor(UIColor{grey, grey, grey, 1});
    useRowCell(*tableView(), CouponTexts::kCentreCell);
    // The frame is set before the first refresh, so the first rows are drawn at their final size.
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxSuCouponVC::layOut() {
    // For example, with a home indicator and barsAbove() of 0 on an 812-point-tall view, top is
    // 155 and below is 106. The table then starts at 155 and is 812 - 155 - 106 = 551 tall.
    // Without the indicator the values are 131 and 72.
    float top = (hasHomeIndicator() ? 155 : 131) - barsAbove();
    float below = hasHomeIndicator() ? 106 : 72;
    CGSize size = view()->bounds().size;
    tableView()->setFrame(CGRectMake(0, top, size.width, size.height - top - below));
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void QxSuCouponVC::goToMyCouponVC() {
    if (UINavigationController* navigation = navigationController())
        navigation->pushViewController(std::make_shared<QxSuMyCouponVC>(), true);
}

void QxSuCouponVC::goToBox() { openBoxApp("QxSuCouponVC"); }

// Sends game id, user name and xiaohao_id but no cid. On acceptance every row is dropped and the
// table reloads. A refusal or a network error leaves the rows as they were.
void QxSuCouponVC::getAllCoupons() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    NetWorkManager::sharedInstance().PostCouponURL(
        CouponTexts::kReceiveAllPath, parameters,
        weakly(*this,
               [](QxSuCouponVC& self, const ReplyField& reply) {
                   if (!received(reply, *self.view()))
                       return;
                   // The list stays empty until the next header refresh; nothing is requested
                   // again here.
                   self.dataSource.clear();
                   self.tableView()->reloadData();
               }),
        weakly(*this, [](QxSuCouponVC& self, const URLError&) {
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
        }));
}

// Returns null and adds nothing if the picker's layout fails to load. The backdrop covers the
// whole view in 40% black. The picker keeps its layout size and is centred: a 300x200 picker on a
// 375x812 view lands at (37.5, 306).
std::shared_ptr<QxSuCouponSubView> QxSuCouponVC::showPicker(const std::string& cid) {
    std::shared_ptr<QxSuCouponSubView> picker = ViewFromXib<QxSuCouponSubView>(CouponTexts::kPicker);
    if (!picker)
        return nullptr;
    auto backdrop = std::make_shared<UIView>(view()->bounds());
    backdrop->layer().setBackgroundColor(UIColor{0, 0, 0, 0.4f});
    CGSize room = view()->bounds().size;
    CGSize size = picker->frame().size;
    picker->setFrame(CGRectMake((room.width - size.width) / 2, (room.height - size.height) / 2, size.width, size.height));
    backdrop->addSubview(picker);
    view()->addSubview(backdrop);
    // cid must be set before loadData, because the picker's query depends on it ("0" for all
    // coupons, else one coupon).
    picker->cid = cid;
    picker->loadData();
    return picker;
}

// "0" is the picker's value for all coupons rather than one.
void QxSuCouponVC::pickForAll() { showPicker("0"); }

// Posts type "ios", username, cpsId, gid and xiaohao_id.
void QxSuCouponVC::tableViewDidTriggerHeaderRefresh() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"type", Value("ios")}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    // The reply is read as a single page under "c", with its rows taken from "c" then "data".
    ListReplyLayout layout = ListReplyLayout::singlePage("c");
    layout.rows = {"c", "data"};
    reloadList(ListQuery{CouponTexts::kCentreListPath, std::move(parameters), std::move(layout)});
}

// A row index out of range, or a row that is not a dictionary, yields a default-constructed model.
// Height, cell and tap code can therefore call this with any path.
QxSuCouponModel QxSuCouponVC::couponAt(NSIndexPath path) const {
    const ListRow* row = path.row >= 0 && size_t(path.row) < dataSource.size() ? dataSource[size_t(path.row)].dictionary() : nullptr;
    return row ? QxSuCouponModel::modelWithDictionary(*row) : QxSuCouponModel();
}

// Got coupons are not removed from dataSource; they take no height, which keeps row indices in
// step with the data.
float QxSuCouponVC::heightForRowAtIndexPath(UITableView&, NSIndexPath path) {
    return couponAt(path).isGot() ? 0 : CouponTexts::kCentreRowHeight;
}

void QxSuCouponVC::configureCell(UITableViewCell& cell, const Value&, size_t index) {
    QxSuCouponModel coupon = couponAt(NSIndexPath::indexPathForRow(int(index), 0));
    // Hiding the cell as well as zeroing the height keeps a got row from drawing anything.
    cell.setHidden(coupon.isGot());
    if (auto* shown = layoutViewAs<QxSuCouponCell>(&cell); shown && !coupon.isGot()) {
        shown->setModel(coupon);
        // The pick block opens the picker for the coupon's own id. A coupon without an id opens
        // nothing.
        shown->pickBlock = weakly(*this, [](QxSuCouponVC& self, const QxSuCouponModel& picked) {
            if (std::optional<std::string> id = picked.couponId())
                self.showPicker(*id);
        });
    }
}

// A tap on an index outside dataSource does nothing.
void QxSuCouponVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    QxSuCouponModel coupon = couponAt(path);
    std::optional<std::string> id = coupon.couponId();
    if (!id) {
        // The server's 0 would mean every coupon: a row without its own id receives nothing.
        systemLog("QxSuCouponVC: the coupon of row %d has no id of its own (\"cid\" %s); nothing is received", path.row,
                  coupon.cid ? "0 or no whole number" : "missing");
        return;
    }
    // Posts cid, username and xiaohao_id for the tapped coupon.
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"cid", Value(*id)}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    // The raw cid is kept for the reply, not the row index, since the list can change before the
    // reply arrives.
    ReplyField cid = coupon.cid;
    NetWorkManager::sharedInstance().PostCouponURL(
        CouponTexts::kReceivePath, parameters,
        weakly(*this,
               [cid](QxSuCouponVC& self, const ReplyField& reply) {
                   if (!received(reply, *self.view()))
                       return;
                   // The coupon keeps its row, at height 0; found by its id, as rows may have moved.
                   for (size_t i = 0; i < self.dataSource.size(); ++i) {
                       const ListRow* row = self.dataSource[i].dictionary();
                       if (!row || rowField(*row, "cid") != cid)
                           continue;
                       // The row is copied, "is_get" is set to "1", and the copy is stored back.
                       // Only that row is reloaded, without animation, so its height and hidden
                       // state are recomputed.
                       ListRow got = *row;
                       got["is_get"] = Value("1");
                       self.dataSource[i] = Value(std::move(got));
                       self.tableView()->reloadRowsAtIndexPaths({NSIndexPath{0, int(i)}}, false);
                       // Only the first row with this cid is updated; any later duplicate keeps
                       // its old value.
                       break;
                   }
               }),
        weakly(*this, [](QxSuCouponVC& self, const URLError&) {
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
        }));
}

// Registers the controller under "QxSuCouponVC" with the three actions the layout's controls call
// by these names. The strings must match the layout's.
void QxSuCouponVC::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerController<QxSuCouponVC>("QxSuCouponVC", "UIViewController")
        .action("getAllCoupons", &QxSuCouponVC::getAllCoupons)
        .action("goToBox", &QxSuCouponVC::goToBox)
        .action("pickForAll", &QxSuCouponVC::pickForAll);
}

}  // namespace velmo::sdk
