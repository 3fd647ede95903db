/*
 * Helpers shared by the list cells and scenes: a bundle image made stretchable with given caps,
 * captions put onto a view's tagged buttons or labels, and a label found by tag.
 */
#include "sdk/usercenter/lists/ListCells.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

std::shared_ptr<UIImage> stretchedSdkImage(const char* name, const std::array<float, 4>& caps) {
    std::shared_ptr<UIImage> image = sdkImageNamed(name);
    // A missing image gives null rather than a resizable image.
    if (!image)
        return nullptr;
    // The array is read top, left, bottom, right, the order UIEdgeInsetsMake takes.
    return image->resizableImageWithCapInsets(UIEdgeInsetsMake(caps[0], caps[1], caps[2], caps[3]),
                                              UIImageResizingMode::Stretch);
}

void setCaptions(UIView& view, std::initializer_list<TaggedCaption> captions) {
    for (const TaggedCaption& caption : captions) {
        UIView* tagged = view.viewWithTag(caption.tag);
        // A button is tried first and gets its normal-state title, then a label gets its text; a
        // tagged view of any other class is left alone.
        if (auto* button = layoutViewAs<UIButton>(tagged))
            button->setTitle(caption.text, UIControlStateNormal);
        else if (auto* label = layoutViewAs<UILabel>(tagged))
            label->setText(caption.text);
    }
}

UILabel* labelWithTag(UIView& view, int tag) { return layoutViewAs<UILabel>(view.viewWithTag(tag)); }

}  // namespace velmo::sdk

