#pragma once
// The user centre's sub-account page: the account's sub-accounts with their roles (rows that
// unfold to the role's details), adding a sub-account and renaming one (names of 1 to 8
// characters), each change followed by the whole list from the server again; and the logout.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/account/QxSubViewCell.h"

namespace velmo::sdk {

class QxSuSubNameVC : public platform::UIViewController,
                      public platform::UITableViewDataSource,
                      public platform::UITableViewDelegate {
public:
    static constexpr const char* kListPath = "Sdkhome/myxiaohao";
    static constexpr const char* kRenamePath = "Sdkhome/editxiaohao";
    static constexpr float kRowHeight = 66;
    static constexpr float kOpenRowHeight = 96;

    std::weak_ptr<platform::UIImageView> iconView;
    std::weak_ptr<platform::UILabel> nameL;
    std::weak_ptr<platform::UITableView> tableView;
    std::string iconUrl;
    std::vector<std::shared_ptr<QxSuSubNameModel>> dataSource;
    std::function<void()> logoutBlock;

    // A record from a reply object (keys as the properties' names).
    static std::shared_ptr<QxSuSubNameModel> modelWithDictionary(const platform::Value::Dictionary& row);

    void viewDidLoad() override;
    void loadData();
    void addSubName();
    void addSubNameWithName(const std::string& name);
    void showEditSubnameAlterWithModel(const std::shared_ptr<QxSuSubNameModel>& model);
    void doEditSubNameWithModel(const std::shared_ptr<QxSuSubNameModel>& model, const std::string& nickname);
    void doLogout();

    int numberOfRowsInSection(platform::UITableView&, int) override { return int(dataSource.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;
    float heightForRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

    static void registerLayoutClass();

private:
    void toast(const std::string& text);
};

}  // namespace velmo::sdk
