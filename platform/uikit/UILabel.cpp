/*
 * Keeps the plain text and an attributed text side by side, the latter with runs only when set as
 * attributed, and picks plain or attributed measuring and drawing by whether runs exist.
 * sizeThatFits, lineHeight and drawRect all measure through measureLines with the label's
 * attributes, so the size it asks for matches what it draws.
 */
#include "platform/uikit/UILabel.h"

#include <cmath>

namespace velmo::platform {

UILabel::UILabel(CGRect frame) : UITextStyled<UIView>(frame) {
    setUserInteractionEnabled(false);
    attributes.numberOfLines = 1;
    attributes.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
}

void UILabel::setText(std::string value) {
    // Skips only when the string is equal and there are no runs; the same string over an
    // attributed text still resets it to plain, dropping the runs.
    if (value == shown && attributed.runs().empty())
        return;
    shown = std::move(value);
    attributed = NSAttributedString(shown);
    setNeedsDisplay();
}

void UILabel::setAttributedText(NSAttributedString value) {
    if (value == attributed)
        return;
    attributed = std::move(value);
    shown = attributed.string();
    setNeedsDisplay();
}

CGSize UILabel::measure(float width) const { return measureLines(width, attributes.numberOfLines); }

CGSize UILabel::measureLines(float width, int lines) const {
    UITextAttributes limited = attributes;
    limited.numberOfLines = lines;
    return attributed.runs().empty() ? boundingSizeOfText(shown, width, limited)
                                     : boundingSizeOfAttributedText(attributed, width, limited);
}

// Measures with the line count forced to 1 at the current width, so a multi-line label still
// reports one line's height.
float UILabel::lineHeight() const { return shown.empty() ? 0 : measureLines(bounds().size.width, 1).height; }

void UILabel::setNumberOfLines(int value) {
    // A negative count is kept as 0, meaning as many lines as the text needs.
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
    // Width 0 measures without a width limit: with numberOfLines 0 and size.width 120 the text
    // wraps at 120, while with numberOfLines 1 the 120 is ignored and the text is measured on one
    // line.
    float width = attributes.numberOfLines != 1 && size.width > 0 ? size.width : 0;
    CGSize needed = measure(width);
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
    float height = std::min(b.size.height, measure(b.size.width).height);
    // The height is capped at the bounds, so the offset is never negative: bounds 40 high and text
    // 18 high put the box 11 points down.
    CGRect box{{b.origin.x, b.origin.y + (b.size.height - height) / 2}, {b.size.width, height}};
    if (attributed.runs().empty())
        context.drawText(shown, box, attributes);
    else
        context.drawAttributedText(attributed, box, attributes);
}

}  // namespace velmo::platform
