/*
 * Fills one server-opening row. awakeFromNib recolours the dot icon once after loading. setDic
 * stores the row, then writes its name, its "day" and "hour" joined by a space, and an open or
 * not-open badge. Each weak outlet that is gone is skipped, and the others are still filled.
 */
#include "sdk/usercenter/lists/QxServerCell.h"

#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxServerCell::awakeFromNib() {
    auto dot = pointIcon.lock();
    if (!dot)
        return;
    // The dot is redrawn as a template so the brand tint set below colours it; with no image, only
    // the tint is set.
    if (std::shared_ptr<UIImage> image = dot->image())
        dot->setImage(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    dot->setTintColor(colorWithHexString(ServerTexts::kBrand));
}

void QxServerCell::setDic(const ListRow& value) {
    dic = value;
    showText(serverL, rowText(dic, "servername"));
    showText(timeL, fillFormat("%@ %@", {ReplyValue::description(rowField(dic, "day")),
                                        ReplyValue::description(rowField(dic, "hour"))}));
    // Without the badge outlet, the name and time above are still shown; only the status styling
    // is skipped.
    auto badge = statusL.lock();
    if (!badge)
        return;
    bool open = ReplyValue::boolValue(rowField(dic, "status"));
    badge->setText(open ? ServerTexts::kOpen : ServerTexts::kNotOpen);
    badge->layer().setBackgroundColor(open ? UIColor::lightGrayColor() : colorWithHexString(ServerTexts::kBrand));
}

void QxServerCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxServerCell>("QxServerCell", "UITableViewCell")
        .outlet("statusL", &QxServerCell::statusL)
        .outlet("timeL", &QxServerCell::timeL)
        .outlet("serverL", &QxServerCell::serverL)
        .outlet("pointIcon", &QxServerCell::pointIcon)
        .awakeFromNib(&QxServerCell::awakeFromNib);
}

}  // namespace velmo::sdk
