/*
 * Shows the server-openings list for the current game. viewDidLoad sets up the table, lays it out
 * and asks for the first page at once. Header and footer refreshes send the same "gid" query
 * through the list base's reloadList and loadMoreList. When a first-page reply's "auto" reads
 * true, the table gets a lazily built explanation header; any other first-page reply sets no
 * header. Cells get their row's dictionary.
 */
#include "sdk/usercenter/lists/QxServerVC.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxServerCell.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<UIView>& QxServerVC::headView() {
    // Built once and kept in explanation, so later calls return the same view, sized to the width
    // of the bounds at the first call.
    if (explanation)
        return explanation;
    float width = view()->bounds().size.width;
    explanation = std::make_shared<UIView>(CGRectMake(0, 0, width, ServerTexts::kAutoHeight));
    // A line of 15-point text about the same middle as a 16-point-high label at 10 would have:
    // that label cut its glyphs.
    auto title = std::make_shared<UILabel>(CGRectMake(0, 7, width, 22));
    title->setText(ServerTexts::kAutoTitle);
    title->setTextColor(UIColor::blackColor());
    title->setFont(UIFont::systemFontOfSize(15, UIFontWeight::Medium));
    title->setTextAlignment(NSTextAlignment::Center);
    explanation->addSubview(title);
    auto text = std::make_shared<UILabel>(CGRectMake(0, 36, width, 40));
    text->setText(ServerTexts::kAutoText);
    text->setFont(UIFont::systemFontOfSize(14));
    text->setNumberOfLines(0);
    text->setTextColor(UIColor::darkGrayColor());
    text->setTextAlignment(NSTextAlignment::Center);
    explanation->addSubview(text);
    return explanation;
}

void QxServerVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    useRowCell(*tableView(), ServerTexts::kCell);
    tableView()->setRowHeight(ServerTexts::kRowHeight);
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxServerVC::layOut() {
    tableView()->setFrame(view()->bounds());
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

QxRefreshViewController::ListQuery QxServerVC::query() const {
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "gid", ShareVale::sharedInstance()->gameID());
    return ListQuery{ServerTexts::kPath, std::move(parameters), ListReplyLayout::topLevelLists()};
}

void QxServerVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }
void QxServerVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxServerVC::listReplyArrived(bool isHeader, const ReplyField& reply) {
    // Only a first-page reply decides the header; later pages leave it as it is.
    if (!isHeader)
        return;
    bool dynamic = ReplyValue::boolValue(ReplyValue::field(reply, "auto"));
    tableView()->setTableHeaderView(dynamic ? headView() : nullptr);
}

void QxServerVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    auto* server = layoutViewAs<QxServerCell>(&cell);
    // A row that is no dictionary leaves the reused cell showing its previous row.
    if (server && row.dictionary())
        server->setDic(*row.dictionary());
}

void QxServerVC::registerLayoutClass() {
    UILayoutRegistry::shared().registerController<QxServerVC>("QxServerVC", "UIViewController");
}

}  // namespace velmo::sdk
