#pragma once
// The comments page of the strategy tab ("评论"): the game's reviews as a paged list, sorted by
// time ("px" 0) or by heat ("px" 1, the first load) through a drop-down menu, a banner that opens
// the comment rules, and the comment bar at the bottom for posting a review. A tap on a review
// opens its replies (QxPingTwoVC) with the list's own review object. A posted review is sent
// exactly as typed and shows only after the next reload. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIDropdownMenu.h"
#include "platform/uikit/UIImageView.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/comments/CommentRequests.h"
#include "sdk/usercenter/comments/QxInputView.h"
#include "sdk/usercenter/comments/QxPingModel.h"

namespace velmo::sdk {

class QxPingVC : public QxRefreshViewController,
                 public QxInputViewDelegate,
                 public platform::UIDropdownMenuDataSource,
                 public platform::UIDropdownMenuDelegate {
public:
    static constexpr const char* kListPath = "Sdkcomments/get";
    static constexpr const char* kCommitPath = kCommentCommitPath;

    // Made on first access.
    const std::shared_ptr<QxInputView>& inputView();
    const std::shared_ptr<platform::UIView>& topView();
    const std::shared_ptr<platform::UIDropdownMenu>& menu();
    const std::shared_ptr<platform::UIImageView>& picView();
    const std::vector<std::string> menuArr{"按时间", "按热度"};
    // The sort sent as "px": the chosen option's index.
    int flag = 1;
    // The rows as reviews, in the list's order (the objects a like and the replies page share).
    const std::vector<std::shared_ptr<QxPingModel>>& models() const { return reviews; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void goToRoleVC();
    void doCommitWithText(const std::string& text);

    void inputViewDidClickSendButton(QxInputView& view) override;
    int numberOfRowsInSection(platform::UITableView&, int) override { return int(reviews.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;
    int numberOfOptionsInDropdownMenu(platform::UIDropdownMenu&) override { return int(menuArr.size()); }
    float heightForOptionAtIndex(platform::UIDropdownMenu&, int) override { return 30; }
    std::string titleForOptionAtIndex(platform::UIDropdownMenu&, int index) override;
    void didSelectOptionAtIndex(platform::UIDropdownMenu& menu, int index, const std::string& title) override;

protected:
    void listDidLoad(bool isHeader) override;

private:
    void initUI();
    // Bar, banner, top bar and table from the view's bounds, on each appearance and each change
    // of size.
    void layoutPage();
    ListQuery query() const;

    std::shared_ptr<QxInputView> bar;
    std::shared_ptr<platform::UIView> top;
    std::shared_ptr<platform::UIDropdownMenu> sortMenu;
    std::shared_ptr<platform::UIImageView> banner;
    std::vector<std::shared_ptr<QxPingModel>> reviews;
};

}  // namespace velmo::sdk
