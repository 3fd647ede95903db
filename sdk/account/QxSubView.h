#pragma once
// The sub-account choice inside the login panel: the account's sub-accounts (cells only for the
// rows in sight), adding one, and on a tap the login log; only a log the server accepts hands the
// sub-account to the login window. A refused log sends the player back to the forms. Main
// thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/account/QxSubViewModel.h"

namespace velmo::sdk {

class QxSubView : public platform::UIView, public platform::UITableViewDataSource, public platform::UITableViewDelegate {
public:
    std::weak_ptr<platform::UITableView> tableView;
    std::weak_ptr<platform::UILabel> nameL;
    std::weak_ptr<platform::UIImageView> iconView;
    // Presents the view's alerts.
    std::weak_ptr<platform::UIViewController> myVC;
    std::function<void(const QxSubViewModel&)> loginBlock;

    const std::vector<QxSubViewModel>& dataSource() const { return rows; }

    void awakeFromNib();
    void loadData();
    void addSub();
    void addSubNameWithName(const std::string& name);
    void checkLoginDataWithModel(const QxSubViewModel& model);
    void showAlterWithTitle(const OptionalText& text);
    void doLogout();

    int numberOfRowsInSection(platform::UITableView& table, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

    static void registerLayoutClass();

private:
    // The keys the list and the add requests share.
    static platform::Value::Dictionary listParameters();
    void showRows(const ReplyField& data);

    std::vector<QxSubViewModel> rows;
};

}  // namespace velmo::sdk
