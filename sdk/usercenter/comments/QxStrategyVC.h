#pragma once
// The strategy page of the strategy tab ("攻略"): the game's strategy articles as a paged list
// (the first page when the tab first shows, later pages by pulling up; no pull-down header), each
// row a card with its picture, title and publication time; a tap opens the article's "openurl"
// in the user centre's web page, web addresses only. An empty list shows a placeholder (and no
// "all loaded" line under it).
// Main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/QxRefreshViewController.h"

namespace velmo::sdk {

class QxStrategyCell : public platform::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "QxStrategyCell";
    static constexpr float kRowHeight = 243;
    std::weak_ptr<platform::UIView> bgView;
    std::weak_ptr<platform::UILabel> nameL, timeL;
    std::weak_ptr<platform::UIImageView> picView;
    platform::Value dic;

    void setDic(platform::Value value);
    void layoutSubviews() override;
    static void registerLayoutClass();
};

class QxStrategyVC : public QxRefreshViewController {
public:
    static constexpr const char* kListPath = "Sdkdetail/gonglue";
    static constexpr const char* kEmptyText = "此游戏暂无攻略，敬请期待哦~";

    // The empty list's placeholder, made on first access.
    const std::shared_ptr<platform::UIView>& tempView();

    void viewDidLoad() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    void didSelectRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;

protected:
    void configureCell(platform::UITableViewCell& cell, const platform::Value& row, size_t index) override;
    void listDidLoad(bool isHeader) override;

private:
    ListQuery query() const;
    // The table fills the page and follows its size; the placeholder stands at the table's centre.
    void layoutPage();
};

}  // namespace velmo::sdk
