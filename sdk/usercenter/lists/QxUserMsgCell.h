#pragma once
// A message: title, time, summary, and the dot of an unread one. Main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/QxUserMsgModel.h"

namespace velmo::sdk {

class QxUserMsgCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIImageView> iconView;
    std::weak_ptr<platform::UILabel> nameL, timeL, showL;
    std::weak_ptr<platform::UIView> pointView;
    QxUserMsgModel model;

    void setModel(const QxUserMsgModel& value);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
