#pragma once
// The welfare container's first page: the game's rebate text, its welfare text (folded to three
// lines when it has four or more) and its VIP table (foldable to four rows when it has four or
// more), from one request. The boxes stack in a scroll view; the table is never taller than the
// page and makes cells only for the rows in sight. Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/usercenter/QxShowLabel.h"
#include "sdk/usercenter/ListTable.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

// The rows (dataSource): the header row, then the levels.
class QxWelfareVC : public platform::UIViewController,
                    public ListTable<ListRow>,
                    public platform::UITableViewDelegate {
public:
    std::weak_ptr<platform::UIScrollView> scrollView;
    std::weak_ptr<platform::UIView> fanliView;
    std::weak_ptr<platform::UILabel> fanliL;
    std::weak_ptr<platform::UIButton> fanliBtn;
    std::weak_ptr<platform::UIView> fuliView;
    std::weak_ptr<QxShowLabel> fuliL;
    std::weak_ptr<platform::UIButton> fuliBtn;
    std::weak_ptr<platform::UIView> vipView;
    std::weak_ptr<platform::UITableView> tableView;
    std::weak_ptr<platform::UIButton> vipBtn;
    // The constraints' constants the layout follows.
    float fuliH = 0;
    float fuliBottom = 0;
    float tableViewH = 0;
    float tableViewBottom = 0;

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void loadData();
    void doFanliBtnClick(platform::UIControl& button);
    void showFuliOrClose(platform::UIControl& button);
    void doVipBtnClick(platform::UIControl& button);

    static void registerLayoutClass();

protected:
    void configureCell(platform::UITableViewCell& cell, const ListRow& row, size_t index) override;

private:
    void showReply(const ReplyField& c);
    float foldedTextHeight() const;
};

}  // namespace velmo::sdk
