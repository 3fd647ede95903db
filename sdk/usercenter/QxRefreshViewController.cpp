/*
 * Implements the paged list base. The table is made lazily, with this controller as its data
 * source and delegate. Header and footer refresh controls are installed or removed on demand, and
 * each calls back into a trigger hook. send posts one page request, and its reply is dropped
 * unless it belongs to the generation it was sent in. An accepted reply is read by its layout and
 * committed to dataSource and the page counters. The completion step then reloads the table on the
 * main queue and sets the footer's no-more state from page and totalPage.
 */
#include "sdk/usercenter/QxRefreshViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIRefreshControls.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

const std::shared_ptr<UITableView>& QxRefreshViewController::tableView() {
    // Later calls return this same table; viewDidLoad adds it to the view.
    if (!table) {
        table = std::make_shared<UITableView>();
        table->setDataSource(this);
        table->setTableDelegate(this);
        table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        table->setShowsVerticalScrollIndicator(false);
        table->setTableFooterView(defaultFooterView());
    }
    return table;
}

const std::shared_ptr<UIView>& QxRefreshViewController::defaultFooterView() {
    if (!footerView)
        footerView = std::make_shared<UIView>();
    return footerView;
}

void QxRefreshViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    navTitleL = std::make_shared<UILabel>();
    navTitleL->setFont(UIFont::systemFontOfSize(18, UIFontWeight::Medium));
    navTitleL->setTextColor(UIColor::blackColor());
    navTitleL->sizeToFit();
    navigationItem().titleView = navTitleL;
    // Resets the counters and both shown flags, so a later setShowRefreshHeader(true) or
    // setShowRefreshFooter(true) installs a fresh control instead of returning early.
    page = 0;
    headerShown = false;
    footerShown = false;
    view()->layer().setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(tableView());
}

void QxRefreshViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!table)
        return;
    NSIndexPath selected = table->indexPathForSelectedRow();
    if (selected.row >= 0)
        table->deselectRowAtIndexPath(selected, animated);
}

const std::shared_ptr<UIView>& QxRefreshViewController::emptyPicture(const char* words) {
    // Made once: later calls return the first picture, and the words passed then are not used.
    if (placeholder)
        return placeholder;
    placeholder = std::make_shared<UIView>(CGRectMake(0, 0, 200, 120));
    placeholder->layer().setBackgroundColor(UIColor::clearColor());
    // It stands over the table: a pull that starts on it still reaches the table.
    placeholder->setUserInteractionEnabled(false);
    auto picture = std::make_shared<UIImageView>(CGRectMake(40, 0, 120, 95));
    picture->setImage(sdkImageNamed(kEmptyPictureImage));
    placeholder->addSubview(picture);
    auto text = std::make_shared<UILabel>(CGRectMake(0, 100, 200, 20));
    text->setText(words);
    text->setTextColor(UIColor::darkGrayColor());
    text->setTextAlignment(NSTextAlignment::Center);
    text->setFont(UIFont::systemFontOfSize(14));
    placeholder->addSubview(text);
    placeholder->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                     UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    return placeholder;
}

void QxRefreshViewController::showEmptyPictureIfEmpty(const char* words) {
    // With no rows the picture is added and centred on the table; with rows it is removed. The
    // footer is hidden exactly while the list is empty, so its all-loaded line never shows under
    // the picture.
    bool empty = dataSource.empty();
    if (empty) {
        view()->addSubview(emptyPicture(words));
        placeholder->setCenter(tableView()->center());
    } else if (placeholder) {
        placeholder->removeFromSuperview();
    }
    if (UIRefreshAutoFooter* footer = tableView()->refreshFooter())
        footer->setHidden(empty);
}

void QxRefreshViewController::setShowRefreshHeader(bool value) {
    // Setting the value already held does nothing, so a header in mid-refresh is not rebuilt.
    if (value == headerShown)
        return;
    headerShown = value;
    if (!value) {
        tableView()->setRefreshHeader(nullptr);
        return;
    }
    // A pull calls tableViewDidTriggerHeaderRefresh, the hook subclasses override to call
    // reloadList.
    auto header = std::make_shared<UIRefreshHeader>(
        weakly(*this, [](QxRefreshViewController& self) { self.tableViewDidTriggerHeaderRefresh(); }));
    header->setStateLabelHidden(true);
    header->setAccessibilityIdentifier("refresh_header");
    tableView()->setRefreshHeader(header);
}

void QxRefreshViewController::setShowRefreshFooter(bool value) {
    if (value == footerShown)
        return;
    footerShown = value;
    if (!value) {
        tableView()->setRefreshFooter(nullptr);
        return;
    }
    auto footer = std::make_shared<UIRefreshAutoFooter>(
        weakly(*this, [](QxRefreshViewController& self) { self.tableViewDidTriggerFooterRefresh(); }));
    // This title shows once the completion step calls endRefreshingWithNoMoreData.
    footer->setTitle(kNoMoreData, UIRefreshState::NoMoreData);
    footer->setAccessibilityIdentifier("refresh_footer");
    tableView()->setRefreshFooter(footer);
}

bool QxRefreshViewController::isHeaderRefreshing() {
    return headerShown && tableView()->refreshHeader() && tableView()->refreshHeader()->isRefreshing();
}

bool QxRefreshViewController::isFooterRefreshing() {
    return footerShown && tableView()->refreshFooter() && tableView()->refreshFooter()->isRefreshing();
}

void QxRefreshViewController::autoTriggerHeaderRefresh() {
    if (headerShown)
        tableViewDidTriggerHeaderRefresh();
}

