/*
 * Keeps the root controller's view filling the window, redraws the window's view tree into a
 * cached picture only when the display changed, an animation runs or the picture's size no longer
 * matches, and routes the host's touches. sendTouches records each began touch with the view it
 * hit, updates the live copies on later phases, finds taps before delivery so a recogniser can
 * cancel touches for their view, then delivers per view in the host's order, fires the taps and
 * forgets ended or cancelled touches. During a move, a drag past the slop may pass from its
 * control to an enclosing scroll view.
 */
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

// The old root's view leaves the tree before the new controller replaces it; a controller without
// a view becomes the root but adds nothing to the window.
void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (root && root->view())
        root->view()->removeFromSuperview();
    root = std::move(controller);
    if (root && root->view()) {
        root->view()->setFrame(bounds());
        addSubview(root->view());
    }
}

UIWindow::UIWindow(CGRect frame) : UIView(frame) {}

UIWindow::~UIWindow() { UIApplication::shared().removeWindow(this); }

void UIWindow::makeKeyAndVisible() {
    UIApplication::shared().setKeyWindow(this);
    UIApplication::shared().orderFront(this);
    setHidden(false);
    // The root controller appears with the window (once; a controller without a view of its own
    // has nothing to show).
    if (root && root->isViewLoaded()) {
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
}

void UIWindow::setWindowLevel(float value) {
    // A NaN level is ignored: it compares unequal to every value, itself included, so without this
    // check each call would store it and mark the window for redrawing again.
    if (level == value || std::isnan(value))
        return;
    level = value;
    setNeedsDisplay();
}

bool UIWindow::hasTouch(uint64_t identity) const {
    return std::any_of(live.begin(), live.end(), [&](const UITouch& t) { return t.identity == identity; });
}

CoveredPicture UIWindow::composition(int width, int height, CGSize points) {
    // The change is taken whether or not the tree animates, or it would draw again next time.
    const bool displayChanged = takeDisplayChange();
    bool changed = displayChanged || UIViewAnimator::treeAnimating(*this);
    if (!picture || picture->pixelWidth() != width || picture->pixelHeight() != height ||
        !(picture->points() == points)) {
        picture.reset();
        // The picture takes the screen's pixels exactly, whatever its scale's rounding.
        float scale = points.width > 0 ? float(width) / points.width : 0;
        picture = UIGraphicsImageRenderer::make(points, scale);
        // A renderer whose rounding does not give exactly the asked pixel size is dropped and an
        // empty result is returned; the picture stays null, so the next call tries again.
        if (!picture || picture->pixelWidth() != width || picture->pixelHeight() != height) {
            picture.reset();
            return CoveredPicture{};
        }
        // A fresh picture holds nothing yet, so it is drawn even when nothing in the tree changed.
        changed = true;
    }
    if (changed) {
        picture->clear();
        std::unique_ptr<UIGraphicsContext> context = picture->makeContext();
        context->concatCTM(presentationTransformToSuperview());
        drawViewHierarchy(*this, *context);
        // The context is released before the picture's words are scanned for the spans the views
        // drew on.
        context.reset();
        covered = findCoveredSpans(picture->words(), picture->pixelWidth(), picture->pixelHeight());
        ++redraws;
    }
    // The result points into the window's own picture and spans, which stay as they are until a
    // later call redraws or replaces them.
    return CoveredPicture{picture->words(), &covered};
}

void UIWindow::sendTouches(UITouchPhase phase, const std::vector<UITouch>& touches) {
    // Group by the view each touch belongs to, keeping the host's order within a view.
    std::vector<UITouch*> batch;
    std::vector<UITouch> ended;
    for (const UITouch& incoming : touches) {
        auto found = std::find_if(live.begin(), live.end(), [&](const UITouch& t) {
            return t.identity == incoming.identity;
        });
        if (phase == UITouchPhase::Began) {
            // A begin for an identity already in progress is ignored, and one that hits no view is
            // dropped.
            if (found != live.end())
                continue;
            UITouch touch = incoming;
            touch.beganLocation = incoming.windowLocation;
            touch.view = hitTest(incoming.windowLocation);
            if (!touch.view)
                continue;
            // An exclusive-touch view shares no touches with the other views of its window.
            bool blocked = std::any_of(live.begin(), live.end(), [&](const UITouch& t) {
                return t.view != touch.view && (t.view->isExclusiveTouch() || touch.view->isExclusiveTouch());
            });
            if (blocked)
                continue;
            live.push_back(touch);
            continue;
        }
        if (found == live.end())
            continue;
        // The timestamp before this move is what handDragToScrollView gives the scroll view as the
        // touch's began time.
        double before = found->timestamp;
        found->windowLocation = incoming.windowLocation;
        found->timestamp = incoming.timestamp;
        if (phase == UITouchPhase::Moved)
            handDragToScrollView(*found, before);
    }
    // Taps are found before delivery: an action may remove the views they ended on. A touch a
    // recogniser takes ends as cancelled for its view when the recogniser says so.
    std::vector<std::shared_ptr<UITapGestureRecognizer>> taps;
    std::vector<uint64_t> taken;
    if (phase == UITouchPhase::Ended) {
        for (const UITouch& incoming : touches) {
            for (const UITouch& t : live) {
                if (t.identity == incoming.identity)
                    if (auto recognizer = UITapGestureRecognizer::recognizerForTap(t)) {
                        if (recognizer->cancelsTouchesInView())
                            taken.push_back(t.identity);
                        taps.push_back(std::move(recognizer));
                    }
            }
        }
    }
    // Deliver per view.
    std::vector<UIView*> views;
    // Each view is listed once, in the order its first touch appears in the host's list, so every
    // view gets one call per phase.
    for (const UITouch& incoming : touches) {
        auto found = std::find_if(live.begin(), live.end(), [&](const UITouch& t) {
            return t.identity == incoming.identity;
        });
        if (found != live.end() && std::find(views.begin(), views.end(), found->view) == views.end())
            views.push_back(found->view);
    }
    for (UIView* view : views) {
        batch.clear();
        std::vector<UITouch*> cancelled;
        for (const UITouch& incoming : touches) {
            for (UITouch& t : live) {
                if (t.identity == incoming.identity && t.view == view) {
                    bool byRecognizer = std::find(taken.begin(), taken.end(), t.identity) != taken.end();
                    (byRecognizer ? cancelled : batch).push_back(&t);
                }
            }
        }
        // Touches a recogniser took are reported cancelled before the view hears the rest; a view
        // left with only cancelled touches gets no phase call.
        if (!cancelled.empty())
            view->touchesCancelled(cancelled);
        if (batch.empty())
            continue;
        switch (phase) {
        case UITouchPhase::Began: view->touchesBegan(batch); break;
        case UITouchPhase::Moved: view->touchesMoved(batch); break;
        case UITouchPhase::Ended: view->touchesEnded(batch); break;
        case UITouchPhase::Cancelled: view->touchesCancelled(batch); break;
        }
    }
    // Taps fire only after every view has heard its touches.
    for (auto& recognizer : taps)
        recognizer->fire();
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        // Every identity in an ended or cancelled event leaves the live list after delivery, so
        // later events with those identities are dropped.
        live.erase(std::remove_if(live.begin(), live.end(),
                                  [&](const UITouch& t) {
                                      for (const UITouch& incoming : touches) {
                                          if (incoming.identity == t.identity)
                                              return true;
                                      }
                                      return false;
                                  }),
                   live.end());
    }
}

