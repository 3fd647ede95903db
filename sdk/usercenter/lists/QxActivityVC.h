#pragma once
// The welfare container's activities: the game's activities page by page with a pull-down
// header; an empty list shows a placeholder in the table's middle (and no "all loaded" line). A tap opens the activity's
// page in the user centre's web page (web addresses only). Main thread only.

#include <memory>

#include "sdk/usercenter/QxRefreshViewController.h"

namespace velmo::sdk {

class QxActivityVC : public QxRefreshViewController {
public:
    const std::shared_ptr<platform::UIView>& tempView();

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

    void listDidLoad(bool isHeader) override;

private:
    ListQuery query() const;
};

}  // namespace velmo::sdk
