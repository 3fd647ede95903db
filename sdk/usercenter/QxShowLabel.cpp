/*
 * Keeps the label's last frame origin and width. On each text change it resets the label to one
 * line high, then measures the text wrapped at w to publish its full height rounded up and its
 * count of whole lines.
 */
#include "sdk/usercenter/QxShowLabel.h"

#include <cmath>
#include <limits>

#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UILayoutRegistry.h"

namespace velmo::sdk {

using namespace platform;

void QxShowLabel::setFrame(CGRect frame) {
    UILabel::setFrame(frame);
    x = frame.origin.x;
    y = frame.origin.y;
    width = frame.size.width;
    setNumberOfLines(0);
}

float QxShowLabel::lineHeight() const {
    UITextAttributes attributes;
    attributes.font = font();
    // One line's height is taken as the measured height of an empty string in the label's font.
    return boundingSizeOfText("", 0, attributes).height;
}

float QxShowLabel::fittingHeight(float wrapWidth) const {
    return sizeThatFits(CGSize{wrapWidth, std::numeric_limits<float>::max()}).height;
}

void QxShowLabel::setText(std::string text) {
    UILabel::setText(std::move(text));
    float line = lineHeight();
    setFrame(CGRectMake(x, y, width, line));
    float fits = fittingHeight(w);
    maxHeight = int(std::ceil(fits));
    // Whole lines by truncation: text 50 points high with 17-point lines gives 2 rows and a
    // maxHeight of 50; a zero line height gives 0 rows.
    rows = line > 0 ? int(fits / line) : 0;
}

void QxShowLabel::registerLayoutClass() { UILayoutRegistry::shared().registerView<QxShowLabel>("QxShowLabel", "UILabel"); }

}  // namespace velmo::sdk
