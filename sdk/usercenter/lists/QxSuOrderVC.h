#pragma once
// The booking lists: the games offered for booking ("游戏预约", with a button to my bookings) and
// the games this account booked ("我的预约"), paged through the list base without a pull-down
// header. A row tap opens the companion box's page through the URL policy, whatever the row.
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "sdk/usercenter/QxRefreshViewController.h"

namespace velmo::sdk {

class QxSuMyOrderVC : public QxRefreshViewController {
public:
    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

    // The list's title and path.
    virtual const char* listTitle() const;
    virtual const char* listPath() const;

private:
    ListQuery query() const;
};

class QxSuOrderVC : public QxSuMyOrderVC {
public:
    const std::shared_ptr<platform::UIButton>& navBtn();
    void viewDidLoad() override;
    void goToMyOrderVc();

protected:
    const char* listTitle() const override;
    const char* listPath() const override;

private:
    std::shared_ptr<platform::UIButton> myBookings;
};

}  // namespace velmo::sdk
