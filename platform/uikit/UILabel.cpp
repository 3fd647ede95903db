#include "platform/uikit/UILabel.h"

#include <cmath>

namespace velmo::platform {

UILabel::UILabel(CGRect frame) : UITextStyled<UIView>(frame) {
    setUserInteractionEnabled(false);
    attributes.numberOfLines = 1;
    attributes.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
}

void UILabel::setText(std::string value) {
    if (value == shown)
        return;
    shown = std::move(value);
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int value) {
    attributes.numberOfLines = value < 0 ? 0 : value;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode value) {
    attributes.lineBreakMode = value;
    setNeedsDisplay();
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (shown.empty())
        return CGSize{0, 0};
    float width = attributes.numberOfLines != 1 && size.width > 0 ? size.width : 0;
    CGSize needed = boundingSizeOfText(shown, width, attributes);
    return CGSize{std::ceil(needed.width), std::ceil(needed.height)};
}

void UILabel::sizeToFit() {
    CGRect f = frame();
    f.size = sizeThatFits(bounds().size);
    setFrame(f);
}

void UILabel::drawRect(UIGraphicsContext& context, CGRect rect) {
    CGRect b = bounds();
    // UIKit centres the lines the label shows vertically in its bounds.
    float height = std::min(b.size.height, boundingSizeOfText(shown, b.size.width, attributes).height);
    CGRect box{{b.origin.x, b.origin.y + (b.size.height - height) / 2}, {b.size.width, height}};
    context.drawText(shown, box, attributes);
}

}  // namespace velmo::platform
