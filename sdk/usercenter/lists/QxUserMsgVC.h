#pragma once
// The message centre: the player's messages page by page, an unread one marked by a dot. A tap
// opens the message's page in the user centre's web page (web addresses only) and, for an unread
// message, tells the server; the dot and the mine page's badge change only once the server
// accepts, and once per message however often it was opened before. Main thread only.

#include <functional>
#include <set>
#include <string>

#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/lists/QxUserMsgModel.h"

namespace velmo::sdk {

class QxUserMsgVC : public QxRefreshViewController {
public:
    // Called each time a message becomes read (the mine page lowers its badge).
    std::function<void()> refreshBlock;

    void viewDidLoad() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;
    void readNewsWithModel(const QxUserMsgModel& model, platform::NSIndexPath path);

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

private:
    ListQuery query() const;
    // The row of the message read now shows it read.
    void showRead(const ReplyField& id, int row);
    // The messages whose read the server accepted (by id, or by row for one without an id); kept
    // by the answers too, which may come after the list has closed.
    std::shared_ptr<std::set<std::string>> readIds = std::make_shared<std::set<std::string>>();
};

}  // namespace velmo::sdk
