/*
 * Runs the reviews page. The banner, the top bar with the sort menu, and the comment bar are made
 * on first access. The paged list is fetched with the chosen sort as "px", and each loaded row
 * becomes a shared QxPingModel that the cells and the replies page use. Picking a sort reloads
 * from the first page, tapping a row pushes the replies page on the navigation controller, and the
 * banner opens the rules web page. layoutPage stacks the banner, the top bar and the table down to
 * the bar, using the view's bounds.
 */
#include "sdk/usercenter/comments/QxPingVC.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/PageLayoutView.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/comments/CommentRequests.h"
#include "sdk/usercenter/comments/QxPingTwoVC.h"
#include "sdk/usercenter/comments/QxPingViews.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<QxInputView>& QxPingVC::inputView() {
    if (!bar) {
        bar = std::make_shared<QxInputView>();
        bar->setDelegate(this);
    }
    return bar;
}

const std::shared_ptr<UIImageView>& QxPingVC::picView() {
    if (!banner) {
        banner = std::make_shared<UIImageView>();
        // The banner takes taps, which open the comment rules through goToRoleVC.
        banner->setImage(sdkImageNamed("qx_tab_ping_topPic.png"));
        banner->setContentMode(UIViewContentMode::ScaleAspectFit);
        banner->setUserInteractionEnabled(true);
        banner->setAccessibilityIdentifier("ping_banner");
        banner->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
            weakly(*this, [](QxPingVC& self, UITapGestureRecognizer&) { self.goToRoleVC(); })));
    }
    return banner;
}

const std::shared_ptr<UIDropdownMenu>& QxPingVC::menu() {
    if (!sortMenu) {
        float width = UIScreen::mainBounds().size.width;
        // The menu is 80 by 30 at the top bar's right, 16 points in from the screen's edge; on a
        // 375-point screen x is 279.
        sortMenu = std::make_shared<UIDropdownMenu>(CGRect{width - 80 - 16, 0, 80, 30});
        sortMenu->setDataSource(this);
        sortMenu->setDelegate(this);
        // The title starts as "按热度", menuArr[1], to match the initial flag of 1.
        sortMenu->setTitle(menuArr[1]);
        sortMenu->titleLabel().setFont(UIFont::boldSystemFontOfSize(12));
        sortMenu->titleLabel().setTextColor(UIColor::darkGrayColor());
        sortMenu->titleLabel().setTextAlignment(NSTextAlignment::Left);
        sortMenu->setTitleEdgeInsets(UIEdgeInsets{0, 15, 0, 0});
        sortMenu->setArrowImage(sdkImageNamed("qx_tab_autoArrow.png"));
        sortMenu->setArrowSize(CGSize{15, 15});
        sortMenu->optionFont = UIFont::systemFontOfSize(12);
        sortMenu->optionTextColor = UIColor::darkGrayColor();
        sortMenu->optionTextAlignment = NSTextAlignment::Center;
        sortMenu->optionBackgroundColor = UIColor::colorWithWhite(240.0f / 255);
        sortMenu->optionSeparatorColor = UIColor::whiteColor();
    }
    return sortMenu;
}

const std::shared_ptr<UIView>& QxPingVC::topView() {
    if (!top) {
        // The width comes from the view's bounds at first access; layoutPage resizes the bar
        // later.
        top = std::make_shared<UIView>(CGRect{0, 0, view()->bounds().size.width, 30});
        auto title = std::make_shared<UILabel>(CGRect{16, 0, 100, 30});
        title->setText("游戏点评");
        title->setTextColor(UIColor::blackColor());
        title->setFont(UIFont::systemFontOfSize(15, UIFontWeight::Medium));
        top->addSubview(title);
        // menu() builds the sort menu if it does not exist yet, so the top bar holds it from the
        // start.
        top->addSubview(menu());
    }
    return top;
}

void QxPingVC::loadView() { PageLayoutView::install(*this, &QxPingVC::layoutPage); }

void QxPingVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    initUI();
}

