#pragma once
// A row of the welfare page's VIP table: the level (label tag 10) and the top-up it needs (tag
// 11); the first row is the table's header and is styled as one. Main thread only.

#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxWelfareVipCell : public platform::UITableViewCell {
public:
    ListRow dic;
    bool isFirst = false;

    void setDic(const ListRow& value);
    void setIsFirst(bool value);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
