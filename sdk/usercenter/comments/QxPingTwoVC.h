#pragma once
// The replies to one review: the review on top (QxPingTwoHead, the list's own review object, so a
// like here shows in the list), its replies as a paged list below, and the comment bar for
// posting a reply ("pid" the review's id). The table starts at the view's top, right under the
// navigation bar (64 or 88 points from the screen's top); on a device with a home indicator the
// bar stands 34 above the bottom, elsewhere on it. No pull-down header: the replies reload when
// the page is opened again. Main thread only.

#include <memory>
#include <vector>

#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/comments/QxInputView.h"
#include "sdk/usercenter/comments/QxPingModel.h"
#include "sdk/usercenter/comments/QxPingViews.h"

namespace velmo::sdk {

class QxPingTwoVC : public QxRefreshViewController, public QxInputViewDelegate {
public:
    static constexpr const char* kListPath = "Sdkcomments/listscomments";

    std::shared_ptr<QxPingModel> headModel;
    // Made on first access.
    const std::shared_ptr<QxPingTwoHead>& headView();
    const std::shared_ptr<QxInputView>& inputView();
    const std::vector<std::shared_ptr<QxPingModel>>& models() const { return replies; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void doCommitWithText(const std::string& text);

    void inputViewDidClickSendButton(QxInputView& view) override;
    int numberOfRowsInSection(platform::UITableView&, int) override { return int(replies.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;

protected:
    void listDidLoad(bool isHeader) override;

private:
    ListQuery query() const;
    // Bar, table and header from the view's bounds, on each appearance and each change of size.
    void layoutPage();

    std::shared_ptr<QxPingTwoHead> head;
    std::shared_ptr<QxInputView> bar;
    std::vector<std::shared_ptr<QxPingModel>> replies;
};

}  // namespace velmo::sdk
