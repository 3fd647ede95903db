#pragma once
// The running side of UIView's block animations (an implementation header of the view layer):
// while an animations block runs, the view setters report each view before they change it
// (willChange), so its values before the block are known; after the block each reported view
// gets a track from those values to its model's, which tickAnimations steps on the process clock
// and shows through the view's presentation. Main thread only.

#include <cstdint>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

struct UIView::Presentation {
    float alpha = 1;
    CGPoint center;
    CGRect bounds;
    CGAffineTransform transform;
};

// Cubic Bézier timing from (0, 0) to (1, 1) through the control points (x1, y1) and (x2, y2), as
// Core Animation's timing functions are: the eased progress at the share `x` of the duration.
float cubicBezierTiming(float x, float x1, float y1, float x2, float y2);

class UIViewAnimator {
public:
    // A setter of `view` is about to change its model: recorded inside an animations block;
    // outside one, a running track of the view ends (the value was set outright).
    static void willChange(UIView& view);
    // Whether a track of a view in the tree rooted at `root` runs.
    static bool treeAnimating(const UIView& root);
    // Runs an animations block and starts its tracks (UIView::animate and its spring form).
    static void run(double duration, double delay, uint32_t options, bool spring, float damping, float velocity,
                    const UIView::Animations& animations, UIView::Completion completion);
    // Forgets every track and completion without running them (the process reset).
    static void reset();
};

}  // namespace velmo::platform
