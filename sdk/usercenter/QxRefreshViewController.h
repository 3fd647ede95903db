#pragma once
// The base of the user centre's paged lists: a plain table, the rows, the page counters, an
// optional pull-to-refresh header and load-more footer, and one completion step that ends the
// refreshing, reloads the table and works the footer's state out from the counters on the main
// queue's next turn.
//
// The paging itself is here too, so every list pages alike: reloadList sends "pagecode" 1 in a
// new request generation and, from an accepted reply, replaces the rows and both counters and
// installs the footer; loadMoreList asks for page + 1 but commits the page only from an accepted
// reply that names its page, so a refused or failed load-more asks for the same page again. Every
// reload, tab, filter or sort starts a new generation (startGeneration): replies of an earlier
// one are dropped and leave rows, counters and footer as they were, and a load-more still
// running is ended then. Every reply of the current generation ends the refreshing it started.
// A refusal (the reply's code is not 1, or the reply is no object) shows its message as a toast.
// The rows (dataSource) are the replies' objects in display order. Subclasses override the two
// trigger hooks to call reloadList and loadMoreList with their path, parameters and reply layout;
// a list of one kind of cell names it (useRowCell) and fills it (configureCell), as ListTable has
// it, and a list of its own rows overrides the table's two calls instead. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/usercenter/ListReplyLayout.h"
#include "sdk/usercenter/ListTable.h"

namespace velmo::sdk {

class QxRefreshViewController : public platform::UIViewController,
                                public ListTable<platform::Value>,
                                public platform::UITableViewDelegate {
public:
    static constexpr const char* kNoMoreData = "已全部加载完毕";
    static constexpr const char* kEmptyPictureImage = "qx_tab_noPic.png";

    std::shared_ptr<platform::UILabel> navTitleL;
    int32_t page = 0;
    int32_t totalPage = 0;

    // Made on first access.
    const std::shared_ptr<platform::UITableView>& tableView();
    const std::shared_ptr<platform::UIView>& defaultFooterView();

    bool showRefreshHeader() const { return headerShown; }
    void setShowRefreshHeader(bool value);
    bool showRefreshFooter() const { return footerShown; }
    void setShowRefreshFooter(bool value);
    bool isHeaderRefreshing();
    bool isFooterRefreshing();

    void viewDidLoad() override;
    // The row left selected by a tap that opened a page is deselected when the list shows again.
    void viewWillAppear(bool animated) override;
    virtual void tableViewDidTriggerHeaderRefresh() {}
    virtual void tableViewDidTriggerFooterRefresh() {}
    // The reload hook when a header is installed; nothing otherwise.
    void autoTriggerHeaderRefresh();
    // The completion step, run on the main queue's next turn.
    void tableViewDidFinishTriggerHeader(bool isHeader, bool reload);

    int numberOfSectionsInTableView(platform::UITableView&) override { return 1; }

    // ---- The paging contract.
    struct ListQuery {
        std::string path;
        // The list's keys; "pagecode" is added.
        platform::Value::Dictionary parameters;
        ListReplyLayout layout;
        // The encoded transport (NetWorkManager) instead of the plain one (BVMTmxNetTool).
        bool encoded = false;
    };
    void reloadList(ListQuery query);
    void loadMoreList(ListQuery query);
    // Replies of requests sent before are dropped from now on.
    void startGeneration();
    uint64_t generation() const { return requestGeneration; }

protected:
    // Rows changed from an accepted reply (after a reload when isHeader): a placeholder may show.
    virtual void listDidLoad(bool isHeader) {}
    // The empty list's picture (tempView of the strategy and activity pages): the SDK's "no
    // picture" image over the words, 200 × 120 points, made on first use. It lets touches through
    // to the table beneath.
    const std::shared_ptr<platform::UIView>& emptyPicture(const char* words);
    // After a reload: the picture stands in the table's middle while the list has no rows, and
    // the footer's "all loaded" line gives way to it.
    void showEmptyPictureIfEmpty(const char* words);
    // An accepted reply as it came, before its rows are taken (a list that reads more of it).
    virtual void listReplyArrived(bool isHeader, const ReplyField& reply) {}
    // A refused reply: its message as a toast over the view.
    virtual void listRefused(const std::string& message);

private:
    void send(const ListQuery& query, int32_t pagecode, bool isHeader);

    std::shared_ptr<platform::UITableView> table;
    std::shared_ptr<platform::UIView> footerView;
    std::shared_ptr<platform::UIView> placeholder;
    bool headerShown = false;
    bool footerShown = false;
    uint64_t requestGeneration = 0;
};

}  // namespace velmo::sdk
