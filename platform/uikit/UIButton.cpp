/*
 * Implements a button that keeps a table per state for titles, attributed titles, colours, images
 * and backgrounds. Every setter stores its value and calls showState, which pushes the current
 * state's values into the title label and image view and marks the button for layout and display.
 * layoutSubviews centres the image and title side by side inside the content insets. drawRect
 * paints only the background image; the label and image view draw themselves.
 */
#include "platform/uikit/UIButton.h"

#include <cmath>

#include "platform/uikit/UIControl.h"

namespace velmo::platform {

UIButton::UIButton(CGRect frame, UIButtonType type)
    : UIControl(frame), type(type), title(std::make_shared<UILabel>()), icon(std::make_shared<UIImageView>()) {
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextAlignment(NSTextAlignment::Center);
    addSubview(icon);
    addSubview(title);
    showState();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    return std::make_shared<UIButton>(CGRect{}, type);
}

template <typename T>
T UIButton::forState(const std::map<uint32_t, T>& table, uint32_t state, T fallback) const {
    // An exact entry wins first, then single bits in the order disabled, highlighted, selected.
    // For example, highlighted|selected with entries only for selected and normal yields the
    // selected value.
    if (auto it = table.find(state); it != table.end())
        return it->second;
    // A combined state the table lacks falls back to its single states, then to normal.
    for (uint32_t bit : {UIControlStateDisabled, UIControlStateHighlighted, UIControlStateSelected}) {
        if (state & bit) {
            if (auto it = table.find(bit); it != table.end())
                return it->second;
        }
    }
    if (auto it = table.find(UIControlStateNormal); it != table.end())
        return it->second;
    return fallback;
}

std::string UIButton::titleForState(uint32_t state) const { return forState(titles, state, std::string()); }

UIColor UIButton::titleColorForState(uint32_t state) const {
    UIColor fallback = type == UIButtonType::System ? UIColor::systemBlueColor() : UIColor::whiteColor();
    // The grey is used only when the table holds neither the exact state, nor any of its bits, nor
    // normal; otherwise forState returns that stored colour instead.
    if (type == UIButtonType::System && (state & UIControlStateDisabled) && !titleColors.count(state))
        fallback = UIColor::colorWithWhite(0.5f, 0.5f);
    return forState(titleColors, state, fallback);
}

std::shared_ptr<UIImage> UIButton::imageForState(uint32_t state) const {
    return forState(images, state, std::shared_ptr<UIImage>());
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(uint32_t state) const {
    return forState(backgrounds, state, std::shared_ptr<UIImage>());
}

void UIButton::setTitle(const std::string& text, uint32_t state) {
    titles[state] = text;
    showState();
}

const NSAttributedString* UIButton::attributedTitleForState(uint32_t state) const {
    auto found = attributedTitles.find(state);
    if (found == attributedTitles.end())
        found = attributedTitles.find(UIControlStateNormal);
    return found == attributedTitles.end() ? nullptr : &found->second;
}

void UIButton::setAttributedTitle(NSAttributedString text, uint32_t state) {
    attributedTitles[state] = std::move(text);
    showState();
}

void UIButton::setTitleColor(UIColor color, uint32_t state) {
    titleColors[state] = color;
    showState();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, uint32_t state) {
    images[state] = std::move(image);
    showState();
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, uint32_t state) {
    backgrounds[state] = std::move(image);
    showState();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets value) {
    contentInsets = value;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets value) {
    titleInsets = value;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets value) {
    imageInsets = value;
    setNeedsLayout();
}

void UIButton::stateDidChange() { showState(); }

void UIButton::showState() {
    uint32_t now = state();
    // An attributed title for the state wins over the plain text.
    if (const NSAttributedString* attributed = attributedTitleForState(now))
        title->setAttributedText(*attributed);
    else
        title->setText(titleForState(now));
    title->setTextColor(titleColorForState(now));
    icon->setImage(imageForState(now));
    setNeedsLayout();
    setNeedsDisplay();
}

CGSize UIButton::sizeThatFits(CGSize size) const {
    CGSize text = title->intrinsicContentSize();
    std::shared_ptr<UIImage> image = imageForState(state());
    CGSize picture = image ? image->size() : CGSize{};
    // The size argument is ignored. For example, text 40 × 18, an image 20 × 20 and insets of 5 on
    // each side give 70 × 30.
    return CGSize{text.width + picture.width + contentInsets.left + contentInsets.right,
                  std::max(text.height, picture.height) + contentInsets.top + contentInsets.bottom};
}

void UIButton::sizeToFit() {
    CGRect f = frame();
    f.size = sizeThatFits(bounds().size);
    setFrame(f);
}

void UIButton::layoutSubviews() {
    CGRect content = UIEdgeInsetsInsetRect(bounds(), contentInsets);
    std::shared_ptr<UIImage> image = icon->image();
    CGSize picture = image ? image->size() : CGSize{};
    if (image && imageMode != UIViewContentMode::ScaleToFill) {
        // Fitted into the content box, as an image-only button shows it.
        float scale = std::min(content.size.width / picture.width, content.size.height / picture.height);
        if (scale < 1 || imageMode == UIViewContentMode::ScaleAspectFill)
            picture = CGSize{picture.width * scale, picture.height * scale};
    }
    CGSize text = title->text().empty() ? CGSize{} : title->intrinsicContentSize();
    // The title is narrowed to the space the image leaves, never below zero.
    text.width = std::min(text.width, std::max(0.0f, content.size.width - picture.width));
    // The pair is centred as one block. For example, midX 50, image 20 and text 40 give left 20,
    // so the title starts at 40.
    float left = content.midX() - (picture.width + text.width) / 2;
    // Each part is centred in its box and moves by half of what its insets take from each side.
    auto placed = [&](float x, CGSize size, UIEdgeInsets insets) {
        // Left 10 and right 0 insets move the part 5 points right; top and bottom insets work the
        // same way vertically.
        return CGRect{{x + (insets.left - insets.right) / 2,
                       content.midY() - size.height / 2 + (insets.top - insets.bottom) / 2},
                      size};
    };
    icon->setHidden(!image);
    icon->setContentMode(imageMode);
    icon->setFrame(placed(left, picture, imageInsets));
    title->setHidden(title->text().empty());
    title->setFrame(placed(left + picture.width, text, titleInsets));
}

void UIButton::drawRect(UIGraphicsContext& context, CGRect rect) {
    if (std::shared_ptr<UIImage> background = backgroundImageForState(state()))
        context.drawImage(*background, bounds(), UIViewContentMode::ScaleToFill);
}

bool UIButton::pointInside(CGPoint point) const {
    // Negative touch insets grow the hit area past the bounds; for example, -10 on each side adds
    // 10 points all around.
    return UIEdgeInsetsInsetRect(bounds(), hitInsets).contains(point);
}

}  // namespace velmo::platform
