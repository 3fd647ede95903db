#include "sdk/usercenter/lists/QxActivityVC.h"

#include "platform/uikit/UIImageView.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxActivityCell.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<UIView>& QxActivityVC::tempView() {
    if (placeholder)
        return placeholder;
    placeholder = std::make_shared<UIView>(CGRectMake(0, 0, 200, 120));
    placeholder->layer().setBackgroundColor(UIColor::clearColor());
    // It stands over the table: a pull that starts on it still reaches the table.
    placeholder->setUserInteractionEnabled(false);
    auto picture = std::make_shared<UIImageView>(CGRectMake(40, 0, 120, 95));
    picture->setImage(sdkImageNamed(ActivityTexts::kEmptyPicture));
    placeholder->addSubview(picture);
    auto text = std::make_shared<UILabel>(CGRectMake(0, 100, 200, 20));
    text->setText(ActivityTexts::kEmpty);
    text->setTextColor(UIColor::darkGrayColor());
    text->setTextAlignment(NSTextAlignment::Center);
    text->setFont(UIFont::systemFontOfSize(14));
    placeholder->addSubview(text);
    return placeholder;
}

void QxActivityVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    useRowCell(*tableView(), ActivityTexts::kCell);
    tableView()->setRowHeight(UITableViewAutomaticDimension);
    tableView()->setEstimatedRowHeight(ActivityTexts::kEstimatedRowHeight);
    setShowRefreshHeader(true);
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxActivityVC::layOut() {
    tableView()->setFrame(view()->bounds());
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tempView()->setCenter(tableView()->center());
    tempView()->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
}

QxRefreshViewController::ListQuery QxActivityVC::query() const {
    Value::Dictionary parameters{{"type", Value("ios")}};
    SdkRequest::putPlayer(parameters);
    return ListQuery{ActivityTexts::kPath, std::move(parameters), ListReplyLayout::topLevelLists()};
}

void QxActivityVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }
void QxActivityVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxActivityVC::listDidLoad(bool isHeader) {
    if (!isHeader)
        return;
    if (dataSource.empty()) {
        view()->addSubview(tempView());
        tempView()->setCenter(tableView()->center());
    } else if (placeholder) {
        placeholder->removeFromSuperview();
    }
}

void QxActivityVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    auto* activity = layoutViewAs<QxActivityCell>(&cell);
    if (activity && row.dictionary())
        activity->setDic(*row.dictionary());
}

void QxActivityVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    const ListRow* row = dataSource[size_t(path.row)].dictionary();
    openUserCentreWebPage(this, "", row ? rowText(*row, "openurl") : std::string(), "QxActivityVC");
}

}  // namespace velmo::sdk
