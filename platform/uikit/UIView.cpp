/*
 * Keeps a tree of views whose geometry is stored as centre, bounds and transform, with the frame
 * worked out from them. It handles insertion and removal of subviews, the single application-wide
 * first responder, hit testing and point conversion through each ancestor's transform,
 * autoresizing, layout passes and drawing a tree into a graphics context. Every setter that
 * changes what is shown marks the root of the tree with setNeedsDisplay, so a later
 * takeDisplayChange on that root tells whether its picture must be redrawn. Geometry and alpha
 * setters call UIViewAnimator::willChange before writing the model, so a running animation block
 * still sees the old value. Removing a view that holds the first responder ends editing first, and
 * gives up if the handlers that runs moved the view themselves.
 */
#include "platform/uikit/UIView.h"

#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::platform {

// A null target falls back to the touch's own view; when that is null too, the window location
// comes back unchanged.
CGPoint UITouch::locationInView(const UIView* target) const {
    if (!target)
        target = view;
    return target ? target->convertFromWindow(windowLocation) : windowLocation;
}

// The default handlers climb the superview chain, so a touch no view handles is dropped at the
// root.
void UIView::touchesBegan(const UITouchSet& touches) {
    if (parent)
        parent->touchesBegan(touches);
}

void UIView::touchesMoved(const UITouchSet& touches) {
    if (parent)
        parent->touchesMoved(touches);
}

void UIView::touchesEnded(const UITouchSet& touches) {
    if (parent)
        parent->touchesEnded(touches);
}

void UIView::touchesCancelled(const UITouchSet& touches) {
    if (parent)
        parent->touchesCancelled(touches);
}

// The centre is the frame's midpoint and the bounds start at zero: frame {10,20,100,40} gives
// centre (60,40) and bounds {0,0,100,40}.
UIView::UIView(CGRect frame)
    : centerPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
      boundsRect{{0, 0}, frame.size} {}

namespace {

// The application's first responder; a view clears it when it goes.
UIView* gFirstResponder = nullptr;

}  // namespace

// The global is cleared without calling didResignFirstResponder. Children and recognisers drop
// their back pointers so none points at this freed view.
UIView::~UIView() {
    if (gFirstResponder == this)
        gFirstResponder = nullptr;
    for (auto& child : children)
        child->parent = nullptr;
    for (auto& recognizer : recognizers)
        recognizer->attached = nullptr;
}

UIView* UIView::firstResponder() { return gFirstResponder; }

