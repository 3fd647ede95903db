/*
 * Runs the replies page. The review's header and the comment bar are made on first use, and the
 * paged list is queried with the review's id. Each loaded row becomes a QxPingModel for the cells,
 * and a sent reply is posted with the review as its parent. layoutPage runs on each appearance and
 * from the page's layout view, and places the bar, table and header from the view's bounds.
 */
#include "sdk/usercenter/comments/QxPingTwoVC.h"

#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/PageLayoutView.h"
#include "sdk/ui/ScreenBars.h"
#include "sdk/usercenter/comments/CommentRequests.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<QxPingTwoHead>& QxPingTwoVC::headView() {
    if (!head) {
        // Falls back to a plain header when the layout file gives none; with no headModel the
        // header's height is 0.
        head = ViewFromXib<QxPingTwoHead>("QxPingTwoHead");
        if (!head)
            head = std::make_shared<QxPingTwoHead>();
        float height = headModel ? float(headModel->headH()) : 0;
        head->setFrame(CGRect{0, 0, view()->bounds().size.width, height});
        head->myVC = std::static_pointer_cast<UIViewController>(shared_from_this());
        head->setModel(headModel);
    }
    return head;
}

const std::shared_ptr<QxInputView>& QxPingTwoVC::inputView() {
    if (!bar) {
        bar = std::make_shared<QxInputView>();
        bar->setDelegate(this);
    }
    return bar;
}

void QxPingTwoVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    navTitleL->setText("评论");
    navTitleL->sizeToFit();
    tableView()->registerNib(QxPingTwoCell::kIdentifier, layoutPathOf(QxPingTwoCell::kIdentifier));
    tableView()->setRowHeight(UITableViewAutomaticDimension);
    tableView()->setEstimatedRowHeight(QxPingTwoCell::kEstimatedHeight);
    tableViewDidTriggerHeaderRefresh();
    view()->addSubview(inputView());
}

void QxPingTwoVC::loadView() { PageLayoutView::install(*this, &QxPingTwoVC::layoutPage); }

void QxPingTwoVC::viewDidAppear(bool animated) {
    QxRefreshViewController::viewDidAppear(animated);
    layoutPage();
}

void QxPingTwoVC::layoutPage() {
    CGSize size = view()->bounds().size;
    float h = inputView()->heightThatFits();
    // Example: bounds 812 high with a home indicator and a 44-point bar give barY = 812 - 44 - 34
    // = 734.
    float barY = size.height - h - (hasHomeIndicator() ? 34 : 0);
    placeBar(*inputView(), CGRect{0, barY, size.width, h});
    // Right under the navigation bar (64 or 88 points from the screen's top): the view's own top.
    tableView()->setFrame(CGRect{0, 0, size.width, barY});
    // The header is set only when it differs, so repeated layouts do not reinstall it.
    if (tableView()->tableHeaderView() != headView())
        tableView()->setTableHeaderView(headView());
}

QxRefreshViewController::ListQuery QxPingTwoVC::query() const {
    ListQuery q = commentListQuery(kListPath);
    // Without a headModel the query carries no comments_id.
    if (headModel)
        SdkRequest::put(q.parameters, "comments_id", headModel->Id);
    return q;
}

void QxPingTwoVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }

void QxPingTwoVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxPingTwoVC::listDidLoad(bool isHeader) {
    // A first-page load rebuilds the rows. A later page converts only the rows beyond those
    // already converted, so the objects already shown are kept.
    if (isHeader)
        replies.clear();
    for (size_t i = replies.size(); i < dataSource.size(); ++i) {
        if (std::shared_ptr<QxPingModel> model = QxPingModel::fromReply(dataSource[i]))
            replies.push_back(model);
    }
}

std::shared_ptr<UITableViewCell> QxPingTwoVC::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(QxPingTwoCell::kIdentifier, path);
    auto* reply = layoutViewAs<QxPingTwoCell>(cell.get());
    // Rows outside replies get the dequeued cell unchanged.
    if (reply && path.row >= 0 && size_t(path.row) < replies.size()) {
        reply->myVC = std::static_pointer_cast<UIViewController>(shared_from_this());
        reply->setModel(replies[size_t(path.row)]);
    }
    return cell;
}

void QxPingTwoVC::inputViewDidClickSendButton(QxInputView& view) {
    sendFromBar(view, [this](const std::string& text) { doCommitWithText(text); });
}

void QxPingTwoVC::doCommitWithText(const std::string& text) {
    // With no headModel the reply goes out with an empty parent field.
    postComment(*this, text, headModel ? headModel->Id : ReplyField());
}

}  // namespace velmo::sdk
