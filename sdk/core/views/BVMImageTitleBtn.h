#pragma once
// The button categories of the SDK's screens: a colour as a state's background, the image and
// title arranged around each other by edge insets, the button layouts use for an image above its
// title (BVMImageTitleBtn), the bar button factory, and a layer's border colour as a UIColor.
// None keeps state. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"

namespace velmo::sdk {

// UIButton(FillColor) setBackgroundColor:forState: the 1 × 1 point image of the colour as the
// state's background image.
void setBackgroundColor(platform::UIButton& button, platform::UIColor color, uint32_t state);

// UIButton(QxImageTitleSpacing) layoutButtonWithEdgeInsetsStyle:imageTitleSpace: from the image
// view's size and the title's own size now: 0 image above the title, 1 left of it, 2 below it,
// 3 right of it, each `space` apart; any other style sets both insets to zero.
void layoutButtonWithEdgeInsetsStyle(platform::UIButton& button, unsigned style, float space);

// CALayer(QxColor): the border colour as a UIColor.
inline void setBorderUIColor(platform::CALayer& layer, platform::UIColor color) { layer.setBorderColor(color); }
inline platform::UIColor borderUIColor(const platform::CALayer& layer) { return layer.borderColor(); }

// UIBarButtonItem(Extension) itemWithTarget:action:image:highImage:size: the custom button a bar
// item shows: the main bundle's images for the normal and highlighted states as its backgrounds,
// the action on touch-up-inside, and the given size, or the image's when the width is 0.
std::shared_ptr<platform::UIButton> itemWithTarget(std::function<void()> action, const std::string& image,
                                                   const std::string& highImage, platform::CGSize size);

// A button that layouts make to show its image above its title: on waking from its layout the
// title moves below the image and the image above the title, 5 points each way.
class BVMImageTitleBtn : public platform::UIButton {
public:
    using UIButton::UIButton;
    void awakeFromNib();
};

// Registers BVMImageTitleBtn with the layout files' classes (the SDK's start does).
void registerBVMImageTitleBtn();

}  // namespace velmo::sdk