// The order matters: an existing responder that refuses to resign keeps the role, and this view is
// told only after the global points at it.
bool UIView::becomeFirstResponder() {
    if (gFirstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (gFirstResponder && !gFirstResponder->resignFirstResponder())
        return false;
    gFirstResponder = this;
    didBecomeFirstResponder();
    return true;
}

// A view that is not the first responder has nothing to give up and reports success.
bool UIView::resignFirstResponder() {
    if (gFirstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    gFirstResponder = nullptr;
    didResignFirstResponder();
    return true;
}

// isDescendantOfView counts the view itself, so a first responder ending its own editing is
// covered. A forced end skips canResignFirstResponder but still calls didResignFirstResponder.
bool UIView::endEditing(bool force) {
    UIView* responder = gFirstResponder;
    if (!responder || !responder->isDescendantOfView(this))
        return true;
    // Forced, the responder is not asked, as UIKit does it.
    if (!force)
        return responder->resignFirstResponder();
    gFirstResponder = nullptr;
    responder->didResignFirstResponder();
    return true;
}

// Each inset is how far the view's box in window coordinates reaches past the matching edge of the
// window's safe rectangle, never below zero. With a top screen inset of 44, a view at window y 0
// gets top 44, and one at y 100 gets 0.
UIEdgeInsets UIView::safeAreaInsets() {
    UIWindow* host = window();
    if (!host)
        return UIEdgeInsets{};
    UIEdgeInsets screen = UIScreen::safeAreaInsets();
    CGRect safe = UIEdgeInsetsInsetRect(host->bounds(), screen);
    CGRect mine = convertRectToWindow(bounds());
    return UIEdgeInsets{std::max(0.0f, safe.minY() - mine.minY()), std::max(0.0f, safe.minX() - mine.minX()),
                        std::max(0.0f, mine.maxY() - safe.maxY()), std::max(0.0f, mine.maxX() - safe.maxX())};
}

// Only the root's flag is kept, because takeDisplayChange is read on the root. A detached view
// marks itself, and insertSubview marks the new parent's root.
void UIView::setNeedsDisplay() {
    UIView* root = this;
    while (root->parent)
        root = root->parent;
    root->displayChanged = true;
}

// The flag is read and cleared together. It starts true, so the first call after construction
// reports a change.
bool UIView::takeDisplayChange() {
    bool changed = displayChanged;
    displayChanged = false;
    return changed;
}

// willChange runs before the assignment so the animator can take the old centre as the start of
// the move.
void UIView::setCenter(CGPoint center) {
    if (centerPoint == center)
        return;
    UIViewAnimator::willChange(*this);
    centerPoint = center;
    setNeedsDisplay();
}

// No equality check here: setting the same transform still notifies the animator and marks the
// tree.
void UIView::setTransform(CGAffineTransform transform) {
    UIViewAnimator::willChange(*this);
    viewTransform = transform;
    setNeedsDisplay();
}

// Hidden is not announced to the animator, so it switches at once even inside an animation block.
void UIView::setHidden(bool value) {
    if (hidden == value)
        return;
    hidden = value;
    setNeedsDisplay();
}

// The bounds' origin plays no part. With bounds size 100x40 and centre (60,40) the frame is
// {10,20,100,40}; a quarter turn gives a 40x100 box around the same centre.
CGRect UIView::frame() const {
    CGRect around{{-boundsRect.size.width / 2, -boundsRect.size.height / 2}, boundsRect.size};
    if (!viewTransform.isIdentity())
        around = CGRectApplyAffineTransform(around, viewTransform);
    return CGRectOffset(around, centerPoint.x, centerPoint.y);
}

// Only the size is taken from the frame, so under a rotation the frame read back is not the one
// set.
void UIView::setFrame(CGRect frame) {
    setCenter(CGPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    setBounds(CGRect{boundsRect.origin, frame.size});
}

// A change of origin only (scrolling content) just redraws. A change of size also marks the view
// for layout and resizes the subviews against the size they were laid out for.
void UIView::setBounds(CGRect bounds) {
    if (boundsRect == bounds)
        return;
    UIViewAnimator::willChange(*this);
    CGSize old = boundsRect.size;
    boundsRect = bounds;
    setNeedsDisplay();
    if (old.width != bounds.size.width || old.height != bounds.size.height) {
        needsLayout = true;
        if (resizesSubviews)
            autoresizeSubviews(old);
    }
}

namespace {

// UIKit's autoresizing along one axis: the superview's change of size is shared among the
// flexible parts (leading margin, size, trailing margin) in proportion to their sizes before
// the change, or evenly when those are all zero. The view's size never goes below zero.
void resizeAxis(float& leading, float& size, float parentOld, float parentNew, bool flexLeading,
                bool flexSize, bool flexTrailing) {
    // The trailing margin's share is not written back; it is whatever the new parent size leaves.
    // With the parent going 300 to 400, leading 20, width 100 and a flexible width and right
    // margin, the parts are 100 and 180: the width grows by about 35.7 and the leading margin
    // stays 20.
    float delta = parentNew - parentOld;
    if (delta == 0 || !(flexLeading || flexSize || flexTrailing))
        return;
    float trailing = parentOld - leading - size;
    float parts[3] = {flexLeading ? leading : 0, flexSize ? size : 0, flexTrailing ? trailing : 0};
    bool flexible[3] = {flexLeading, flexSize, flexTrailing};
    float total = parts[0] + parts[1] + parts[2];
    int count = int(flexLeading) + int(flexSize) + int(flexTrailing);
    float share[3];
    for (int i = 0; i < 3; ++i)
        share[i] = !flexible[i] ? 0 : total > 0 ? delta * parts[i] / total : delta / float(count);
    leading += share[0];
    size = std::max(0.0f, size + share[1]);
}

}  // namespace

void UIView::autoresizeSubviews(CGSize oldSize) {
    for (auto& child : children) {
        uint32_t mask = child->resizing;
        if (mask == UIViewAutoresizingNone)
            continue;
        // The untransformed box, as UIKit resizes by centre and bounds: a child's transform
        // (one held off its place to animate in) must not move it each time.
        CGSize size = child->boundsRect.size;
        // The box is rebuilt from centre and untransformed size in the superview's coordinates,
        // the same box setFrame would take.
        CGRect f{{child->centerPoint.x - size.width / 2, child->centerPoint.y - size.height / 2}, size};
        resizeAxis(f.origin.x, f.size.width, oldSize.width, boundsRect.size.width,
                   mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
                   mask & UIViewAutoresizingFlexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, oldSize.height, boundsRect.size.height,
                   mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
                   mask & UIViewAutoresizingFlexibleBottomMargin);
        // Both setters notify the animator, so inside a block the child's move and resize animate.
        // A size change also recurses into the child's own subviews.
        child->setCenter(CGPoint{f.midX(), f.midY()});
        child->setBounds(CGRect{child->boundsRect.origin, f.size});
    }
}

void UIView::setAlpha(float value) {
    // NaN becomes 0 and the rest is clamped, so 1.5 is stored as 1. The comparison comes after the
    // clamp so repeated out-of-range values mark nothing.
    value = std::isnan(value) ? 0 : std::clamp(value, 0.0f, 1.0f);
    if (value == viewAlpha)
        return;
    UIViewAnimator::willChange(*this);
    viewAlpha = value;
    setNeedsDisplay();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    // Appended last: drawn on top and hit-tested first.
    insertSubview(view, children.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) {
    // A view cannot hold itself or one of its ancestors.
    if (!view || isDescendantOfView(view.get()))
        return;
    // The local copy keeps the view alive while it is erased from a vector that may hold its only
    // other owner.
    std::shared_ptr<UIView> keep = view;
    if (keep->parent == this) {
        // Moving among its siblings keeps the view in its window: a first responder stays one.
        std::erase(children, keep);
    } else {
        // Moving from another parent goes through removeFromSuperview, which can end editing and
        // run handlers.
        keep->removeFromSuperview();
    }
    keep->parent = this;
    // removeFromSuperview compares this count to tell whether the view was placed again during its
    // end of editing.
    ++keep->placements;
    // The index is clamped after the erase, so it counts the remaining siblings: in [A,B,C],
    // inserting A at 2 gives [B,C,A].
    children.insert(children.begin() + std::ptrdiff_t(std::min(index, children.size())), keep);
    keep->needsLayout = true;
    setNeedsDisplay();
}

size_t UIView::indexOf(const UIView* view) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == view)
            return i;
    }
    // The count itself means not found; callers test against children.size().
    return children.size();
}

void UIView::insertSubviewNextTo(const std::shared_ptr<UIView>& view, const UIView* sibling, bool above) {
    if (!view || view.get() == sibling)
        return;
    // Removing first means the sibling's index is read without the view among the children. Unlike
    // insertSubview's same-parent path, this goes through removeFromSuperview.
    if (view->parent == this)
        view->removeFromSuperview();
    size_t at = indexOf(sibling);
    // A missing sibling puts the view at the front when above and at the back when below. In
    // [A,B,C], X below B lands at index 1: [A,X,B,C].
    if (at == children.size())
        insertSubview(view, above ? at : 0);
    else
        insertSubview(view, above ? at + 1 : at);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    insertSubviewNextTo(view, sibling, false);
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    insertSubviewNextTo(view, sibling, true);
}

void UIView::bringSubviewToFront(const UIView* view) {
    if (size_t at = indexOf(view); at < children.size())
        insertSubview(std::shared_ptr<UIView>(children[at]), children.size());
}

void UIView::sendSubviewToBack(const UIView* view) {
    if (size_t at = indexOf(view); at < children.size())
        insertSubview(std::shared_ptr<UIView>(children[at]), 0);
}

void UIView::removeFromSuperview() {
    if (!parent)
        return;
    // A first responder taken out of its window stops being one. Its end of editing runs the
    // application's handlers, which may remove the view themselves or place it again (a script
    // that shows the keyboard bar as the bar's field ends editing): what they did is the latest
    // word, and this removal has nothing left to do.
    if (gFirstResponder && gFirstResponder->isDescendantOfView(this)) {
        // Parent and placement count are taken before endEditing, whose handlers may remove or
        // reinsert this view.
        const UIView* from = parent;
        const uint32_t placed = placements;
        endEditing(true);
        if (parent != from || placements != placed)
            return;
    }
    parent->setNeedsDisplay();
    auto& siblings = parent->children;
    UIView* self = this;
    // The parent is cleared before the erase because the erase may release the last owner and
    // destroy this view; nothing touches members after it.
    parent = nullptr;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [self](const std::shared_ptr<UIView>& v) { return v.get() == self; }),
                   siblings.end());
}

