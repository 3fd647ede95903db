/*
 * Draws the spinner itself in drawRect, taking the brightest spoke from the time since
 * startAnimating. While animating it asks to be drawn again after each frame. Start and stop do
 * nothing when already in that state, and visibility follows animating and hidesWhenStopped.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include <cmath>

#include "platform/uikit/CAReplicatorLayer.h"

namespace velmo::platform {

namespace {

constexpr int kSpokes = 12;

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(style == UIActivityIndicatorViewStyle::Large ? CGRectMake(0, 0, 37, 37) : CGRectMake(0, 0, 20, 20)) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

void UIActivityIndicatorView::startAnimating() {
    if (animating)
        return;
    animating = true;
    startedAt = caMediaTime();
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    if (!animating)
        return;
    animating = false;
    if (hideStopped)
        setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool value) {
    hideStopped = value;
    if (!animating)
        setHidden(value);
}

int UIActivityIndicatorView::leadingSpoke() const {
    if (!animating)
        return 0;
    // The lead advances twelve times a second: 0.5 s after start gives floor(6) % 12 = spoke 6,
    // and 1.25 s gives floor(15) % 12 = 3.
    return int(std::floor((caMediaTime() - startedAt) * kSpokes)) % kSpokes;
}

void UIActivityIndicatorView::drawRect(UIGraphicsContext& context, CGRect rect) {
    CGRect b = bounds();
    float radius = std::min(b.size.width, b.size.height) / 2;
    // Written as !(radius > 0) so a NaN radius is skipped too.
    if (!(radius > 0))
        return;
    int lead = leadingSpoke();
    float spokeWidth = radius / 4.5f;
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is solid; those behind it fade.
        int behind = (lead - i + kSpokes) % kSpokes;
        float alpha = animating ? 1 - 0.7f * float(behind) / kSpokes : 0.5f;
        context.saveGState();
        context.translateBy(b.midX(), b.midY());
        context.rotateBy(float(2 * M_PI) * float(i) / kSpokes);
        context.fillRoundedRect(CGRectMake(-spokeWidth / 2, -radius, spokeWidth, radius / 2), spokeWidth / 2,
                                color.colorWithAlphaComponent(color.alpha * alpha));
        context.restoreGState();
    }
    // Spinning needs the next frame drawn too.
    if (animating)
        setNeedsDisplay();
}

}  // namespace velmo::platform
