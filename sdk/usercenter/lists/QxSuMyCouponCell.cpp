/*
 * Fills a my-coupons row from a QxSuCouponModel and picks its background from a status string.
 * awakeFromNib prepares both stretched backgrounds once, so setStatus only swaps images.
 */
#include "sdk/usercenter/lists/QxSuMyCouponCell.h"

#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"

namespace velmo::sdk {

using namespace platform;

void QxSuMyCouponCell::awakeFromNib() {
    // Both images stretch around the same caps, so either background can fill any cell size.
    backgrounds[0] = stretchedSdkImage(CouponTexts::kMyBackground0, CouponTexts::kMyBackgroundCaps);
    backgrounds[1] = stretchedSdkImage(CouponTexts::kMyBackground1, CouponTexts::kMyBackgroundCaps);
}

void QxSuMyCouponCell::setModel(const QxSuCouponModel& value) {
    model = value;
    // The money text is formatted first, then given a smaller font for its sign through
    // getPriceAttribute.
    if (auto label = moneyL.lock()) {
        label->setAttributedText(getPriceAttribute(fillFormat(CouponTexts::kMoneyFormat, {shownText(model.coupon_money)}),
                                                   UIFont::systemFontOfSize(CouponTexts::kMoneySignFont)));
    }
    showText(manL, fillFormat(CouponTexts::kAtLeastFormat, {shownText(model.pay_money)}));
    showText(showL, fillFormat(CouponTexts::kOffFormat, {shownText(model.pay_money), shownText(model.coupon_money)}));
    showText(nameL, fillFormat(CouponTexts::kGameFormat, {shownText(model.gamename)}));
    showText(timeL, fillFormat(CouponTexts::kEndFormat, {shownText(model.end_time)}));
}

// The status is stored even when bgPic is gone. "1" picks backgrounds[1]; "2", "0" or any text
// that is not 1 picks backgrounds[0]. Before awakeFromNib has run, both images are still empty.
void QxSuMyCouponCell::setStatus(const std::string& value) {
    status = value;
    if (auto picture = bgPic.lock())
        picture->setImage(backgrounds[ReplyValue::intValue(platform::Value(status)) == 1 ? 1 : 0]);
}

// Outlet names bind the layout's views to these weak fields, and awakeFromNib is hooked here.
void QxSuMyCouponCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuMyCouponCell>("QxSuMyCouponCell", "UITableViewCell")
        .outlet("bgPic", &QxSuMyCouponCell::bgPic)
        .outlet("moneyL", &QxSuMyCouponCell::moneyL)
        .outlet("manL", &QxSuMyCouponCell::manL)
        .outlet("showL", &QxSuMyCouponCell::showL)
        .outlet("nameL", &QxSuMyCouponCell::nameL)
        .outlet("timeL", &QxSuMyCouponCell::timeL)
        .awakeFromNib(&QxSuMyCouponCell::awakeFromNib);
}

}  // namespace velmo::sdk
