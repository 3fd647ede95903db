/*
 * Each setter reports a real change to the owning view as a redisplay request; removeMask clears
 * only the flag and leaves the old path in place.
 */
#include "platform/uikit/CALayer.h"

#include "platform/uikit/UIView.h"

namespace velmo::platform {

void CALayer::changed() { owner.setNeedsDisplay(); }

void CALayer::setMask(UIBezierPath path) {
    if (masked && maskPath == path)
        return;
    masked = true;
    maskPath = path;
    changed();
}

void CALayer::removeMask() {
    if (!masked)
        return;
    masked = false;
    changed();
}

bool CALayer::hasLooks() const {
    return !background.isClear() || (border > 0 && !borderTint.isClear()) ||
           (shadowAlpha > 0 && !shadowTint.isClear());
}

}  // namespace velmo::platform
