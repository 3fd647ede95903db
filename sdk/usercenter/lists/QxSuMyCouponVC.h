#pragma once
// My coupons: three status tabs over the paged list ("status" "1", "2", "0"). Switching tabs
// starts a new request generation, so a late reply of the tab left is dropped. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "sdk/usercenter/QxRefreshViewController.h"

namespace velmo::sdk {

class QxSuMyCouponVC : public QxRefreshViewController {
public:
    std::string status;

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    const std::shared_ptr<platform::UIView>& topView();
    platform::UIButton* nowBtn() const { return current; }
    void btnClick(platform::UIControl& button);

    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

    void listDidLoad(bool isHeader) override;

private:
    ListQuery query() const;

    // The status the rows on show were listed under: a cell drawn after a tap on another tab,
    // before its reply, keeps its own tab's background.
    std::string listedStatus;

    std::shared_ptr<platform::UIView> strip;
    std::weak_ptr<platform::UIView> indicator;
    platform::UIButton* current = nullptr;
};

}  // namespace velmo::sdk
