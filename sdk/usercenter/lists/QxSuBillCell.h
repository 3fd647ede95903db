#pragma once
// A bill row: time, remark, and the amount signed for the side it was listed under. Main thread
// only.

#include <memory>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxSuBillCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> timeL, numL, extL;
    ListRow dic;
    bool isGet = false;

    void setDic(const ListRow& value);
    // "+" for income, "-" for spending, before the row's "money".
    void setIsGet(bool value);

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