void QxRefreshViewController::tableViewDidFinishTriggerHeader(bool isHeader, bool reload) {
    // shared_from_this needs the controller to be owned by a shared_ptr. The copy keeps it alive
    // until the queued work runs, and that work then checks whether the table still exists.
    auto self = std::static_pointer_cast<QxRefreshViewController>(shared_from_this());
    Dispatch::async(DispatchQueue::Main, [self, isHeader, reload] {
        std::weak_ptr<UITableView> weakTable = self->table;
        std::shared_ptr<UITableView> shown = weakTable.lock();
        if (!shown)
            return;
        if (reload)
            shown->reloadData();
        // More pages remain while totalPage exceeds page: page 2 of 5 keeps loading, while page 5
        // of 5, or both counters 0 because the reply named none, ends with no more data.
        bool more = self->totalPage > self->page;
        // After a reload, a load-more still spinning is ended, and the footer is reset or marked
        // done for the new counters; nothing is done to a footer that is not shown.
        if (isHeader) {
            if (UIRefreshHeader* header = shown->refreshHeader())
                header->endRefreshing();
            if (!self->footerShown)
                return;
            if (UIRefreshAutoFooter* footer = shown->refreshFooter()) {
                if (footer->isRefreshing())
                    footer->endRefreshing();
                if (more)
                    footer->resetNoMoreData();
                else
                    footer->endRefreshingWithNoMoreData();
            }
            return;
        }
        // After a load-more only the footer changes: it ends normally while more pages remain, and
        // otherwise shows no more data.
        if (UIRefreshAutoFooter* footer = shown->refreshFooter()) {
            if (more)
                footer->endRefreshing();
            else
                footer->endRefreshingWithNoMoreData();
        }
    });
}

void QxRefreshViewController::startGeneration() {
    // Every reply callback compares the value it captured with this counter, so raising it makes
    // all earlier callbacks return early.
    ++requestGeneration;
    // The load-more of the earlier generation is given up: its reply will be dropped.
    if (footerShown && table && table->refreshFooter() && table->refreshFooter()->isRefreshing())
        table->refreshFooter()->endRefreshing();
}

void QxRefreshViewController::reloadList(ListQuery query) {
    startGeneration();
    // Always page 1, sent as a header request so the rows are replaced rather than appended.
    send(query, 1, true);
}

// No new generation here: a load-more belongs to the reload before it, so the next reload discards
// it. page is not moved until a reply names its page.
void QxRefreshViewController::loadMoreList(ListQuery query) { send(query, page + 1, false); }

void QxRefreshViewController::send(const ListQuery& query, int32_t pagecode, bool isHeader) {
    Value::Dictionary parameters = query.parameters;
    // The query's parameters are copied, so pagecode overrides any pagecode the query holds
    // without changing the query.
    parameters["pagecode"] = Value(int64_t(pagecode));
    uint64_t sent = requestGeneration;
    // The layout is copied into a shared_ptr so the callback can use it after the query is gone.
    auto layout = std::make_shared<ListReplyLayout>(query.layout);
    auto success = weakly(*this, [sent, isHeader, layout](QxRefreshViewController& self, const ReplyField& reply) {
        // A reply from an older generation changes nothing, not even the refreshing controls;
        // startGeneration already ended a load-more that was running.
        if (sent != self.requestGeneration)
            return;
        ListReply read = ListReply::read(*layout, reply);
        if (!read.accepted) {
            self.listRefused(read.refusal.value_or(SdkRequest::kServerError));
            self.tableViewDidFinishTriggerHeader(isHeader, false);
            return;
        }
        self.listReplyArrived(isHeader, reply);
        if (isHeader) {
            self.dataSource = std::move(read.rows);
            // A page the reply does not name reads 0, so with both counters 0 the footer shows no
            // more data at once.
            self.page = read.currentPage.value_or(0);
            self.totalPage = read.lastPage.value_or(0);
            // The footer is installed only on the first accepted reload; later calls are no-ops.
            self.setShowRefreshFooter(true);
        } else {
            // A reply that does not name its page is no answer for the page asked: the next
            // load-more asks for it again rather than skip it or fetch page 1 twice.
            if (!read.currentPage) {
                self.tableViewDidFinishTriggerHeader(false, false);
                return;
            }
            for (Value& row : read.rows)
                self.dataSource.push_back(std::move(row));
            // page takes the page the reply names, not the page asked for: a reply naming 3 to a
            // request for 4 makes the next load-more ask for 4 again.
            self.page = *read.currentPage;
        }
        self.listDidLoad(isHeader);
        self.tableViewDidFinishTriggerHeader(isHeader, true);
    });
    auto failure = weakly(*this, [sent, isHeader](QxRefreshViewController& self, const URLError& error) {
        if (sent != self.requestGeneration)
            return;
        // A body that is no JSON object or array (a bare number, text or null) is a reply the list
        // cannot read, as an array is: the same message, not the silence of a lost connection.
        if (error.code == URLErrorCannotDecodeContentData)
            self.listRefused(SdkRequest::kServerError);
        self.tableViewDidFinishTriggerHeader(isHeader, false);
    });
    // Both transports take the same callbacks, so paging behaves the same on either.
    if (query.encoded)
        NetWorkManager::sharedInstance().PostCouponURL(query.path, parameters, success, failure);
    else
        BVMTmxNetTool::sharedTool().PostWithURLString(query.path, parameters, success, failure);
}

void QxRefreshViewController::listRefused(const std::string& message) {
    // No toast is shown while the controller has no view.
    if (view())
        BVMMessage::showMessage(message, *view());
}

}  // namespace velmo::sdk
