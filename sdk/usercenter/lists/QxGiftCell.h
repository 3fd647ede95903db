#pragma once
// A gift pack: a received one shows its code and copies it; one not yet received is received
// over the encoded transport, and the page reloads when the server did not answer 0. Main
// thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxGiftCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UILabel> nameL, showL, timeL;
    std::weak_ptr<platform::UIButton> btn;
    ListRow dic;
    std::function<void()> doRefrsh;

    bool isReceived() const { return ReplyValue::boolValue(rowField(dic, "status")); }
    void setDic(const ListRow& value);
    void doBtnClick(platform::UIControl& button);

    static void registerLayoutClass();

private:
    void receive();
};

}  // namespace velmo::sdk
