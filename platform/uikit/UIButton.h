#pragma once
// Stands for UIButton: a control with a title, a title colour, an image and a background image
// for each state (a state without its own takes the normal state's, as in UIKit), shown through
// its title label and image view, laid out side by side (image first) and centred in the bounds
// within the content insets, each moved by its own edge insets. The background image fills the
// bounds; an attributed title replaces the plain one. Custom and system types differ only in their default title colour (white, or the
// system tint). Main thread only.

#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace velmo::platform {

enum class UIButtonType { Custom = 0, System = 1 };

class UIButton : public UIControl {
public:
    explicit UIButton(CGRect frame = {}, UIButtonType type = UIButtonType::Custom);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    void setTitle(const std::string& title, uint32_t state);
    void setTitleColor(UIColor color, uint32_t state);
    // An attributed title shows instead of the plain one for its state (and the states that take
    // the normal state's), as in UIKit.
    void setAttributedTitle(NSAttributedString title, uint32_t state);
    void setImage(std::shared_ptr<UIImage> image, uint32_t state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, uint32_t state);
    // The state's own value, else the normal state's.
    std::string titleForState(uint32_t state) const;
    // Null when the state shows a plain title.
    const NSAttributedString* attributedTitleForState(uint32_t state) const;
    UIColor titleColorForState(uint32_t state) const;
    std::shared_ptr<UIImage> imageForState(uint32_t state) const;
    std::shared_ptr<UIImage> backgroundImageForState(uint32_t state) const;
    std::string currentTitle() const { return titleForState(state()); }
    std::string accessibilityLabel() const override { return currentTitle(); }

    // Created with the button, as UIKit's are on first use.
    UILabel& titleLabel() { return *title; }
    UIImageView& imageView() { return *icon; }

    UIEdgeInsets contentEdgeInsets() const { return contentInsets; }
    void setContentEdgeInsets(UIEdgeInsets value);
    UIEdgeInsets titleEdgeInsets() const { return titleInsets; }
    void setTitleEdgeInsets(UIEdgeInsets value);
    UIEdgeInsets imageEdgeInsets() const { return imageInsets; }
    void setImageEdgeInsets(UIEdgeInsets value);
    // How the image fills its view (aspect fit for image-only buttons, as the SDK asks).
    void setImageContentMode(UIViewContentMode mode) { imageMode = mode; setNeedsLayout(); }

    // Insets of the area that takes touches from the bounds: negative values reach past the
    // bounds (a small icon easier to hit), positive ones shrink it.
    UIEdgeInsets touchInsets() const { return hitInsets; }
    void setTouchInsets(UIEdgeInsets value) { hitInsets = value; }
    bool pointInside(CGPoint point) const override;

    // The content's size plus the content insets.
    CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    void layoutSubviews() override;
    bool hasOverlayContent() const override { return backgroundImageForState(state()) != nullptr; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

protected:
    void stateDidChange() override;

private:
    template <typename T>
    T forState(const std::map<uint32_t, T>& table, uint32_t state, T fallback) const;
    void showState();

    UIButtonType type;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIImageView> icon;
    std::map<uint32_t, std::string> titles;
    std::map<uint32_t, NSAttributedString> attributedTitles;
    std::map<uint32_t, UIColor> titleColors;
    std::map<uint32_t, std::shared_ptr<UIImage>> images;
    std::map<uint32_t, std::shared_ptr<UIImage>> backgrounds;
    UIEdgeInsets contentInsets, titleInsets, imageInsets, hitInsets;
    UIViewContentMode imageMode = UIViewContentMode::ScaleToFill;
};

}  // namespace velmo::platform
