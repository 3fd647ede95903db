/*
 * Fills a message row from a QxUserMsgModel, leaving absent texts empty.
 */
#include "sdk/usercenter/lists/QxUserMsgCell.h"

#include "sdk/usercenter/lists/ListCells.h"

namespace velmo::sdk {

using namespace platform;

void QxUserMsgCell::setModel(const QxUserMsgModel& value) {
    model = value;
    showText(nameL, model.title.value_or(""));
    showText(timeL, model.addtime.value_or(""));
    showText(showL, model.content.value_or(""));
    // The dot is hidden for read messages and shown for unread ones; a missing pointView is
    // skipped.
    if (auto dot = pointView.lock())
        dot->setHidden(model.isRead());
}

void QxUserMsgCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxUserMsgCell>("QxUserMsgCell", "UITableViewCell")
        .outlet("iconView", &QxUserMsgCell::iconView)
        .outlet("nameL", &QxUserMsgCell::nameL)
        .outlet("timeL", &QxUserMsgCell::timeL)
        .outlet("showL", &QxUserMsgCell::showL)
        .outlet("pointView", &QxUserMsgCell::pointView);
}

}  // namespace velmo::sdk
