/*
 * Keeps a content offset (the bounds origin) and turns touches, wheel turns and code calls into
 * moves of it. A touch goes through touchesBegan, touchesMoved and touchesEnded or
 * touchesCancelled, which share the tracking and dragging flags, the last window location and
 * time, and the velocity they produce. A drag along an axis this view cannot move on is forwarded
 * through handedTo to an enclosing scroll view. On release, restingOffset picks a page or a
 * deceleration end, and slideTo animates the bounds there; slideGeneration lets only the latest
 * slide's completion report. Each offset or size change ends in didScroll, which tells the refresh
 * slots and then the delegate.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/uikit/UIRefreshControls.h"

namespace velmo::platform {

namespace {

// UIKit's normal deceleration: the speed keeps this share each millisecond.
constexpr double kDecelerationRate = 0.998;
// A flick at least this fast (points a second) turns to the next page.
constexpr float kPagingFlickSpeed = 100;
// Seconds. Used for an animated setContentOffset and for each paging or spring-back slide, and as
// the shortest deceleration.
constexpr double kSlideDuration = 0.3;

// When low > high, low wins because max is applied last; maximumContentOffset keeps high at or
// above low for the offset limits.
float clampAxis(float value, float low, float high) { return std::max(low, std::min(value, high)); }

}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    // Content outside the bounds is hidden, so only the part at the current offset shows.
    setClipsToBounds(true);
}

// Clearing through the setters calls attach(nullptr) on each component, so a header or footer kept
// alive elsewhere no longer refers to this view.
UIScrollView::~UIScrollView() {
    // Someone else may still hold the slots' views.
    setRefreshHeader(nullptr);
    setRefreshFooter(nullptr);
}

// The insets let the content rest away from the edge: with inset.top 64 the offset may go to y =
// -64, leaving 64 points above the content.
CGPoint UIScrollView::minimumContentOffset() const { return CGPoint{-inset.left, -inset.top}; }

// Content end plus trailing inset, less the view's size, but never below the minimum. Content 1000
// high in a 600-high view with no bottom inset gives a maximum y of 400; content 300 high gives
// -300, which is raised to the minimum, so the content cannot move.
CGPoint UIScrollView::maximumContentOffset() const {
    CGPoint low = minimumContentOffset();
    CGSize size = bounds().size;
    return CGPoint{std::max(low.x, content.width + inset.right - size.width),
                   std::max(low.y, content.height + inset.bottom - size.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    CGPoint low = minimumContentOffset();
    CGPoint high = maximumContentOffset();
    return CGPoint{clampAxis(offset.x, low.x, high.x), clampAxis(offset.y, low.y, high.y)};
}

// Non-finite offsets are dropped without any call.
void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    if (animated) {
        slideTo(offset, kSlideDuration, false);
        return;
    }
    // A running slide is superseded even when the offset does not change, so its completion finds
    // another generation and calls no finishSlide.
    ++slideGeneration;
    CGRect b = bounds();
    // didScroll runs only for a real change of origin.
    if (b.origin == offset)
        return;
    setBounds(CGRect{offset, b.size});
    didScroll();
}

void UIScrollView::setContentSize(CGSize size) {
    // Negative sizes become 0, and NaN or infinity become 0.
    size.width = std::isfinite(size.width) ? std::max(0.0f, size.width) : 0;
    size.height = std::isfinite(size.height) ? std::max(0.0f, size.height) : 0;
    // An unchanged size causes no didScroll, which matters because table views place their cells
    // there.
    if (content == size)
        return;
    content = size;
    didScroll();
}

namespace {

// A slot's old component leaves the scroll view before the new one comes.
template <typename Component>
void fillSlot(std::shared_ptr<Component>& slot, std::shared_ptr<Component> value, UIScrollView* owner) {
    // The same component is left alone rather than detached and attached again.
    if (value == slot)
        return;
    if (slot)
        slot->attach(nullptr);
    slot = std::move(value);
    if (slot)
        slot->attach(owner);
}

}  // namespace

void UIScrollView::setRefreshHeader(std::shared_ptr<UIRefreshHeader> value) { fillSlot(header, std::move(value), this); }

void UIScrollView::setRefreshFooter(std::shared_ptr<UIRefreshAutoFooter> value) { fillSlot(footer, std::move(value), this); }

// Local copies keep each component alive through its own callback even when that callback replaces
// the slot. The order is header, then footer, then delegate.
void UIScrollView::didScroll() {
    // The slots may end up replaced by what they start.
    if (std::shared_ptr<UIRefreshHeader> h = header)
        h->scrollViewDidScroll(*this);
    if (std::shared_ptr<UIRefreshAutoFooter> f = footer)
        f->scrollViewDidScroll(*this);
    if (scrollDelegate)
        scrollDelegate->scrollViewDidScroll(*this);
}

void UIScrollView::touchesBegan(const UITouchSet& touches) {
    // Only one touch is tracked at a time; touches that begin while one is tracked are ignored.
    if (tracking || touches.empty())
        return;
    tracking = true;
    // A new gesture belongs to this view, so any earlier hand-over is forgotten.
    handedTo.reset();
    trackedTouch = touches.front()->identity;
    lastLocation = touches.front()->windowLocation;
    lastTime = touches.front()->timestamp;
    velocity = CGPoint{};
    // Paging limits a flick to one page away from the page this offset rounds to.
    dragStartOffset = contentOffset();
    // A touch stops content that is still sliding where it is now.
    if (decelerating) {
        // While an animation runs, the presentation bounds hold where the content is drawn, and
        // the model bounds already hold the target. Clearing decelerating first means the
        // non-animated set below bumps slideGeneration, so the deceleration's completion sends no
        // didEndDecelerating.
        CGPoint shown = presentationBounds().origin;
        decelerating = false;
        setContentOffset(shown);
    }
}

// A 320-wide view with 300-wide content and no insets does not move sideways unless horizontal
// bouncing is asked for.
bool UIScrollView::movesHorizontally() const {
    return scrollEnabled && (bounceHorizontal || content.width + inset.left + inset.right > bounds().size.width);
}

bool UIScrollView::movesVertically() const {
    return scrollEnabled && (bounceVertical || content.height + inset.top + inset.bottom > bounds().size.height);
}

// The walk starts with `view` itself and then follows superviews, so the first match is the
// closest.
UIScrollView* UIScrollView::nearestAlong(UIView* view, bool horizontal) {
    for (; view; view = view->superview())
        if (UIScrollView* scroller = view->asScrollView(); scroller && scroller->scrollsAlong(horizontal))
            return scroller;
    return nullptr;
}

bool UIScrollView::handOver(UITouch& touch, bool horizontal) {
    // The search starts at the superview so this view is never chosen as its own target.
    UIScrollView* outer = nearestAlong(superview(), horizontal);
    if (!outer)
        return false;
    // From here on, moves, ends and cancels of this touch reach the outer view through handedView.
    tracking = false;
    handedTo = outer->weak_from_this();
    // The outer view sees the touch from where it began, so it moves by the whole drag.
    UITouch began(touch.identity, lastLocation, lastTime);
    // lastLocation is still where the touch began, because moves below the slop never update it.
    began.beganLocation = touch.beganLocation;
    began.view = touch.view;
    outer->touchesBegan({&began});
    outer->touchesMoved({&touch});
    return true;
}

UIView* UIScrollView::handedView(const UITouch& touch) const {
    // Only the tracked touch is forwarded, and only while the outer view is still alive; once it
    // is gone the weak pointer yields null.
    return touch.identity == trackedTouch ? handedTo.lock().get() : nullptr;
}

void UIScrollView::touchesMoved(const UITouchSet& touches) {
    for (UITouch* touch : touches) {
        if (UIView* outer = handedView(*touch)) {
            outer->touchesMoved({touch});
            continue;
        }
        // Other touches, and every move while scrolling is off, are ignored.
        if (!tracking || touch->identity != trackedTouch || !scrollEnabled)
            continue;
        CGPoint delta{touch->windowLocation.x - lastLocation.x, touch->windowLocation.y - lastLocation.y};
        if (!dragging) {
            // Moves below the slop do not update lastLocation, so the slop is measured from where
            // the touch began. Two moves of 6 points along x reach 12, and that starts the drag.
            if (std::hypot(delta.x, delta.y) < kTouchSlop)
                continue;
            // Whichever axis moved more decides; a tie counts as vertical.
            bool horizontal = std::abs(delta.x) > std::abs(delta.y);
            // A view that cannot move along that axis still drags itself when no enclosing scroll
            // view can take the drag.
            if (!(horizontal ? movesHorizontally() : movesVertically()) && handOver(*touch, horizontal))
                continue;
            dragging = true;
            if (scrollDelegate)
                scrollDelegate->scrollViewWillBeginDragging(*this);
        }
        double dt = touch->timestamp - lastTime;
        bool alongX = movesHorizontally();
        bool alongY = movesVertically();
        CGPoint offset = contentOffset();
        CGPoint low = minimumContentOffset();
        CGPoint high = maximumContentOffset();
        // The content moves against the finger: a finger moving down by 20 lowers the offset by
        // 20. With bouncing, a step that would end past an edge is halved: from -10 with a minimum
        // of 0, a 20-point pull gives -20 instead of -30.
        auto follow = [&](float value, float move, float lo, float hi) {
            float next = value - move;
            if (!bouncing)
                return clampAxis(next, lo, hi);
            // Past an edge the content lags the finger by half.
            if (next < lo || next > hi)
                next = value - move / 2;
            return next;
        };
        CGPoint next{alongX ? follow(offset.x, delta.x, low.x, high.x) : offset.x,
                     alongY ? follow(offset.y, delta.y, low.y, high.y) : offset.y};
        // The velocity comes from the offset's own change, so a half-speed bounce yields half the
        // velocity. A 16-point change over 0.016 s gives 1000 points a second; a zero dt keeps the
        // previous velocity.
        if (dt > 0)
            velocity = CGPoint{float((next.x - offset.x) / dt), float((next.y - offset.y) / dt)};
        lastLocation = touch->windowLocation;
        lastTime = touch->timestamp;
        setContentOffset(next);
    }
}

void UIScrollView::touchesEnded(const UITouchSet& touches) {
    for (UITouch* touch : touches) {
        if (UIView* outer = handedView(*touch)) {
            // The hand-over is cleared before forwarding, so a new touch starts clean even if the
            // outer view starts another gesture.
            handedTo.reset();
            outer->touchesEnded({touch});
            continue;
        }
        if (!tracking || touch->identity != trackedTouch)
            continue;
        tracking = false;
        if (!dragging) {
            // A touch lifted before it passed the slop is a tap.
            didTap(touch->locationInView(this));
            continue;
        }
        dragging = false;
        // The header hears of the release before the target is chosen, so any inset it sets during
        // that call is already in the limits restingOffset clamps to.
        if (std::shared_ptr<UIRefreshHeader> h = header)
            h->scrollViewDidEndDragging(*this);
        // A finger held still before lifting throws nothing.
        if (touch->timestamp - lastTime > 0.1)
            velocity = CGPoint{};
        CGPoint target = restingOffset(velocity);
        // Any distance to the target counts as decelerating, including a spring-back from a bounce
        // with zero velocity.
        bool willDecelerate = !(target == contentOffset());
        if (scrollDelegate)
            scrollDelegate->scrollViewDidEndDragging(*this, willDecelerate);
        if (!willDecelerate)
            continue;
        decelerating = true;
        if (scrollDelegate)
            scrollDelegate->scrollViewWillBeginDecelerating(*this);
        double speed = std::hypot(velocity.x, velocity.y);
        double duration = kSlideDuration;
        if (!paging && speed > 1)
            duration = std::clamp(std::log(0.5 / speed) / (1000 * std::log(kDecelerationRate)), kSlideDuration, 2.0);
        slideTo(target, duration, true);
    }
}

// A cancelled drag gets no throw. It returns at once, without animation, to the nearest allowed
// offset or page, with no deceleration calls.
void UIScrollView::touchesCancelled(const UITouchSet& touches) {
    for (UITouch* touch : touches) {
        if (UIView* outer = handedView(*touch)) {
            handedTo.reset();
            outer->touchesCancelled({touch});
            continue;
        }
        if (!tracking || touch->identity != trackedTouch)
            continue;
        tracking = false;
        bool wasDragging = dragging;
        dragging = false;
        CGPoint target = restingOffset(CGPoint{});
        if (wasDragging && scrollDelegate)
            scrollDelegate->scrollViewDidEndDragging(*this, false);
        if (!(target == contentOffset()))
            setContentOffset(target);
    }
}

void UIScrollView::scrollByWheel(CGPoint delta) {
    // While dragging, the wheel is ignored so that it cannot fight the finger.
    if (!scrollEnabled || dragging)
        return;
    CGPoint offset = contentOffset();
    if (paging) {
        CGSize page = bounds().size;
        auto step = [](float value, float move, float size) {
            if (size <= 0 || move == 0)
                return value;
            // Rounds to the nearest page, then steps one page in the wheel's direction. At x 330
            // with width 320 and delta 5, round(1.03) is 1, plus 1 gives 640 before clamping.
            return (std::round(value / size) + (move > 0 ? 1 : -1)) * size;
        };
        CGPoint target = clampedOffset(CGPoint{step(offset.x, delta.x, page.width), step(offset.y, delta.y, page.height)});
        if (!(target == offset))
            setContentOffset(target, true);
        return;
    }
    // The move is clamped to the edges and made at once. It is then reported as
    // didEndDecelerating, as if a drag had come to rest there.
    CGPoint target = clampedOffset(CGPoint{offset.x + delta.x, offset.y + delta.y});
    if (target == offset)
        return;
    setContentOffset(target);
    if (scrollDelegate)
        scrollDelegate->scrollViewDidEndDecelerating(*this);
}

CGPoint UIScrollView::restingOffset(CGPoint speed) const {
    CGPoint offset = contentOffset();
    if (paging) {
        CGSize page = bounds().size;
        auto settle = [](float value, float v, float pageSize, float startValue) {
            if (pageSize <= 0)
                return value;
            float at = value / pageSize;
            float start = std::round(startValue / pageSize);
            // With a page size of 320, an offset of 400 (1.25 pages) and a drag that began at 320
            // (page 1): a speed of 200 gives floor 1 + 1 = 640; a speed of 0 gives round = 320; a
            // speed of -200 gives ceil 2 - 1 = 320.
            float chosen = v > kPagingFlickSpeed ? std::floor(at) + 1 : v < -kPagingFlickSpeed ? std::ceil(at) - 1
                                                                                                  : std::round(at);
            // One flick turns one page at most.
            chosen = clampAxis(chosen, start - 1, start + 1);
            return chosen * pageSize;
        };
        offset = CGPoint{settle(offset.x, speed.x, page.width, dragStartOffset.x),
                         settle(offset.y, speed.y, page.height, dragStartOffset.y)};
        return clampedOffset(offset);
    }
    // Where the content would come to rest slowing at UIKit's rate, stopped at the edges.
    double travel = kDecelerationRate / (1 - kDecelerationRate) / 1000;
    offset = CGPoint{float(offset.x + speed.x * travel), float(offset.y + speed.y * travel)};
    return clampedOffset(offset);
}

void UIScrollView::slideTo(CGPoint offset, double duration, bool deceleration) {
    // A later slide, or a non-animated setContentOffset, bumps the counter, so this completion
    // then sees a mismatch and does nothing.
    uint64_t generation = ++slideGeneration;
    std::weak_ptr<UIView> self = weak_from_this();
    if (self.expired()) {
        // A view nobody shares cannot be reached safely by a later completion: it moves at once.
        setContentOffset(offset);
        finishSlide(deceleration);
        return;
    }
    // The block sets the model bounds to the target, so contentOffset() already returns it and the
    // didScroll below reports the final offset.
    CGRect b = bounds();
    UIView::animate(
        duration, 0, UIViewAnimationOptionCurveEaseOut,
        [&] {
            setBounds(CGRect{offset, b.size});
        },
        [self, generation, deceleration](bool) {
            // The cast holds because the weak pointer was taken from this UIScrollView.
            auto view = std::static_pointer_cast<UIScrollView>(self.lock());
            if (view && view->slideGeneration == generation)
                view->finishSlide(deceleration);
        });
    didScroll();
}

void UIScrollView::finishSlide(bool deceleration) {
    // Only a deceleration slide clears decelerating. An animated setContentOffset reports
    // scrollViewDidEndScrollingAnimation instead.
    if (deceleration)
        decelerating = false;
    if (!scrollDelegate)
        return;
    if (deceleration)
        scrollDelegate->scrollViewDidEndDecelerating(*this);
    else
        scrollDelegate->scrollViewDidEndScrollingAnimation(*this);
}

}  // namespace velmo::platform
