/*
 * Fills two kinds of coupon cells. QxSuCouponCell shows a coupon-centre model's amount, minimum
 * payment, game and time. Its doPick action hands the model to pickBlock, and its pick button,
 * found by tag, shows only when the model has an id of its own. QxSuCouponSubViewCol shows one
 * sub-account for the picker. setSelected turns its nickname border to the chosen colour, and
 * setDic styles its status label by whether the text equals the not-received text.
 */
#include "sdk/usercenter/lists/QxSuCouponCell.h"

#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"

namespace velmo::sdk {

using namespace platform;

void QxSuCouponCell::awakeFromNib() {
    // The background image is stretched by its caps so that it can fill the cell at any width.
    if (auto picture = bgPic.lock())
        picture->setImage(stretchedSdkImage(CouponTexts::kCentreBackground, CouponTexts::kCentreBackgroundCaps));
    // Captions are set by tag; the view under kPickTag is the pick button that setModel later
    // hides or shows.
    setCaptions(*this, {{CouponTexts::kPickTag, CouponTexts::kPickOneCaption}});
}

void QxSuCouponCell::setModel(const QxSuCouponModel& value) {
    model = value;
    showText(moneyL, std::string(shownText(model.coupon_money)));
    showText(manL, fillFormat(CouponTexts::kCentreAtLeastFormat, {shownText(model.pay_money)}));
    showText(showL, fillFormat(CouponTexts::kCentreGameFormat, {shownText(model.gamename)}));
    // A missing time shows as empty text, so a reused cell drops the previous coupon's time.
    showText(timeL, model.time.value_or(""));
    // A coupon without its own id offers no picker of its own (the picker's id 0 is every coupon).
    if (UIView* pick = viewWithTag(CouponTexts::kPickTag))
        pick->setHidden(!model.couponId());
}

// Passes the model stored by the last setModel, so the owner receives the coupon this cell
// currently shows.
void QxSuCouponCell::doPick() { callBlock(pickBlock, model); }

void QxSuCouponCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuCouponCell>("QxSuCouponCell", "UITableViewCell")
        .outlet("moneyL", &QxSuCouponCell::moneyL)
        .outlet("manL", &QxSuCouponCell::manL)
        .outlet("showL", &QxSuCouponCell::showL)
        .outlet("timeL", &QxSuCouponCell::timeL)
        .outlet("bgPic", &QxSuCouponCell::bgPic)
        .action("doPick", &QxSuCouponCell::doPick)
        .awakeFromNib(&QxSuCouponCell::awakeFromNib);
}

void QxSuCouponSubViewCol::awakeFromNib() {
    if (auto label = subL.lock())
        label->layer().setBorderColor(UIColor::lightGrayColor());
    // The status border starts in the grey used for a not-taken status.
    if (auto label = statusL.lock()) {
        float grey = CouponTexts::kNotTakenBorderGrey;
        label->layer().setBorderColor(UIColor{grey, grey, grey, 1});
    }
}

void QxSuCouponSubViewCol::setDic(const ListRow& value) {
    dic = value;
    showText(subL, rowText(dic, "nickname"));
    auto label = statusL.lock();
    if (!label)
        return;
    std::string status = rowText(dic, "status");
    label->setText(status);
    // Only an exact match with the not-received text is shown plain; any other text, empty
    // included, gets the taken colours.
    if (status == CouponTexts::kNotReceived) {
        label->layer().setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::lightGrayColor());
    } else {
        label->layer().setBackgroundColor(colorWithHexString(CouponTexts::kTakenBackground));
        label->setTextColor(colorWithHexString(CouponTexts::kTakenText));
    }
}

void QxSuCouponSubViewCol::setSelected(bool value) {
    // Selection restyles only the nickname; the status label keeps the colours setDic gave it.
    UICollectionViewCell::setSelected(value);
    auto label = subL.lock();
    if (!label)
        return;
    label->layer().setBorderColor(value ? colorWithHexString(CouponTexts::kChosen) : UIColor::lightGrayColor());
    label->setTextColor(value ? colorWithHexString(CouponTexts::kChosen) : UIColor::darkGrayColor());
}

void QxSuCouponSubViewCol::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuCouponSubViewCol>("QxSuCouponSubViewCol", "UICollectionViewCell")
        .outlet("subL", &QxSuCouponSubViewCol::subL)
        .outlet("statusL", &QxSuCouponSubViewCol::statusL)
        .awakeFromNib(&QxSuCouponSubViewCol::awakeFromNib);
}

}  // namespace velmo::sdk
