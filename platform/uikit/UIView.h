#pragma once
// Stands for the part of UIKit's view system the runtime uses: a retained tree of views placed by
// centre, bounds and transform (the frame is computed from them, as in UIKit), with alpha, tags,
// hit testing through transforms, autoresizing, touch delivery, layout passes and layer looks
// (CALayer.h); windows (UIWindow.h), controllers (UIViewController.h) and controls with
// target-action (UIControl.h) build on it. A view's
// bounds origin is where its content starts. The game's picture is the GL view's own (its layer
// presents it); what views show over it (layer looks, images, text) each window draws with cairo
// into a picture of its own, redrawn only when something in its tree changed, and the host blends
// the windows' pictures over the game's, back to front (UIApplication::composeWindows). Touches
// are routed as UIKit routes them: a touch goes to the view hit at its begin, in the front-most
// window that has one there, and stays with it until it ends; a view that does not handle
// touches itself passes them to its superview, as UIKit's responder chain does (a card's label
// to the card, the card to its row, the row to its table).
//
// Main thread only. Views are shared: a superview keeps its subviews, a subview knows its
// superview without keeping it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/PremultipliedPixels.h"
#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {

class UILabel;
class UIScrollView;
class UIView;
class UIWindow;
class UITapGestureRecognizer;

// One finger (or the mouse) on the screen.
class UITouch {
public:
    UITouch(uint64_t identity, CGPoint windowLocation, double timestamp)
        : identity(identity), windowLocation(windowLocation), timestamp(timestamp) {}
    // The platform's identity of the touch object: stable from its begin to its end.
    uint64_t identity;
    CGPoint windowLocation;
    // Where the touch began, in window points (a tap is a touch that stayed near it).
    CGPoint beganLocation;
    double timestamp;  // seconds
    UIView* view = nullptr;  // the view hit at the begin
    // The location in `target`'s coordinates (the touch's own view when null).
    CGPoint locationInView(const UIView* target) const;
};

using UITouchSet = std::vector<UITouch*>;

// UIViewAnimationOptions: the ones the views use. The curve is ease-in-out by default.
enum UIViewAnimationOptions : uint32_t {
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionCurveEaseInOut = 0u << 16,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,
};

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