bool UIView::isDescendantOfView(const UIView* view) const {
    // The walk starts at the view itself, so a view counts as its own descendant. A null argument
    // never matches.
    for (const UIView* v = this; v; v = v->parent) {
        if (v == view)
            return true;
    }
    return false;
}

UIWindow* UIView::window() {
    UIView* view = this;
    while (view->parent)
        view = view->parent;
    // Only windows are roots of what the application shows.
    for (UIWindow* w : UIApplication::shared().windows()) {
        if (w == view)
            return w;
    }
    return nullptr;
}

UIView* UIView::viewWithTag(int tag) {
    // Untagged views have tag 0, so a search for 0 usually returns the view it starts at.
    if (viewTag == tag)
        return this;
    for (auto& child : children) {
        if (UIView* found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

CGAffineTransform UIView::transformToSuperview() const {
    // Bounds to a frame about the origin, through the transform, then to the centre.
    CGAffineTransform t = CGAffineTransformMakeTranslation(-boundsRect.origin.x - boundsRect.size.width / 2,
                                                           -boundsRect.origin.y - boundsRect.size.height / 2);
    t = CGAffineTransformConcat(t, viewTransform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(centerPoint.x, centerPoint.y));
}

CGAffineTransform UIView::transformToRoot() const {
    CGAffineTransform t = CGAffineTransformIdentity;
    // Own transform first, then each ancestor's. The root's own transform is never applied, so the
    // result is in the root's bounds coordinates.
    for (const UIView* view = this; view && view->parent; view = view->parent)
        t = CGAffineTransformConcat(t, view->transformToSuperview());
    return t;
}

CGPoint UIView::convertToWindow(CGPoint point) const {
    return CGPointApplyAffineTransform(point, transformToRoot());
}

CGPoint UIView::convertFromWindow(CGPoint point) const {
    return CGPointApplyAffineTransform(point, CGAffineTransformInvert(transformToRoot()));
}

// A rectangle through a transform that turns it is the box around the result, as CoreGraphics
// answers.
CGRect UIView::convertRectToWindow(CGRect rect) const {
    return CGRectApplyAffineTransform(rect, transformToRoot());
}

CGRect UIView::convertRectFromWindow(CGRect rect) const {
    // The inverse of a turning transform also gives the box around the result, not the exact
    // shape.
    return CGRectApplyAffineTransform(rect, CGAffineTransformInvert(transformToRoot()));
}

bool UIView::pointInside(CGPoint point) const {
    // The test is in bounds coordinates, so a shifted bounds origin shifts the accepted area with
    // the content.
    return boundsRect.contains(point);
}

UIView* UIView::hitTest(CGPoint point) {
    // Any failing test excludes the whole subtree, which is why a subview outside its superview's
    // bounds is never reached. Model values are used here, not presentation ones.
    if (hidden || !interactive || viewAlpha < 0.01f || !pointInside(point))
        return nullptr;
    // Walking in reverse tests the front-most subview first; each point is taken into the child's
    // bounds through the inverse of its transform.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UIView* child = it->get();
        CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(child->transformToSuperview()));
        if (UIView* hit = child->hitTest(local))
            return hit;
    }
    return this;
}

void UIView::layoutIfNeeded() {
    if (needsLayout) {
        // The flag is cleared before layoutSubviews, so a layoutSubviews that marks its own view
        // again is laid out on the next pass instead of looping.
        needsLayout = false;
        layoutSubviews();
    }
    // A layout pass may change the children; walk a copy.
    std::vector<std::shared_ptr<UIView>> walk = children;
    for (auto& child : walk)
        child->layoutIfNeeded();
}

// ---- Drawing -------------------------------------------------------------------------------------

void drawViewHierarchy(UIView& view, UIGraphicsContext& context, float alpha) {
    // A hidden view returns before any state is saved, so its subviews are skipped too.
    if (view.isHidden())
        return;
    alpha *= view.presentationAlpha();
    // The negated test also stops on NaN alpha.
    if (!(alpha > 0))
        return;
    const CALayer& layer = view.layer();
    CGRect bounds = view.presentationBounds();
    UIBezierPath shape{bounds, layer.cornerRadius(), layer.maskedCorners()};
    // This save pairs with the final restore, keeping the alpha and the mask clip away from the
    // siblings drawn next.
    context.saveGState();
    context.setAlpha(alpha);
    if (layer.hasMask()) {
        const UIBezierPath& mask = layer.mask();
        context.clipToRoundedRect(mask.rect, mask.cornerRadius, mask.corners);
    }
    if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear()) {
        UIColor color = layer.shadowColor();
        // The shadow colour's alpha is scaled by the layer's opacity: a colour of alpha 0.5 at
        // opacity 0.4 draws at 0.2.
        context.drawShadow(shape, color.colorWithAlphaComponent(color.alpha * layer.shadowOpacity()),
                           layer.shadowRadius(), layer.shadowOffset(), layer.backgroundColor().alpha >= 1);
    }
    if (!layer.backgroundColor().isClear())
        context.fillRoundedRect(bounds, shape.cornerRadius, layer.backgroundColor(), shape.corners);
    if (view.hasOverlayContent() && !bounds.isEmpty()) {
        context.saveGState();
        // Content is always clipped to the bounds, and rounded only when the layer masks to
        // bounds.
        if (layer.masksToBounds())
            context.clipToRoundedRect(bounds, shape.cornerRadius, shape.corners);
        else
            context.clipToRect(bounds);
        view.drawRect(context, bounds);
        context.restoreGState();
    }
    if (!view.subviews().empty()) {
        context.saveGState();
        if (layer.masksToBounds())
            context.clipToRoundedRect(bounds, shape.cornerRadius, shape.corners);
        // A view may change its subviews while drawing: walk a copy.
        std::vector<std::shared_ptr<UIView>> children = view.subviews();
        // Each child gets its own saved state with its presentation transform, so its user space
        // is its own bounds; the alpha passed down keeps multiplying.
        for (auto& child : children) {
            context.saveGState();
            context.concatCTM(child->presentationTransformToSuperview());
            drawViewHierarchy(*child, context, alpha);
            context.restoreGState();
        }
        context.restoreGState();
    }
    // The border lies inside the bounds, over the subviews.
    if (float width = layer.borderWidth(); width > 0 && !layer.borderColor().isClear()) {
        // The stroke is centred on a rectangle inset by half the width, so its outer edge lies on
        // the bounds. Bounds 100x40 with width 4 and radius 10 give a 96x36 path of radius 8.
        CGRect inner = CGRectInset(bounds, width / 2, width / 2);
        if (!inner.isEmpty() && inner.size.width > 0 && inner.size.height > 0)
            context.strokeRoundedRect(inner, std::max(0.0f, shape.cornerRadius - width / 2), layer.borderColor(),
                                      width, shape.corners);
        else
            context.fillRoundedRect(bounds, shape.cornerRadius, layer.borderColor(), shape.corners);
    }
    context.restoreGState();
}

