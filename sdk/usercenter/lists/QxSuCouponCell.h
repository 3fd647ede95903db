#pragma once
// The coupon centre's coupon, and the sub-account item of its picker. Main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/QxSuCouponModel.h"

namespace velmo::sdk {

class QxSuCouponCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> moneyL, manL, showL, timeL;
    std::weak_ptr<platform::UIImageView> bgPic;
    QxSuCouponModel model;
    // Our button that offers the sub-account picker for this coupon; hidden for a coupon without
    // an id of its own.
    std::function<void(const QxSuCouponModel&)> pickBlock;

    void awakeFromNib();
    void setModel(const QxSuCouponModel& value);
    void doPick();

    static void registerLayoutClass();
};

// A sub-account the picker offers: its name, and the server's status text, "未领" (not yet
// received) shown plain and any other marked.
class QxSuCouponSubViewCol : public platform::UICollectionViewCell {
public:
    std::weak_ptr<platform::UILabel> subL, statusL;
    ListRow dic;

    void awakeFromNib();
    void setDic(const ListRow& value);
    void setSelected(bool value) override;

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
