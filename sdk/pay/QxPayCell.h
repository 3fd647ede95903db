#pragma once
// A row of the pay centre's list: the pay way's icon and name, its balance for the wallet ways,
// and the selection mark. Main thread only.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

namespace velmo::sdk {

class QxPayCell : public platform::UITableViewCell {
public:
    std::weak_ptr<platform::UIImageView> iconView;
    std::weak_ptr<platform::UILabel> nameL;
    std::weak_ptr<platform::UILabel> moneyL;
    std::weak_ptr<platform::UIButton> statusBtn;
    std::weak_ptr<platform::UIView> line;

    const platform::Value::Dictionary& dic() const { return record; }
    // The record: its name ("b") shown literally, its style's ("z") icon, the balance label
    // shown for the wallet ways only (the pay centre fills it).
    void setDic(platform::Value::Dictionary value);
    void setSelected(bool value, bool animated = false) override;

    static void registerLayoutClass();

private:
    platform::Value::Dictionary record;
};

}  // namespace velmo::sdk