// The caret moves of a hardware keyboard's editing keys: the left and right arrows by one
// character, Home and End to the start and end of the line, the up and down arrows to the line
// above and below.
enum class UITextMove { Left, Right, LineStart, LineEnd, Up, Down };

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
    void setCenter(CGPoint center);
    // Applied about the centre.
    CGAffineTransform transform() const { return viewTransform; }
    void setTransform(CGAffineTransform transform);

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
    // What tests and assistive tools find the view by (UIAccessibilityIdentification).
    const std::string& accessibilityIdentifier() const { return accessibilityId; }
    void setAccessibilityIdentifier(std::string value) { accessibilityId = std::move(value); }
    // What the view says it shows, for assistive tools and tests: a label's text, a button's
    // current title, a field's text (its placeholder when empty); empty for plain views.
    virtual std::string accessibilityLabel() const { return {}; }
    // Whether a touch on it would do anything at all (a disabled control's does not).
    virtual bool isEnabledForInteraction() const { return true; }
    // The class and outlet name a layout file gave the view (empty for views made in code), so
    // that screens can be inspected by the names their layout files use.
    const std::string& layoutClassName() const { return layoutClass; }
    const std::string& outletName() const { return layoutOutlet; }
    void setLayoutNames(std::string className, std::string outlet) {
        layoutClass = std::move(className);
        layoutOutlet = std::move(outlet);
    }
    // The first view of this tree with the tag, the view itself first, then depth first; null.
    UIView* viewWithTag(int tag);

    bool isHidden() const { return hidden; }
    void setHidden(bool value);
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
    // Whether the view says it fills its bounds with opaque colour (UIKit's opaque, true by
    // default); kept for those who ask (the SDK's choice of a top window), not used to draw.
    bool isOpaque() const { return opaque; }
    void setOpaque(bool value) { opaque = value; }
    bool isUserInteractionEnabled() const { return interactive; }
    void setUserInteractionEnabled(bool value) { interactive = value; }
    bool isMultipleTouchEnabled() const { return multipleTouch; }
    void setMultipleTouchEnabled(bool value) { multipleTouch = value; }
    // While an exclusive-touch view holds a touch, no other view of its window takes a new one
    // (and it takes none while another view holds one).
    bool isExclusiveTouch() const { return exclusiveTouch; }
    void setExclusiveTouch(bool value) { exclusiveTouch = value; }
    float contentScaleFactor() const { return scale; }
    virtual void setContentScaleFactor(float value) { scale = value; }
    // RGBA, 0..1; what the host clears behind the GL view (whose picture is the game's, not
    // drawn by the window). The colour a view shows behind its content is its layer's
    // (layer().setBackgroundColor), which UIKit's backgroundColor property also sets.
    float backgroundColor[4] = {0, 0, 0, 0};

    // The layer's looks (corners, border, shadow, mask); clipsToBounds is its masksToBounds.
    CALayer& layer() { return viewLayer; }
    const CALayer& layer() const { return viewLayer; }
    bool clipsToBounds() const { return viewLayer.masksToBounds(); }
    void setClipsToBounds(bool value) { viewLayer.setMasksToBounds(value); }

    // Something this view shows changed: its window's picture is drawn again at the next
    // composition. The geometry, looks and subview setters call it themselves.
    void setNeedsDisplay();
    // Whether anything in the tree rooted here changed since the last call (the root's flag).
    bool takeDisplayChange();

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
    // Whether the view draws anything: its own content or its layer's looks.
    bool drawsSomething() const { return hasOverlayContent() || viewLayer.hasLooks(); }

    // What the drawing uses instead of the model while a block animation runs (UIView::animate,
    // UIViewAnimation.h): the presentation's alpha and its geometry. The model otherwise.
    float presentationAlpha() const;
    CGAffineTransform presentationTransformToSuperview() const;
    CGRect presentationBounds() const;

    // Block animations (UIViewAnimation.cpp): the changes the block makes to centres, bounds
    // (frames), alphas and transforms of shared views take effect in the model at once and are
    // shown moving from where they were over `duration` seconds after `delay`, on the process
    // clock (platform::Clock, which tests and the headless host step). The completion runs once
    // every change of the block has ended, with true when none was replaced by a later
    // animation or set outright; a block that changes nothing completes at the next tick.
    // Progress is computed, and completions run, in tickAnimations (the host calls it each frame).
    struct Presentation;
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, double delay, uint32_t options, Animations animations,
                        Completion completion = nullptr);
    static void animate(double duration, Animations animations, Completion completion = nullptr) {
        animate(duration, 0, 0, std::move(animations), std::move(completion));
    }
    // The spring form: `damping` 1 settles without overshoot, less overshoots; `velocity` is the
    // start speed in whole distances a second.
    static void animateWithSpring(double duration, double delay, float damping, float velocity, uint32_t options,
                                  Animations animations, Completion completion = nullptr);
    // Advances every running animation to the clock's time; true while any runs.
    static bool tickAnimations();

    // The responder's part (UIResponder): the application has at most one first responder, the
    // view keyboard text goes to (UIApplication::insertText). Becoming it asks the view
    // (canBecomeFirstResponder) and makes the current one resign first; a view that will not
    // resign keeps it. A destroyed or removed first responder stops being it.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder() == this; }
    static UIView* firstResponder();
    // Makes the first responder in this tree resign (with `force` without asking it); true when
    // none is left in the tree.
    bool endEditing(bool force);
    // UIKeyInput: text typed while this is the first responder ("\n" for the return key) and
    // the backspace key. Nothing by default.
    virtual void insertText(std::string_view text) {}
    virtual void deleteBackward() {}
    // A hardware keyboard's editing keys: the forward delete, and the caret moves (with `extend`,
    // shift held, they grow or shrink the selection from its anchor instead). Nothing by default.
    virtual void deleteForward() {}
    virtual void moveCaret(UITextMove move, bool extend) {}
    // UITextInput's marked text: what an input method composes, shown until committed.
    virtual void setMarkedText(std::string_view text) {}
    virtual bool hasMarkedText() const { return false; }

    // Insets of the window's safe area (the screen profile's, UIScreen::safeAreaInsets), zero
    // for a view outside a window; as in UIKit, only the parts the view overlaps.
    UIEdgeInsets safeAreaInsets();

    // Tap recognisers (UIGestureRecognizer.h): the view keeps them; a tap that ends on the view
    // or a subview fires the nearest one, unless an enabled control lies between.
    void addGestureRecognizer(const std::shared_ptr<UITapGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UITapGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UITapGestureRecognizer>>& gestureRecognizers() const { return recognizers; }
    // Whether the view's own handling of a tap wins over its ancestors' recognisers (an enabled
    // control's does, as UIKit lets buttons keep their taps).
    virtual bool keepsTapsFromRecognizers() const { return false; }

    // What a view of the kit is, for code that walks a tree without type information (the
    // touch routing, the screens' layout check): null for other views.
    virtual UIScrollView* asScrollView() { return nullptr; }
    virtual const UILabel* asLabel() const { return nullptr; }
    // Whether the touches it takes go on to its superview, as UIKit's responder chain passes them:
    // true unless the view handles them itself (controls, scroll views, web views, the game).
    virtual bool passesTouchesUp() const { return true; }
    // Whether a drag that starts on it inside a scroll view goes to the scroll view once past the
    // touch slop, its own touch cancelled, as UIKit's scroll views take drags from controls.
    virtual bool yieldsDragsToScrollView() const { return false; }

    // Touch delivery: on to the superview by default.
    virtual void touchesBegan(const UITouchSet& touches);
    virtual void touchesMoved(const UITouchSet& touches);
    virtual void touchesEnded(const UITouchSet& touches);
    virtual void touchesCancelled(const UITouchSet& touches);

protected:
    // The view's half of becoming and leaving the first responder (its delegate calls).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    void autoresizeSubviews(CGSize oldSize);
    size_t indexOf(const UIView* view) const;
    void insertSubviewNextTo(const std::shared_ptr<UIView>& view, const UIView* sibling, bool above);

    friend class UIViewAnimator;
    friend class CALayer;

    CALayer viewLayer{*this};
    // Set on the root of a tree when something in it changed (setNeedsDisplay).
    bool displayChanged = true;
    // Non-null while a block animation moves one of the view's properties.
    std::unique_ptr<Presentation> presented;
    CGPoint centerPoint;
    CGRect boundsRect;
    CGAffineTransform viewTransform;
    UIView* parent = nullptr;
    // Counts the view's insertions: a removal tells by it whether the view was placed again while
    // its first responder's end of editing ran.
    uint32_t placements = 0;
    std::vector<std::shared_ptr<UIView>> children;
    std::vector<std::shared_ptr<UITapGestureRecognizer>> recognizers;
    std::string accessibilityId;
    std::string layoutClass;
    std::string layoutOutlet;
    float viewAlpha = 1;
    int viewTag = 0;
    uint32_t resizing = UIViewAutoresizingNone;
    bool resizesSubviews = true;
    bool hidden = false;
    bool interactive = true;
    bool multipleTouch = false;
    bool exclusiveTouch = false;
    bool opaque = true;
    bool needsLayout = true;
    float scale = 1;
};

// Draws the view and its subviews into the context, whose user space is the view's bounds: for
// each view its layer's shadow and background, its content (drawRect, cut to its bounds), its
// subviews in order (cut to the rounded bounds when it clips) and its border, as Core Animation
// stacks them. A hidden or transparent view draws nothing, its subviews included; alpha
// multiplies down the tree. Presentation values of running animations are drawn.
void drawViewHierarchy(UIView& view, UIGraphicsContext& context, float alpha = 1);

// Draws `root`'s tree over the picture (which shows root's bounds) as drawViewHierarchy does.
// True when any view drew; the picture is not touched when none draws anything.
bool drawOverlayViews(UIView& root, UIScreenPicture& picture);
// Whether drawOverlayViews would draw anything.
bool hasOverlayViews(const UIView& root);

// Snapshots a view and its subviews (the view's bounds at `scale` pixels a point, clear where
// nothing is drawn) into a PNG file; false, with a log line, when it cannot be made or written.
bool writeViewPNG(UIView& view, const std::string& path, float scale);

}  // namespace velmo::platform
