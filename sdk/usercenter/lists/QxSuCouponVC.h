#pragma once
// The coupon centre: the coupons this game still offers, on one page. A row tap receives that
// coupon for the chosen sub-account (its row then takes no room, without a reload); our top bar
// receives all (the rows are emptied here) or offers the sub-account picker for all coupons, a
// coupon's own button offers it for that coupon, and our bottom button opens the companion box's
// page through the URL policy. Main thread only.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/lists/QxSuCouponModel.h"

namespace velmo::sdk {

class QxSuCouponSubView;

class QxSuCouponVC : public QxRefreshViewController {
public:
    const std::shared_ptr<platform::UIButton>& navBtn();

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void goToMyCouponVC();
    void goToBox();
    void getAllCoupons();
    // Shows the picker on a backdrop over the screen for a coupon id, "0" for all coupons.
    std::shared_ptr<QxSuCouponSubView> showPicker(const std::string& cid);
    void pickForAll();

    void tableViewDidTriggerHeaderRefresh() override;
    float heightForRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

    static void registerLayoutClass();

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

private:
    QxSuCouponModel couponAt(platform::NSIndexPath path) const;
    std::shared_ptr<platform::UIButton> myCoupons;
};

}  // namespace velmo::sdk
