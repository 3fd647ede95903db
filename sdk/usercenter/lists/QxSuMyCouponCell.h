#pragma once
// A coupon of my coupons: amount, conditions, game and expiry, on the usable tab's background or
// the other tabs'. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/QxSuCouponModel.h"

namespace velmo::sdk {

class QxSuMyCouponCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIImageView> bgPic;
    std::weak_ptr<platform::UILabel> moneyL, manL, showL, nameL, timeL;
    QxSuCouponModel model;
    std::string status;

    void awakeFromNib();
    void setModel(const QxSuCouponModel& value);
    // "1" (usable) shows the second background, anything else the first.
    void setStatus(const std::string& value);

    static void registerLayoutClass();

private:
    std::shared_ptr<platform::UIImage> backgrounds[2];
};

}  // namespace velmo::sdk
