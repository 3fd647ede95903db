#pragma once
// What the list cells share: a layout file's view as the class its layout names, the stretchable
// SDK image of a background, and a label given a text (labels a layout leaves out are skipped).
// Main thread only.

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/usercenter/ListTable.h"

namespace velmo::sdk {

// The SDK image of that name made stretchable with caps top, left, bottom, right; null when the
// bundle lacks it.
std::shared_ptr<platform::UIImage> stretchedSdkImage(const char* name, const std::array<float, 4>& caps);

inline void showText(const std::weak_ptr<platform::UILabel>& label, const std::string& text) {
    if (auto shown = label.lock())
        shown->setText(text);
}
// Our captions: each (tag, text) pair titles the button or labels the label of that tag among the
// view's descendants; tags the layout lacks are skipped.
struct TaggedCaption {
    int tag;
    const char* text;
};
void setCaptions(platform::UIView& view, std::initializer_list<TaggedCaption> captions);
// The label found by tag among the view's descendants, or null.
platform::UILabel* labelWithTag(platform::UIView& view, int tag);

}  // namespace velmo::sdk

namespace velmo::sdk {

// Where a list starts under the bars, in its page's view: a list placed 64 (88) points from the
// screen's top starts right under the navigation bar, at the view's top (ScreenBars.h).
inline float listTop() { return 0; }

}  // namespace velmo::sdk