void UIWindow::handDragToScrollView(UITouch& touch, double beganTime) {
    // The view that handles the touch: the first up the chain that does not pass it on.
    UIView* handler = touch.view;
    // The walk stops at the first view that keeps its touches, or at the top of the tree.
    while (handler && handler->passesTouchesUp() && handler->superview())
        handler = handler->superview();
    if (!handler || !handler->yieldsDragsToScrollView())
        return;
    float dx = touch.windowLocation.x - touch.beganLocation.x;
    float dy = touch.windowLocation.y - touch.beganLocation.y;
    if (std::hypot(dx, dy) < UIScrollView::kTouchSlop)
        return;
    // For example a drag of dx 12, dy 5 is horizontal; an exact diagonal counts as vertical. The
    // scroll view is searched from the handler's superview upwards.
    bool horizontal = std::abs(dx) > std::abs(dy);
    UIScrollView* scroller = UIScrollView::nearestAlong(handler->superview(), horizontal);
    if (!scroller)
        return;
    UIView* from = touch.view;
    // The copy is taken before the touch changes view, so the control hears the cancel with itself
    // as the touch's view.
    UITouch cancelled = touch;
    touch.view = scroller;
    from->touchesCancelled({&cancelled});
    // The scroll view sees the touch from where it began, so it moves by the whole drag.
    UITouch began(touch.identity, touch.beganLocation, beganTime);
    began.beganLocation = touch.beganLocation;
    began.view = scroller;
    scroller->touchesBegan({&began});
}

void UIWindow::cancelAllTouches(double timestamp) {
    if (live.empty())
        return;
    // A copy is sent because sendTouches erases these touches from the live list as it finishes;
    // each copy carries the given timestamp.
    std::vector<UITouch> all = live;
    for (UITouch& t : all)
        t.timestamp = timestamp;
    sendTouches(UITouchPhase::Cancelled, all);
}

}  // namespace velmo::platform
