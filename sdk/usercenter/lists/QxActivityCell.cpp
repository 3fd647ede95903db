/*
 * Fills an activity cell from its row and registers the cell's class and outlets for its layout
 * file.
 */
#include "sdk/usercenter/lists/QxActivityCell.h"

#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxActivityCell::setDic(const ListRow& value) {
    dic = value;
    if (auto tag = tagL.lock()) {
        tag->setText(rowText(dic, "flag"));
        // The colour comes from the row, so each activity tints its own tag.
        tag->layer().setBackgroundColor(colorWithHexString(rowText(dic, "flag_color")));
    }
    showText(nameL, rowText(dic, "post_title"));
    // The date fills kDateFormat's single place.
    showText(timeL, fillFormat(ActivityTexts::kDateFormat, {ReplyValue::description(rowField(dic, "post_date"))}));
    if (auto picture = picView.lock())
        setGameIconWithUrlStr(picture, rowText(dic, "pic1"), "");
}

void QxActivityCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Redone on every layout pass, after the base class has placed the subviews.
    if (auto card = bgView.lock())
        setShadowWithRadius(*card, 10);
}

void QxActivityCell::registerLayoutClass() {
    // The outlet names must match the layout file's; an outlet left unmatched stays empty, and
    // setDic then skips it, because its lock fails.
    UILayoutRegistry::shared()
        .registerView<QxActivityCell>("QxActivityCell", "UITableViewCell")
        .outlet("bgView", &QxActivityCell::bgView)
        .outlet("nameL", &QxActivityCell::nameL)
        .outlet("tagL", &QxActivityCell::tagL)
        .outlet("timeL", &QxActivityCell::timeL)
        .outlet("picView", &QxActivityCell::picView);
}

}  // namespace velmo::sdk
