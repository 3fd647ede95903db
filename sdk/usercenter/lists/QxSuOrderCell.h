#pragma once
// A game of the booking lists: icon (a placeholder until its picture arrives), name, summary, the
// first three welfare tags (labels tagged 10 to 12) and the discount badge. Main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/QxSuOrderModel.h"

namespace velmo::sdk {

class QxSuOrderCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIImageView> iconView;
    std::weak_ptr<platform::UILabel> nameL, showL, tagL;
    QxSuOrderModel model;

    void setModel(const QxSuOrderModel& value);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
