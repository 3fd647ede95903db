#pragma once
// Bills of one currency: income or spending, and for some sides a source filter in a drop-down
// menu (BillTable.h). Every switch and choice starts a new request generation, so a late reply
// to an earlier side or filter is dropped; rows keep the sign of the side they were listed under.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDropdownMenu.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/lists/BillTable.h"

namespace velmo::sdk {

class QxSuBillVC : public QxRefreshViewController,
                   public platform::UIDropdownMenuDataSource,
                   public platform::UIDropdownMenuDelegate {
public:
    std::weak_ptr<platform::UIView> bgView;
    std::weak_ptr<platform::UIButton> oneBtn;
    std::weak_ptr<platform::UIView> indicator;
    std::weak_ptr<platform::UILabel> showL;
    platform::UIButton* nowBtn = nullptr;
    std::vector<std::string> menuArr;
    std::string url;
    int64_t flag = 0;
    bool isStars = false;
    bool isPtb = false;

    const std::shared_ptr<platform::UIDropdownMenu>& menu();

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void doTypeBtnClick(platform::UIControl& button);

    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;

    int numberOfOptionsInDropdownMenu(platform::UIDropdownMenu& menu) override;
    float heightForOptionAtIndex(platform::UIDropdownMenu& menu, int index) override;
    std::string titleForOptionAtIndex(platform::UIDropdownMenu& menu, int index) override;
    void didSelectOptionAtIndex(platform::UIDropdownMenu& menu, int index, const std::string& title) override;

    static void registerLayoutClass();

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;

    void listDidLoad(bool isHeader) override;

private:
    BillCurrency currency() const { return billCurrencyOf(isPtb, isStars); }
    bool onIncome() const;
    void showSide(bool income);
    ListQuery query() const;

    std::shared_ptr<platform::UIDropdownMenu> dropdown;
    // Whether the rows on show were listed as income (their sign), and the side asked for last.
    bool listedIncome = true;
    bool askedIncome = true;
};

}  // namespace velmo::sdk
