#pragma once
// A row of the sub-account choice, and the expandable sub-account cell of the user centre with
// its record. Both mark the sub-account used last by the same rule (isUsedLast). Main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class QxSubViewCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> nameL;
    std::weak_ptr<platform::UILabel> lastL;
    static void registerLayoutClass();
};

// A sub-account as the user centre lists it, with its role; `username` is its identifier.
struct QxSuSubNameModel {
    OptionalText nickname, rolename, rolelevel, zonename;
    ReplyField lasttime;
    bool isShow = false;
    OptionalText username;
};

class QxSuSuNameCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIView> titlesView;
    std::weak_ptr<platform::UILabel> nameL;
    std::weak_ptr<platform::UILabel> lastL;
    std::weak_ptr<platform::UIView> bgView;
    std::weak_ptr<platform::UIButton> btn;
    std::weak_ptr<platform::UILabel> roleL;
    std::weak_ptr<platform::UILabel> levelL;
    std::weak_ptr<platform::UILabel> serverL;
    float btnBottom = 0;
    std::shared_ptr<QxSuSubNameModel> model;
    platform::NSIndexPath indexPath;
    std::function<void(platform::NSIndexPath)> doRefreshBlock;

    void awakeFromNib();
    void setModel(std::shared_ptr<QxSuSubNameModel> value);
    void doBtnClick(platform::UIControl& button);
    void setBtnIsShow(bool shown);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
