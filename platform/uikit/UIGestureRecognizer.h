#pragma once
// Stands for UITapGestureRecognizer as the SDK's screens use it: an action run when a touch
// begins and ends on the view (or a subview) without travelling further than a tap may. The
// nearest view with an enabled recogniser takes the tap; an enabled control on the way keeps it
// (a button inside a tappable card still only sends its own action). A tap it takes ends as a
// cancelled touch for the view it ended on (so a badge's tap does not also select its row),
// unless it does not cancel touches in view (UIKit's cancelsTouchesInView). Other gestures are
// left out: swipes arrive as scroll-view paging. Main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

class UITapGestureRecognizer : public std::enable_shared_from_this<UITapGestureRecognizer> {
public:
    // A touch that moved further than this from where it began is no tap.
    static constexpr float kAllowableMovement = 10;
    using Action = std::function<void(UITapGestureRecognizer&)>;

    explicit UITapGestureRecognizer(Action action) : action(std::move(action)) {}

    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }
    // True by default: the view the tap ended on hears a cancelled touch instead of its end.
    bool cancelsTouchesInView() const { return cancels; }
    void setCancelsTouchesInView(bool value) { cancels = value; }
    // The view the recogniser is attached to; null when none.
    UIView* view() const { return attached; }
    // Where the last tap ended, in `target`'s coordinates.
    CGPoint locationInView(const UIView* target) const;

    // The recogniser that takes a touch ending now, or null (the window asks before delivering
    // the end, since an action may remove the views).
    static std::shared_ptr<UITapGestureRecognizer> recognizerForTap(const UITouch& touch);
    void fire();

private:
    friend class UIView;
    Action action;
    UIView* attached = nullptr;
    CGPoint lastWindowLocation;
    bool enabled = true;
    bool cancels = true;
};

}  // namespace velmo::platform