bool drawOverlayViews(UIView& root, UIScreenPicture& picture) {
    // The check comes first so the picture is not opened when nothing would draw.
    if (!hasOverlayViews(root))
        return false;
    CGRect bounds = root.bounds();
    std::unique_ptr<UIGraphicsPictureRenderer> renderer = UIGraphicsPictureRenderer::open(picture, bounds.size);
    if (!renderer)
        return false;
    std::unique_ptr<UIGraphicsContext> context = renderer->makeContext(CGRect{{0, 0}, bounds.size});
    // Shifting by the bounds' origin puts that origin at the picture's corner.
    context->translateBy(-bounds.origin.x, -bounds.origin.y);
    drawViewHierarchy(root, *context);
    return true;
}

bool hasOverlayViews(const UIView& root) {
    // The same early exits as drawViewHierarchy, so a hidden or transparent view prunes its whole
    // subtree here too.
    if (root.isHidden() || root.presentationAlpha() <= 0)
        return false;
    if (root.drawsSomething())
        return true;
    return std::any_of(root.subviews().begin(), root.subviews().end(),
                       [](const std::shared_ptr<UIView>& child) { return hasOverlayViews(*child); });
}

bool writeViewPNG(UIView& view, const std::string& path, float scale) {
    CGRect bounds = view.bounds();
    std::unique_ptr<UIGraphicsImageRenderer> renderer = UIGraphicsImageRenderer::make(bounds.size, scale);
    if (!renderer) {
        systemLog("writeViewPNG: nothing to snapshot for %s", path.c_str());
        return false;
    }
    {
        // The context lives only inside this block, so it is gone before the renderer writes the
        // file.
        std::unique_ptr<UIGraphicsContext> context = renderer->makeContext();
        context->translateBy(-bounds.origin.x, -bounds.origin.y);
        drawViewHierarchy(view, *context);
    }
    return renderer->writePNG(path);
}

}  // namespace velmo::platform
