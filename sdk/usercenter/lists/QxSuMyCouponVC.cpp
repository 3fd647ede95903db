/*
 * Lists my coupons under a strip of tab buttons, one per CouponTexts::kTabs entry, and sends the
 * current tab's status with every page request. btnClick moves the current tab, animates the fonts
 * and the indicator bar, sets status and reloads from the first page. listDidLoad records the
 * status a header load was made under, and configureCell draws backgrounds from that recorded
 * value rather than the live one.
 */
#include "sdk/usercenter/lists/QxSuMyCouponVC.h"

#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/QxSuMyCouponCell.h"

namespace velmo::sdk {

using namespace platform;

void QxSuMyCouponVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    navTitleL->setText(CouponTexts::kMyTitle);
    navTitleL->sizeToFit();
    // Status comes from the first tab, which topView disables as current, so the first request
    // matches the tab on show.
    status = CouponTexts::kTabs[0].status;
    // The strip must exist before layOut, which starts the table at the strip's bottom.
    view()->addSubview(topView());
    const std::shared_ptr<UITableView>& table = tableView();
    float grey = 245.0f / 255;
    table->layer().setBackgroundColor(UIColor{grey, grey, grey, 1});
    useRowCell(*table, CouponTexts::kMyCell);
    table->setRowHeight(CouponTexts::kMyRowHeight);
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxSuMyCouponVC::layOut() {
    float top = bottom(*topView());
    tableView()->setFrame(CGRectMake(0, top, view()->bounds().size.width, view()->bounds().size.height - top));
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

// Built once. Each button is the width divided by the tab count: with 3 tabs on a 375-point view,
// 125 points at x = 0, 125 and 250. A button's tag minus kFirstTabTag gives its tab index back in
// btnClick.
const std::shared_ptr<UIView>& QxSuMyCouponVC::topView() {
    if (strip)
        return strip;
    float width = view()->bounds().size.width;
    strip = std::make_shared<UIView>(CGRectMake(0, listTop(), width, CouponTexts::kStripHeight));
    strip->layer().setBackgroundColor(UIColor::whiteColor());
    float buttonWidth = width / float(CouponTexts::kTabs.size());
    for (size_t i = 0; i < CouponTexts::kTabs.size(); ++i) {
        auto button = std::make_shared<UIButton>(CGRectMake(buttonWidth * float(i), 0, buttonWidth, CouponTexts::kStripHeight));
        button->setTag(CouponTexts::kFirstTabTag + int(i));
        button->setTitle(CouponTexts::kTabs[i].title, UIControlStateNormal);
        button->setTitleColor(colorWithHexString(CouponTexts::kTabTitleColor), UIControlStateNormal);
        button->setTitleColor(colorWithHexString(CouponTexts::kIndicatorColor), UIControlStateDisabled);
        button->titleLabel().setFont(UIFont::systemFontOfSize(CouponTexts::kTabFont));
        button->addTarget(weakly(*this, [](QxSuMyCouponVC& self, UIControl& tapped) { self.btnClick(tapped); }),
                          UIControlEventTouchUpInside);
        strip->addSubview(button);
        if (i == 0) {
            // The disabled state is the current tab's look, showing the indicator colour set for
            // UIControlStateDisabled.
            button->setEnabled(false);
            button->titleLabel().setFont(UIFont::systemFontOfSize(CouponTexts::kCurrentTabFont));
            current = button.get();
        }
    }
    // A 40x3 bar at the strip's foot, centred on the first tab. Only the strip holds it strongly,
    // so indicator is weak.
    auto bar = std::make_shared<UIView>(CGRectMake(0, CouponTexts::kStripHeight - 3, 40, 3));
    bar->layer().setBackgroundColor(colorWithHexString(CouponTexts::kIndicatorColor));
    setCenterX(*bar, current->center().x);
    strip->addSubview(bar);
    indicator = bar;
    return strip;
}

void QxSuMyCouponVC::btnClick(UIControl& control) {
    // The cast holds because only the strip's buttons are wired to this method.
    auto* button = static_cast<UIButton*>(&control);
    if (button == current)
        return;
    UIButton* previous = current;
    button->setEnabled(false);
    previous->setEnabled(true);
    std::weak_ptr<UIView> bar = indicator;
    std::weak_ptr<UIView> tapped = button->weak_from_this();
    std::weak_ptr<UIView> left = previous->weak_from_this();
    // Weak captures let the animation skip any button or bar that is gone by the time it runs.
    UIView::animate(0.25, [bar, tapped, left] {
        auto now = std::static_pointer_cast<UIButton>(tapped.lock());
        auto before = std::static_pointer_cast<UIButton>(left.lock());
        if (now)
            now->titleLabel().setFont(UIFont::systemFontOfSize(CouponTexts::kCurrentTabFont));
        if (before)
            before->titleLabel().setFont(UIFont::systemFontOfSize(CouponTexts::kTabFont));
        if (auto shown = bar.lock(); shown && now)
            setCenterX(*shown, now->center().x);
    });
    current = button;
    // A tag that maps outside kTabs keeps the old status, but the list still reloads.
    size_t index = size_t(button->tag() - CouponTexts::kFirstTabTag);
    if (index < CouponTexts::kTabs.size())
        status = CouponTexts::kTabs[index].status;
    tableViewDidTriggerHeaderRefresh();
}

// Header and footer both build from this, so later pages keep the current tab's status. Player
// fields come from putPlayer, along with xiaohao_id.
QxRefreshViewController::ListQuery QxSuMyCouponVC::query() const {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"status", Value(status)}};
    SdkRequest::putPlayer(parameters);
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    return ListQuery{CouponTexts::kMyListPath, std::move(parameters), ListReplyLayout::topLevelLists()};
}

void QxSuMyCouponVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }

// Only first-page loads set listedStatus; later pages belong to the same tab.
void QxSuMyCouponVC::listDidLoad(bool isHeader) {
    if (isHeader)
        listedStatus = status;
}
void QxSuMyCouponVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

// A row that is not a dictionary keeps the cell's previous model, but its background still follows
// listedStatus.
void QxSuMyCouponVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    if (auto* coupon = layoutViewAs<QxSuMyCouponCell>(&cell)) {
        if (row.dictionary())
            coupon->setModel(QxSuCouponModel::modelWithDictionary(*row.dictionary()));
        coupon->setStatus(listedStatus);
    }
}

}  // namespace velmo::sdk
