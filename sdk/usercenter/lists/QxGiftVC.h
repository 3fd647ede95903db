#pragma once
// The welfare container's gift packs of one type (our type buttons, GiftTexts::kTypes), for the
// account and its chosen sub-account. One request returns the whole list as a bare array; a
// reply of another shape keeps the rows and says so. The list is as tall as its rows, capped at
// the room in its card, and makes cells only for the rows in sight. Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/usercenter/ListTable.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxGiftVC : public platform::UIViewController, public ListTable<ListRow>, public platform::UITableViewDelegate {
public:
    std::weak_ptr<platform::UIView> giftView;
    std::weak_ptr<platform::UIView> btnsView;
    std::weak_ptr<platform::UIButton> oneBtn;
    std::weak_ptr<platform::UITableView> tableView;
    platform::UIButton* nowBtn = nullptr;
    // The list's height: rows × 120.
    float tableViewH = 0;

    void viewDidLoad() override;
    // Frames from the view's bounds; tables follow the view's size afterwards.
    void layOut();
    void doBtnClick(platform::UIControl& button);
    void loadData();

    static void registerLayoutClass();

protected:
    void configureCell(platform::UITableViewCell& cell, const ListRow& row, size_t index) override;

private:
    // Replies to an earlier type are dropped.
    uint64_t generation = 0;
};

}  // namespace velmo::sdk
