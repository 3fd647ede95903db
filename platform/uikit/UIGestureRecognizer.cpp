/*
 * Attaches tap recognisers to views and picks the one that takes a finished touch.
 * recognizerForTap walks from the touched view up through its superviews. It returns the first
 * enabled recogniser on a view that accepts interaction and records where the tap ended for
 * locationInView. fire then runs its action.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace velmo::platform {

void UIView::addGestureRecognizer(const std::shared_ptr<UITapGestureRecognizer>& recognizer) {
    // Adding to the same view again does nothing. A recogniser attached elsewhere is detached
    // there first, so it is on one view at most.
    if (!recognizer || recognizer->attached == this)
        return;
    if (recognizer->attached)
        recognizer->attached->removeGestureRecognizer(recognizer.get());
    recognizer->attached = this;
    recognizers.push_back(recognizer);
}

void UIView::removeGestureRecognizer(const UITapGestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers.begin(), recognizers.end(), [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers.end())
        return;
    (*it)->attached = nullptr;
    recognizers.erase(it);
}

CGPoint UITapGestureRecognizer::locationInView(const UIView* target) const {
    return target ? target->convertFromWindow(lastWindowLocation) : lastWindowLocation;
}

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::recognizerForTap(const UITouch& touch) {
    // Movement exactly at the limit still counts: a touch moved 6 and 8 points is 10 away and is
    // still a tap.
    if (std::hypot(touch.windowLocation.x - touch.beganLocation.x, touch.windowLocation.y - touch.beganLocation.y) >
        kAllowableMovement)
        return nullptr;
    for (UIView* view = touch.view; view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            if (recognizer->enabled && view->isUserInteractionEnabled()) {
                recognizer->lastWindowLocation = touch.windowLocation;
                return recognizer;
            }
        }
        // A view that keeps taps stops the walk, so recognisers on its ancestors never see the
        // touch.
        if (view->keepsTapsFromRecognizers())
            return nullptr;
    }
    return nullptr;
}

void UITapGestureRecognizer::fire() {
    // The action may drop the view and with it the recogniser.
    std::shared_ptr<UITapGestureRecognizer> self = shared_from_this();
    if (attached && action)
        action(*this);
}

}  // namespace velmo::platform
