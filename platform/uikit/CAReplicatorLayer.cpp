/*
 * Animations are evaluated against the steady process clock. While they run, a sublayer's
 * animations replace its model scale or opacity. The replicator draws rotated copies of its
 * sublayer, and each copy's animations lag by a per-copy delay.
 */
#include "platform/uikit/CAReplicatorLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIViewAnimation.h"

namespace velmo::platform {

double caMediaTime() { return double(Clock::current().steadyNanos()) / 1e9; }

bool CABasicAnimation::valueAt(double seconds, float& value) const {
    double local = seconds - beginTime;
    // A duration that is zero, negative or NaN gives no value, so the model value shows.
    if (local < 0 || !(duration > 0))
        return false;
    double cycles = local / duration;
    // A repeatCount of 0 or less still plays once. With duration 0.5 and repeatCount 2, a local
    // time of 1.2 s gives 2.4 cycles, which is past 2, so the animation has ended. kRepeatForever
    // never ends.
    double allowed = std::max(1.0f, repeatCount);
    if (cycles >= allowed)
        return false;
    // The fraction through the current cycle: 1.25 cycles gives x 0.25, so each repeat starts
    // again from fromValue.
    float x = float(cycles - std::floor(cycles));
    float eased = x;
    switch (timingFunction) {
    case CAMediaTimingFunction::Linear: break;
    case CAMediaTimingFunction::EaseIn: eased = cubicBezierTiming(x, 0.42f, 0, 1, 1); break;
    case CAMediaTimingFunction::EaseOut: eased = cubicBezierTiming(x, 0, 0, 0.58f, 1); break;
    case CAMediaTimingFunction::EaseInEaseOut: eased = cubicBezierTiming(x, 0.42f, 0, 0.58f, 1); break;
    }
    value = fromValue + (toValue - fromValue) * eased;
    return true;
}

void CASublayer::addAnimation(CABasicAnimation animation) {
    animation.beginTime = caMediaTime();
    animations.push_back(std::move(animation));
}

void CASublayer::draw(UIGraphicsContext& context, double seconds, double delay) const {
    float shownScale = scale;
    float shownOpacity = opacity;
    for (const CABasicAnimation& animation : animations) {
        float value;
        if (!animation.valueAt(seconds - delay, value))
            continue;
        // When several animations share a key path, the later one in the list wins.
        if (animation.keyPath == "transform.scale")
            shownScale = value;
        else if (animation.keyPath == "opacity")
            shownOpacity = value;
    }
    if (!(shownScale > 0) || !(shownOpacity > 0) || backgroundColor.isClear())
        return;
    context.saveGState();
    context.setAlpha(std::min(1.0f, shownOpacity));
    context.translateBy(position.x, position.y);
    context.scaleBy(shownScale, shownScale);
    CGRect box{{-size.width / 2, -size.height / 2}, size};
    context.fillRoundedRect(box, cornerRadius, backgroundColor);
    context.restoreGState();
}

void CAReplicatorLayer::draw(UIGraphicsContext& context, double seconds) const {
    CGPoint centre{frame.midX(), frame.midY()};
    for (int i = 0; i < instanceCount; ++i) {
        context.saveGState();
        context.translateBy(centre.x, centre.y);
        // Copy i is turned by i times instanceRotation about the frame's centre.
        context.rotateBy(instanceRotation * float(i));
        // The sublayer's position is in the replicator's own coordinates.
        context.translateBy(-frame.size.width / 2, -frame.size.height / 2);
        instance.draw(context, seconds, instanceDelay * i);
        context.restoreGState();
    }
}

bool CAReplicatorLayer::isAnimating(double seconds) const {
    // The last copy starts this much later: 8 copies with a 0.1 s delay give 0.7 s. The layer
    // counts as animating while the first or last copy shows a value, or while the last has yet to
    // begin.
    double last = instanceDelay * std::max(0, instanceCount - 1);
    for (const CABasicAnimation& animation : instance.animations) {
        float value;
        if (animation.valueAt(seconds, value) || animation.valueAt(seconds - last, value) ||
            seconds < animation.beginTime + last)
            return true;
    }
    return false;
}

}  // namespace velmo::platform
