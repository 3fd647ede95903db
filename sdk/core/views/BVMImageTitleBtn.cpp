/*
 * Free button helpers and the image-above-title button: a colour as a state's background, the
 * image and title placed around each other by edge insets worked out from their current sizes, a
 * bar item's image button, and the layout hook that gives BVMImageTitleBtn the same arrangement as
 * style 0 with a 10-point space.
 */
#include "sdk/core/views/BVMImageTitleBtn.h"

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

void setBackgroundColor(UIButton& button, UIColor color, uint32_t state) {
    button.setBackgroundImage(imageWithColor(color), state);
}

// Sizes are read as they are now, so the image and title must already be set and laid out; a later
// change of either needs another call.
void layoutButtonWithEdgeInsetsStyle(UIButton& button, unsigned style, float space) {
    CGSize image = button.imageView().frame().size;
    CGSize label = button.titleLabel().intrinsicContentSize();
    // Each inset moves by half the gap, so image and title end `space` apart: style 1 with space
    // 10 moves the title 5 points right and the image 5 points left.
    float s = space / 2;
    UIEdgeInsets title, picture;
    switch (style) {
    case 0:  // image above the title
        title = UIEdgeInsets{0, -image.width, -image.height - s, 0};
        picture = UIEdgeInsets{-label.height - s, 0, 0, -label.width};
        break;
    case 1:  // image left of the title
        title = UIEdgeInsets{0, s, 0, -s};
        picture = UIEdgeInsets{0, -s, 0, s};
        break;
    case 2:  // image below the title
        title = UIEdgeInsets{-image.height - s, -image.width, 0, 0};
        picture = UIEdgeInsets{0, 0, -label.height - s, -label.width};
        break;
    case 3:  // image right of the title
        title = UIEdgeInsets{0, -image.width - s, 0, image.width + s};
        picture = UIEdgeInsets{0, label.width + s, 0, -label.width - s};
        break;
    default:
        break;
    }
    button.setTitleEdgeInsets(title);
    button.setImageEdgeInsets(picture);
}

std::shared_ptr<UIButton> itemWithTarget(std::function<void()> action, const std::string& image,
                                         const std::string& highImage, CGSize size) {
    auto button = std::make_shared<UIButton>();
    std::shared_ptr<UIImage> normal = UIImage::imageNamed(image);
    button->setBackgroundImage(normal, UIControlStateNormal);
    button->setBackgroundImage(UIImage::imageNamed(highImage), UIControlStateHighlighted);
    // Only a zero width chooses the image's size, and it replaces the height too; without a normal
    // image the frame is empty.
    if (size.width == 0)
        size = normal ? normal->size() : CGSize{};
    button->setFrame(CGRect{{}, size});
    // An empty action registers no target at all.
    if (action)
        button->addTarget([action = std::move(action)](UIControl&) { action(); }, UIControlEventTouchUpInside);
    return button;
}

void BVMImageTitleBtn::awakeFromNib() {
    CGSize image = imageView().frame().size;
    // The same insets as style 0 of layoutButtonWithEdgeInsetsStyle with space 10: half of it, 5
    // points, each way.
    setTitleEdgeInsets(UIEdgeInsets{0, -image.width, -5 - image.height, 0});
    CGSize label = titleLabel().intrinsicContentSize();
    setImageEdgeInsets(UIEdgeInsets{-5 - label.height, 0, 0, -label.width});
}

void registerBVMImageTitleBtn() {
    // Layout files name the class "BVMImageTitleBtn" as a kind of UIButton, and awakeFromNib is
    // the hook registered for it.
    UILayoutRegistry::shared().registerView<BVMImageTitleBtn>("BVMImageTitleBtn", "UIButton")
        .awakeFromNib(&BVMImageTitleBtn::awakeFromNib);
}

}  // namespace velmo::sdk
