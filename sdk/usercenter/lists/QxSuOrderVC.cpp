/*
 * QxSuMyOrderVC does all the list work: layout, paged query, cells and taps. QxSuOrderVC adds a
 * bar button and overrides only the title and path virtuals, so one viewDidLoad and one query
 * serve both screens.
 */
#include "sdk/usercenter/lists/QxSuOrderVC.h"

#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/BoxApp.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxSuOrderCell.h"

namespace velmo::sdk {

using namespace platform;

void QxSuMyOrderVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    navTitleL->setText(listTitle());
    navTitleL->sizeToFit();
    useRowCell(*tableView(), BookingTexts::kCell);
    tableView()->setRowHeight(BookingTexts::kRowHeight);
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxSuMyOrderVC::layOut() {
    float top = listTop();
    CGSize size = view()->bounds().size;
    tableView()->setFrame(CGRectMake(0, top, size.width, size.height - top));
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

// These base values give my bookings. The virtual calls in viewDidLoad and query pick up
// QxSuOrderVC's overrides.
const char* QxSuMyOrderVC::listTitle() const { return BookingTexts::kMyTitle; }
const char* QxSuMyOrderVC::listPath() const { return BookingTexts::kMyListPath; }

QxRefreshViewController::ListQuery QxSuMyOrderVC::query() const {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Requests send type "ios", username and cpsId; header and footer loads differ only in reload
    // versus load-more.
    Value::Dictionary parameters{{"type", Value("ios")}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    return ListQuery{listPath(), std::move(parameters), ListReplyLayout::topLevelLists()};
}

void QxSuMyOrderVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }
void QxSuMyOrderVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxSuMyOrderVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    auto* game = layoutViewAs<QxSuOrderCell>(&cell);
    if (game && row.dictionary())
        game->setModel(QxSuOrderModel::modelWithDictionary(*row.dictionary()));
}

// Every row opens the same box page; the row is not read.
void QxSuMyOrderVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath) { openBoxApp("QxSuOrderCell"); }

// Cached like the coupon centre's button, because viewDidLoad asks for it twice.
const std::shared_ptr<UIButton>& QxSuOrderVC::navBtn() {
    if (myBookings)
        return myBookings;
    myBookings = std::make_shared<UIButton>(CGRectMake(0, 0, 80, 25));
    myBookings->setTitle(BookingTexts::kMyTitle, UIControlStateNormal);
    myBookings->titleLabel().setFont(UIFont::systemFontOfSize(14, UIFontWeight::Medium));
    myBookings->setTitleColor(colorWithHexString("#333333"), UIControlStateNormal);
    onTap(*myBookings, *this, &QxSuOrderVC::goToMyOrderVc);
    return myBookings;
}

// The holder is installed first. The base viewDidLoad then sets the title through the listTitle
// override and starts the first load.
void QxSuOrderVC::viewDidLoad() {
    auto holder = std::make_shared<UIView>(navBtn()->bounds());
    holder->addSubview(navBtn());
    navigationItem().rightView = holder;
    QxSuMyOrderVC::viewDidLoad();
}

void QxSuOrderVC::goToMyOrderVc() {
    if (UINavigationController* navigation = navigationController())
        navigation->pushViewController(std::make_shared<QxSuMyOrderVC>(), true);
}

const char* QxSuOrderVC::listTitle() const { return BookingTexts::kTitle; }
const char* QxSuOrderVC::listPath() const { return BookingTexts::kListPath; }

}  // namespace velmo::sdk
