#pragma once
// The coupon picker over the pay centre: the player's coupons for this game and amount, each with
// its use button (off for a coupon that cannot be used); choosing one hands it back and closes
// the picker. Cells only for the rows in sight. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/pay/QxCouponsModel.h"

namespace velmo::sdk {

class QxCouponsCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> nameL, couponsL, moneyL, timeL, showL;
    std::weak_ptr<platform::UIButton> btn;
    std::weak_ptr<platform::UIView> bgView;
    std::function<void(const QxCouponsModel&)> couponsBlock;

    const QxCouponsModel& model() const { return coupon; }
    void awakeFromNib();
    void setModel(QxCouponsModel value);
    void btnClick();

    static void registerLayoutClass();

private:
    QxCouponsModel coupon;
};

class QxCouponsVC : public platform::UIViewController,
                    public platform::UITableViewDataSource,
                    public platform::UITableViewDelegate {
public:
    std::string money;
    std::function<void(const QxCouponsModel&)> couponsBlock;
    std::weak_ptr<platform::UIView> couponsView;
    std::shared_ptr<platform::UITableView> tableView;
    float left = 10;

    const std::vector<QxCouponsModel>& dataSource() const { return coupons; }

    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    void loadData();
    void doCancel();
    void goToGameBox();

    int numberOfRowsInSection(platform::UITableView& table, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;

    static void registerLayoutClass();

private:
    std::vector<QxCouponsModel> coupons;
};

}  // namespace velmo::sdk
