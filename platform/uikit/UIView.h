#pragma once
// Stands for the part of UIKit's view system the runtime uses: a retained tree of views placed by
// centre, bounds and transform (the frame is computed from them, as in UIKit), with alpha, tags,
// hit testing through transforms, autoresizing, touch delivery, layout passes, windows with a root
// view controller, and controls with target-action. A view's bounds origin is where its content
// starts; drawing is clipped to each view's bounds. The game's picture is
// the GL view's own (its layer presents it); views that show something over it (UIImageView)
// draw themselves through a UIGraphicsContext over a picture of the screen when the host
// composes one (drawOverlayViews). Touches are routed as UIKit routes them: a touch goes to the
// view hit at its begin and stays with it until it ends.
//
// Main thread only. Views are shared: a superview keeps its subviews, a subview knows its
// superview without keeping it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {

class UIView;
class UIWindow;

// One finger (or the mouse) on the screen.
class UITouch {
public:
    UITouch(uint64_t identity, CGPoint windowLocation, double timestamp)
        : identity(identity), windowLocation(windowLocation), timestamp(timestamp) {}
    // The platform's identity of the touch object: stable from its begin to its end.
    uint64_t identity;
    CGPoint windowLocation;
    double timestamp;  // seconds
    UIView* view = nullptr;  // the view hit at the begin
    // The location in `target`'s coordinates (the touch's own view when null).
    CGPoint locationInView(const UIView* target) const;
};

using UITouchSet = std::vector<UITouch*>;

// UIViewAutoresizing: which of a view's margins and sizes follow its superview's size.
enum UIViewAutoresizing : uint32_t {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

class UIView : public std::enable_shared_from_this<UIView> {
public:
    explicit UIView(CGRect frame = {});
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // The box around the view in its superview's coordinates: the bounds' size about the centre,
    // through the transform. Setting it sets the centre and the bounds' size (with a transform
    // other than the identity UIKit leaves the result undefined; here the size is taken as the
    // untransformed one). A change of size asks for a layout and autoresizes the subviews.
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return boundsRect; }
    void setBounds(CGRect bounds);
    CGPoint center() const { return centerPoint; }
    void setCenter(CGPoint center) { centerPoint = center; }
    // Applied about the centre.
    CGAffineTransform transform() const { return viewTransform; }
    void setTransform(CGAffineTransform transform) { viewTransform = transform; }

    void addSubview(const std::shared_ptr<UIView>& view);
    // Inserts at `index` of the subviews (clamped to their count); below or above a sibling (at
    // the back or the front when `sibling` is not a subview).
    void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void removeFromSuperview();
    UIView* superview() const { return parent; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return children; }
    bool isDescendantOfView(const UIView* view) const;
    // The window at the root of this view's tree, or null.
    UIWindow* window();
    int tag() const { return viewTag; }
    void setTag(int value) { viewTag = value; }
    // The first view of this tree with the tag, the view itself first, then depth first; null.
    UIView* viewWithTag(int tag);

    bool isHidden() const { return hidden; }
    void setHidden(bool value) { hidden = value; }
    // 0..1 (clamped); multiplies what the view and its subviews draw. Below 0.01 the view takes
    // no touches, as in UIKit.
    float alpha() const { return viewAlpha; }
    void setAlpha(float value);
    // How the view follows its superview's size changes (UIViewAutoresizing bits), and whether
    // its own subviews follow its changes (on by default).
    uint32_t autoresizingMask() const { return resizing; }
    void setAutoresizingMask(uint32_t value) { resizing = value; }
    bool autoresizesSubviews() const { return resizesSubviews; }
    void setAutoresizesSubviews(bool value) { resizesSubviews = value; }
    bool isUserInteractionEnabled() const { return interactive; }
    void setUserInteractionEnabled(bool value) { interactive = value; }
    bool isMultipleTouchEnabled() const { return multipleTouch; }
    void setMultipleTouchEnabled(bool value) { multipleTouch = value; }
    float contentScaleFactor() const { return scale; }
    virtual void setContentScaleFactor(float value) { scale = value; }
    // RGBA, 0..1; what the host clears behind the view. Transparent by default.
    float backgroundColor[4] = {0, 0, 0, 0};

    // From this view's bounds to its superview's bounds, and to the root of its tree.
    CGAffineTransform transformToSuperview() const;
    CGAffineTransform transformToRoot() const;
    // Points between this view's coordinates and the window's (the root of its tree).
    CGPoint convertToWindow(CGPoint point) const;
    CGPoint convertFromWindow(CGPoint point) const;
    CGRect convertRectToWindow(CGRect rect) const;
    CGRect convertRectFromWindow(CGRect rect) const;

