#pragma once
// Stands for the parts of Core Animation a loading ring is made of, as models evaluated at a time
// rather than a render tree: a plain sublayer (position, bounds, background, corner radius and a
// uniform scale), the basic animation of a key path from one value to another, and a replicator
// that draws its sublayer a number of times, each copy turned by the instance transform once
// more (about the replicator's centre) and running its animations the instance delay later.
// Only "transform.scale" and "opacity" animate; before an animation has begun for a copy the
// copy shows its model values, as Core Animation shows without a fill mode. Main thread only.

#include <limits>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {

enum class CAMediaTimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut };

struct CABasicAnimation {
    static constexpr float kRepeatForever = std::numeric_limits<float>::infinity();

    std::string keyPath;
    float fromValue = 0;
    float toValue = 0;
    double duration = 0.25;
    float repeatCount = 0;  // 0: once
    CAMediaTimingFunction timingFunction = CAMediaTimingFunction::Linear;
    // The process clock's time it was added at, in seconds (set by CASublayer::addAnimation).
    double beginTime = 0;

    // The value at `seconds` on the same clock; false before it begins and after it has ended
    // (the model's value shows then).
    bool valueAt(double seconds, float& value) const;
};

// A sublayer as a model: where it stands in its superlayer and how it looks.
struct CASublayer {
    CGPoint position;
    CGSize size;
    UIColor backgroundColor;
    float cornerRadius = 0;
    float scale = 1;
    float opacity = 1;
    std::vector<CABasicAnimation> animations;

    // Starts the animation now (the process clock).
    void addAnimation(CABasicAnimation animation);
    void removeAllAnimations() { animations.clear(); }
    // Draws the layer as it is `delay` seconds behind `seconds`.
    void draw(UIGraphicsContext& context, double seconds, double delay = 0) const;
};

struct CAReplicatorLayer {
    CGRect frame;
    int instanceCount = 1;
    // Each copy is turned by this many radians more than the one before, about the centre.
    float instanceRotation = 0;
    double instanceDelay = 0;
    CASublayer instance;

    // Draws every copy at `seconds` (the process clock's) in the superlayer's coordinates.
    void draw(UIGraphicsContext& context, double seconds) const;
    bool isAnimating(double seconds) const;
};

// The process clock's steady time in seconds, the time animations are on.
double caMediaTime();

}  // namespace velmo::platform
