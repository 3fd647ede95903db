/*
 * Draws the loading ring with a replicator layer. One dot is copied nine times around the centre,
 * each copy rotated and delayed a step, and one scale animation on that dot makes the pulse
 * travel. The view asks to be drawn again on every frame while the animation runs. showWithTitle
 * adds a label and a repeating timer that cycles the label's dots, and dismiss undoes both.
 */
#include "sdk/core/views/QxProgressDP.h"

#include <cmath>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/QxAddition.h"

namespace velmo::sdk {

using namespace platform;

namespace {

constexpr int kDots = 9;
constexpr double kRound = 0.7;  // seconds for the pulse to go once round

}  // namespace

QxProgressDP::QxProgressDP(CGRect frame) : UIView(frame) { setup(); }

void QxProgressDP::setup() { initLoadView(); }

void QxProgressDP::initLoadView() {
    // One dot 13 points wide, with a radius of half that so it is round, 10 points from the top at
    // the horizontal middle of the bounds the view has when this runs.
    CASublayer& dot = replicator.instance;
    dot.position = CGPoint{bounds().size.width / 2, 10};
    dot.size = CGSize{13, 13};
    dot.backgroundColor = UIColor::grayColor();
    dot.cornerRadius = 6.5f;
    // Invisible until the pulse runs.
    dot.scale = 0;
    replicator.frame = bounds();
    replicator.instanceCount = kDots;
    // Nine copies 40 degrees apart (2π/9), each starting 0.7/9 ≈ 0.078 s after the one before, so
    // the shrinking goes once round every 0.7 s.
    replicator.instanceRotation = float(2 * M_PI / kDots);
    replicator.instanceDelay = kRound / kDots;
    // Setting ring makes replayer and dotLayer non-null and turns on overlay drawing.
    ring = true;
    setNeedsDisplay();
}

void QxProgressDP::show() { showLoadView(); }

void QxProgressDP::showLoadView() {
    CABasicAnimation pulse;
    pulse.keyPath = "transform.scale";
    pulse.fromValue = 1;
    pulse.toValue = 0;
    pulse.duration = kRound;
    pulse.timingFunction = CAMediaTimingFunction::EaseInEaseOut;
    pulse.repeatCount = CABasicAnimation::kRepeatForever;
    replicator.instance.addAnimation(pulse);
    setNeedsDisplay();
}

void QxProgressDP::showWithTitle(std::string text) {
    titleText = std::move(text);
    show();
    auto label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText(titleText + "...");
    label->sizeToFit();
    CGRect ringFrame = replicator.frame;
    CGSize size = label->bounds().size;
    // Centred on the ring's frame horizontally, 8 points below its bottom edge.
    label->setFrame(CGRectMake(ringFrame.origin.x + (ringFrame.size.width - size.width) / 2, ringFrame.maxY() + 8,
                               size.width, size.height));
    // The tag holds which ending changeLable writes next: tag 0 writes "..." and moves to 1, tag 1
    // writes ".." and moves to 2, and any other tag writes "." and goes back to 0.
    label->setTag(0);
    addSubview(label);
    titleLabel = label;
    // The timer holds the view until dismiss invalidates it.
    std::shared_ptr<UIView> self = weak_from_this().lock();
    // The timer's closure holds this strong pointer, so a view that no shared pointer owns has
    // nothing to capture and gets no timer.
    if (!self) {
        systemLog("QxProgressDP: a view nobody holds gets no title timer");
        return;
    }
    titleTimer = jb_scheduledTimer(0.2, true, [self](RunLoopTimer&) { static_cast<QxProgressDP&>(*self).changeLable(); });
}

// This does nothing once the label is gone, so a tick after the label was removed changes nothing.
void QxProgressDP::changeLable() {
    std::shared_ptr<UILabel> label = titleLabel.lock();
    if (!label)
        return;
    switch (label->tag()) {
    case 0:
        label->setText(titleText + "...");
        label->setTag(1);
        break;
    case 1:
        label->setText(titleText + "..");
        label->setTag(2);
        break;
    default:
        label->setText(titleText + ".");
        label->setTag(0);
        break;
    }
}

void QxProgressDP::dismiss() {
    dimssLoadView();
    if (std::shared_ptr<UILabel> label = titleLabel.lock())
        label->removeFromSuperview();
    if (std::shared_ptr<RunLoopTimer> running = titleTimer.lock())
        running->invalidate();
    titleTimer.reset();
}

void QxProgressDP::dimssLoadView() {
    replicator.instance.removeAllAnimations();
    // Clearing ring makes replayer and dotLayer null and stops the overlay drawing; nothing sets
    // it again.
    ring = false;
    setNeedsDisplay();
}

void QxProgressDP::drawRect(UIGraphicsContext& context, CGRect rect) {
    double now = caMediaTime();
    replicator.draw(context, now);
    // A running pulse needs the next frame drawn too.
    if (replicator.isAnimating(now))
        setNeedsDisplay();
}

void registerQxProgressDP() {
    // A view read from a layout file gets its ring from initLoadView through awakeFromNib, so the
    // ring is sized to the bounds it has at that point.
    UILayoutRegistry::shared().registerView<QxProgressDP>("QxProgressDP", "UIView").awakeFromNib(&QxProgressDP::initLoadView);
}

}  // namespace velmo::sdk