    // Whether a point of this view's coordinates is inside it: within the bounds by default.
    virtual bool pointInside(CGPoint point) const;
    // The deepest visible (alpha at least 0.01), interactive view whose pointInside holds for the
    // point (in this view's coordinates), later subviews first, through their transforms; null
    // when none. A subview outside its superview's bounds is not reached, as in UIKit.
    virtual UIView* hitTest(CGPoint point);

    // Layout: setNeedsLayout marks, layoutIfNeeded runs layoutSubviews on marked views of the
    // tree, parents first.
    void setNeedsLayout() { needsLayout = true; }
    bool needsLayoutPass() const { return needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Whether the view has something of its own to draw over the screen's picture, and the
    // drawing, as UIKit's drawRect: does it: the context's user space is the view's bounds in
    // points, clipped to them, and `rect` is the part to draw (the whole bounds here). Views
    // here show nothing of their own by default.
    virtual bool hasOverlayContent() const { return false; }
    virtual void drawRect(UIGraphicsContext& context, CGRect rect) {}

    // Touch delivery; nothing by default.
    virtual void touchesBegan(const UITouchSet& touches) {}
    virtual void touchesMoved(const UITouchSet& touches) {}
    virtual void touchesEnded(const UITouchSet& touches) {}
    virtual void touchesCancelled(const UITouchSet& touches) {}

private:
    void autoresizeSubviews(CGSize oldSize);
    size_t indexOf(const UIView* view) const;
    void insertSubviewNextTo(const std::shared_ptr<UIView>& view, const UIView* sibling, bool above);

    CGPoint centerPoint;
    CGRect boundsRect;
    CGAffineTransform viewTransform;
    UIView* parent = nullptr;
    std::vector<std::shared_ptr<UIView>> children;
    float viewAlpha = 1;
    int viewTag = 0;
    uint32_t resizing = UIViewAutoresizingNone;
    bool resizesSubviews = true;
    bool hidden = false;
    bool interactive = true;
    bool multipleTouch = false;
    bool needsLayout = true;
    float scale = 1;
};

// The interface orientations a view controller allows, UIKit's mask bits.
enum UIInterfaceOrientationMask : uint32_t {
    UIInterfaceOrientationMaskPortrait = 1u << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    UIInterfaceOrientationMaskAll = 0x1eu,
};

class UIViewController {
public:
    virtual ~UIViewController() = default;
    const std::shared_ptr<UIView>& view() const { return rootView; }
    void setView(std::shared_ptr<UIView> view) { rootView = std::move(view); }

    // What the controller asks of the screen. Nothing here rotates or draws a status bar; the
    // answers are kept for the host to honour where it can.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual bool shouldAutorotate() const { return true; }
    virtual uint32_t supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAll; }

private:
    std::shared_ptr<UIView> rootView;
};

enum class UITouchPhase { Began, Moved, Ended, Cancelled };

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame) : UIView(frame) {}

    void setRootViewController(std::shared_ptr<UIViewController> controller);
    const std::shared_ptr<UIViewController>& rootViewController() const { return root; }
    // Makes this the application's key window.
    void makeKeyAndVisible();

    // A touch event from the host: the touches of one phase, in window points. Began touches are
    // hit-tested and stay with their view; the others go to the view their touch began in.
    // Touches with an unknown identity outside a begin are dropped.
    void sendTouches(UITouchPhase phase, const std::vector<UITouch>& touches);
    // Cancels every touch in progress (the application left the foreground).
    void cancelAllTouches(double timestamp);

private:
    std::shared_ptr<UIViewController> root;
    std::vector<UITouch> live;  // touches in progress, each with its view
};

enum UIControlEvents : uint32_t {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchUpInside = 1u << 6,
};

// A view that turns touches into actions sent to its targets. A disabled control still takes the
// touches that hit it (they reach nothing under it) but sends no actions; touch-up-inside is sent
// only when the touch ends inside the control.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl&)>;
    using UIView::UIView;

    void addTarget(Action action, uint32_t events);
    void sendActionsForControlEvents(uint32_t events);
    bool isEnabled() const { return enabled; }
    virtual void setEnabled(bool value) { enabled = value; }

    void touchesBegan(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;

private:
    std::vector<std::pair<uint32_t, Action>> targets;
    bool enabled = true;
};

// Draws every visible view of `root`'s tree that has content of its own over the picture (which
// shows root's bounds), parents before their subviews and earlier subviews before later ones, as
// UIKit stacks them, each through a context of its own (UIGraphicsPictureRenderer). A hidden view
// hides its subviews. True when any view drew; the picture is not touched when none has content.
bool drawOverlayViews(UIView& root, UIScreenPicture& picture);
// Whether drawOverlayViews would draw anything.
bool hasOverlayViews(const UIView& root);

}  // namespace velmo::platform
