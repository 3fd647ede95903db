#pragma once
// The welfare container's server openings, in the order sent, paged through the list base (no
// pull-down header: the first page loads with the view). When the game opens servers
// dynamically, a fixed explanation stands above the list. Main thread only.

#include <memory>

#include "sdk/usercenter/QxRefreshViewController.h"

namespace velmo::sdk {

class QxServerVC : public QxRefreshViewController {
public:
    const std::shared_ptr<platform::UIView>& headView();

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;

    static void registerLayoutClass();

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

    void listReplyArrived(bool isHeader, const ReplyField& reply) override;

private:
    ListQuery query() const;
    std::shared_ptr<platform::UIView> explanation;
};

}  // namespace velmo::sdk
