/*
 * Fills a pay-centre row from its way record and keeps the row's selection mark in step with the
 * table's selection. The layout registry binds the outlets named below to the cell's weak fields,
 * and the cell fills only those that are present.
 */
#include "sdk/pay/QxPayCell.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/pay/PayStyle.h"

namespace velmo::sdk {

using namespace platform;

void QxPayCell::setDic(Value::Dictionary value) {
    record = std::move(value);
    // The style comes from the record's integer "z"; each label and view below is optional, so a
    // missing outlet only skips its own part.
    const PayStyle& style = PayStyle::of(ReplyValue::intValue(ReplyValue::field(record, "z")));
    if (auto label = nameL.lock())
        label->setText(ReplyValue::text(ReplyValue::field(record, "b")).value_or(""));
    if (auto label = moneyL.lock())
        label->setHidden(style.balance == PayBalance::None);
    if (auto icon = iconView.lock())
        icon->setImage(*style.icon ? sdkImageNamed(style.icon) : nullptr);
}

void QxPayCell::setSelected(bool value, bool animated) {
    // The base class takes the new state first; the mark then mirrors it, so a reused cell shows
    // its current selection.
    UITableViewCell::setSelected(value, animated);
    if (auto mark = statusBtn.lock())
        mark->setSelected(value);
}

void QxPayCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxPayCell>("QxPayCell", "UITableViewCell")
        .outlet("iconView", &QxPayCell::iconView)
        .outlet("nameL", &QxPayCell::nameL)
        .outlet("moneyL", &QxPayCell::moneyL)
        .outlet("statusBtn", &QxPayCell::statusBtn)
        .outlet("line", &QxPayCell::line);
}

}  // namespace velmo::sdk
