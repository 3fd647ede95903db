/*
 * Runs the activities list on QxRefreshViewController. viewDidLoad sets up a self-sizing table and
 * asks for the first page. The header and footer refreshes send the same query through reloadList
 * and loadMoreList, and the base class hands each row to configureCell and reports each load
 * through listDidLoad. A tap opens the row's "openurl".
 */
#include "sdk/usercenter/lists/QxActivityVC.h"

#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxActivityCell.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<UIView>& QxActivityVC::tempView() { return emptyPicture(ActivityTexts::kEmpty); }

void QxActivityVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    useRowCell(*tableView(), ActivityTexts::kCell);
    // Automatic height with an estimate of 120 points lets each row take the height its content
    // needs.
    tableView()->setRowHeight(UITableViewAutomaticDimension);
    tableView()->setEstimatedRowHeight(ActivityTexts::kEstimatedRowHeight);
    setShowRefreshHeader(true);
    layOut();
    // Called after layOut, so the first page loads into a table already framed.
    tableViewDidTriggerHeaderRefresh();
}

void QxActivityVC::layOut() {
    tableView()->setFrame(view()->bounds());
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The empty placeholder sits at the table's centre.
    tempView()->setCenter(tableView()->center());
}

QxRefreshViewController::ListQuery QxActivityVC::query() const {
    Value::Dictionary parameters{{"type", Value("ios")}};
    // putPlayer adds the player's fields next to "type".
    SdkRequest::putPlayer(parameters);
    return ListQuery{ActivityTexts::kPath, std::move(parameters), ListReplyLayout::topLevelLists()};
}

void QxActivityVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }
void QxActivityVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxActivityVC::listDidLoad(bool isHeader) {
    // Checked only after a reload, not after loading more.
    if (isHeader)
        showEmptyPictureIfEmpty(ActivityTexts::kEmpty);
}

void QxActivityVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    auto* activity = layoutViewAs<QxActivityCell>(&cell);
    // A row that is not an object leaves the cell as it is.
    if (activity && row.dictionary())
        activity->setDic(*row.dictionary());
}

void QxActivityVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    // A row index out of range does nothing.
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    const ListRow* row = dataSource[size_t(path.row)].dictionary();
    // A row that is not an object opens with an empty address.
    openUserCentreWebPage(this, "", row ? rowText(*row, "openurl") : std::string(), "QxActivityVC");
}

}  // namespace velmo::sdk