void QxPingVC::initUI() {
    view()->layer().setBackgroundColor(UIColor::clearColor());
    view()->addSubview(picView());
    // Set before the first header refresh so that the first load asks for "px" 1.
    flag = 1;
    view()->addSubview(topView());
    tableView()->registerNib(QxPingCell::kIdentifier, layoutPathOf(QxPingCell::kIdentifier));
    tableView()->setRowHeight(UITableViewAutomaticDimension);
    tableView()->setEstimatedRowHeight(QxPingCell::kEstimatedHeight);
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    setShowRefreshHeader(true);
    tableViewDidTriggerHeaderRefresh();
    view()->addSubview(inputView());
}

void QxPingVC::viewDidAppear(bool animated) {
    QxRefreshViewController::viewDidAppear(animated);
    layoutPage();
}

void QxPingVC::layoutPage() {
    CGSize size = view()->bounds().size;
    float h = inputView()->heightThatFits();
    // There is no home-indicator inset here, unlike on the replies page: the bar's bottom is the
    // view's bottom.
    float barY = size.height - h;
    placeBar(*inputView(), CGRect{0, barY, size.width, h});
    picView()->setFrame(CGRect{0, 0, size.width, 44});
    topView()->setFrame(CGRect{0, 44 + 10, size.width, 30});
    // The banner spans 0 to 44, then a 10-point gap, then the top bar from 54 to 84. Example:
    // bounds 667 high with a 44-point bar give barY 623, so the table is 539 high.
    float tableTop = 44 + 10 + 30;
    tableView()->setFrame(CGRect{0, tableTop, size.width, barY - tableTop});
}

QxRefreshViewController::ListQuery QxPingVC::query() const {
    ListQuery q = commentListQuery(kListPath);
    // flag is sent as a 64-bit integer: 0 sorts by time, 1 by heat.
    q.parameters["px"] = Value(int64_t(flag));
    return q;
}

void QxPingVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }

void QxPingVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

// A first-page load rebuilds the reviews; a later page keeps the objects made so far.
void QxPingVC::listDidLoad(bool isHeader) {
    if (isHeader)
        reviews.clear();
    // The rows past the reviews made so far are the reply's new ones (the list keeps objects only).
    for (size_t i = reviews.size(); i < dataSource.size(); ++i) {
        if (std::shared_ptr<QxPingModel> model = QxPingModel::fromReply(dataSource[i]))
            reviews.push_back(model);
    }
}

std::shared_ptr<UITableViewCell> QxPingVC::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(QxPingCell::kIdentifier, path);
    auto* review = layoutViewAs<QxPingCell>(cell.get());
    // Rows out of range return the dequeued cell without a model.
    if (review && path.row >= 0 && size_t(path.row) < reviews.size()) {
        review->myVC = std::static_pointer_cast<UIViewController>(shared_from_this());
        review->setModel(reviews[size_t(path.row)]);
    }
    return cell;
}

void QxPingVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    // Rows outside reviews open nothing.
    if (path.row < 0 || size_t(path.row) >= reviews.size())
        return;
    if (!navigationController()) {
        systemLog("QxPingVC: no navigation controller to push the replies on; nothing is opened");
        return;
    }
    auto replies = std::make_shared<QxPingTwoVC>();
    replies->headModel = reviews[size_t(path.row)];
    navigationController()->pushViewController(replies, true);
}

std::string QxPingVC::titleForOptionAtIndex(UIDropdownMenu&, int index) {
    // An index outside menuArr gives an empty title.
    return index >= 0 && size_t(index) < menuArr.size() ? menuArr[size_t(index)] : std::string();
}

void QxPingVC::didSelectOptionAtIndex(UIDropdownMenu&, int index, const std::string&) {
    // The option's index becomes the sort, and the list restarts from the first page with it.
    flag = index;
    tableViewDidTriggerHeaderRefresh();
}

void QxPingVC::goToRoleVC() {
    // The rules page loads the SDK's base URL plus "Agreement/yz" under the title "评论规则".
    openUserCentreWebPage(this, "评论规则", SdkApiPathTable::baseUrl() + "Agreement/yz", "QxPingVC");
}

void QxPingVC::inputViewDidClickSendButton(QxInputView& view) {
    sendFromBar(view, [this](const std::string& text) { doCommitWithText(text); });
}

// The parent field is empty here, where the replies page passes the review's Id.
void QxPingVC::doCommitWithText(const std::string& text) { postComment(*this, text, ReplyField()); }

}  // namespace velmo::sdk
