/*
 * Draws one booking-list game: icon with a placeholder, name, summary, up to kShownTags welfare
 * tags and the discount badge. Each part is reset on every call, so a reused cell shows nothing
 * left over from its previous game.
 */
#include "sdk/usercenter/lists/QxSuOrderCell.h"

#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxSuOrderCell::setModel(const QxSuOrderModel& value) {
    model = value;
    if (auto icon = iconView.lock())
        setGameIconWithUrlStr(icon, model.pic1.value_or(""), BookingTexts::kPlaceholder);
    showText(nameL, model.gamename.value_or(""));
    showText(showL, fillFormat(BookingTexts::kSummaryFormat, {shownText(model.welfare), shownText(model.gamesize),
                                                             ReplyValue::description(model.downloadnum)}));
    // Labels are found by tag, kFirstTagTag + i. With two fuli entries, the first two labels show
    // and the rest are emptied and hidden. A missing label is skipped.
    for (int i = 0; i < BookingTexts::kShownTags; ++i) {
        UILabel* tag = labelWithTag(*this, BookingTexts::kFirstTagTag + i);
        if (!tag)
            continue;
        bool shown = model.fuli.size() > size_t(i);
        tag->setText(shown ? fillFormat(BookingTexts::kTagFormat, {model.fuli[size_t(i)]}) : std::string());
        tag->setHidden(!shown);
    }
    auto badge = tagL.lock();
    if (!badge)
        return;
    std::string discount = model.box_discount.value_or("");
    // An absent or empty discount hides and empties the badge.
    if (discount.empty()) {
        badge->setHidden(true);
        badge->setText("");
        return;
    }
    badge->setHidden(false);
    badge->setText(fillFormat(BookingTexts::kDiscountFormat, {discount}));
    // sizeToFit runs before the corner radius is set, so the rounded corners fit the new text
    // width.
    badge->sizeToFit();
    setCornerRadius(*badge, BookingTexts::kDiscountRadius, BookingTexts::kDiscountCorners);
}

void QxSuOrderCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuOrderCell>("QxSuOrderCell", "UITableViewCell")
        .outlet("iconView", &QxSuOrderCell::iconView)
        .outlet("nameL", &QxSuOrderCell::nameL)
        .outlet("showL", &QxSuOrderCell::showL)
        .outlet("tagL", &QxSuOrderCell::tagL);
}

}  // namespace velmo::sdk
