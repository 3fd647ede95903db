#pragma once
// A server opening: name, day and hour, and whether it is open. Main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxServerCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> statusL, timeL, serverL;
    std::weak_ptr<platform::UIImageView> pointIcon;
    ListRow dic;

    void awakeFromNib();
    void setDic(const ListRow& value);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
