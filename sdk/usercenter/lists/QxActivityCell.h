#pragma once
// An activity: its tag in the row's own colour (a "flag_color" that is no colour leaves the tag
// clear), title, publication time and picture, on a shadowed card. Main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxActivityCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIView> bgView;
    std::weak_ptr<platform::UILabel> nameL, tagL, timeL;
    std::weak_ptr<platform::UIImageView> picView;
    ListRow dic;

    void setDic(const ListRow& value);
    void layoutSubviews() override;

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
