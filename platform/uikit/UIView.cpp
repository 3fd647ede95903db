#include "platform/uikit/UIView.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

CGPoint UITouch::locationInView(const UIView* target) const {
    if (!target)
        target = view;
    return target ? target->convertFromWindow(windowLocation) : windowLocation;
}

UIView::UIView(CGRect frame) : frameRect(frame) {}

UIView::~UIView() {
    for (auto& child : children)
        child->parent = nullptr;
}

void UIView::setFrame(CGRect frame) {
    bool resized = frame.size.width != frameRect.size.width ||
                   frame.size.height != frameRect.size.height;
    frameRect = frame;
    if (resized)
        needsLayout = true;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    if (!view || view.get() == this)
        return;
    std::shared_ptr<UIView> keep = view;
    keep->removeFromSuperview();
    keep->parent = this;
    children.push_back(keep);
    keep->needsLayout = true;
}

void UIView::removeFromSuperview() {
    if (!parent)
        return;
    auto& siblings = parent->children;
    UIView* self = this;
    parent = nullptr;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [self](const std::shared_ptr<UIView>& v) { return v.get() == self; }),
                   siblings.end());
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

CGPoint UIView::convertToWindow(CGPoint point) const {
    for (const UIView* view = this; view && view->parent; view = view->parent) {
        point.x += view->frameRect.origin.x;
        point.y += view->frameRect.origin.y;
    }
    return point;
}

CGPoint UIView::convertFromWindow(CGPoint point) const {
    CGPoint origin = convertToWindow(CGPoint{0, 0});
    return CGPoint{point.x - origin.x, point.y - origin.y};
}

CGRect UIView::convertRectToWindow(CGRect rect) const {
    rect.origin = convertToWindow(rect.origin);
    return rect;
}

CGRect UIView::convertRectFromWindow(CGRect rect) const {
    rect.origin = convertFromWindow(rect.origin);
    return rect;
}

UIView* UIView::hitTest(CGPoint point) {
    if (hidden || !interactive || !bounds().contains(point))
        return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UIView* child = it->get();
        CGPoint local{point.x - child->frameRect.origin.x, point.y - child->frameRect.origin.y};
        if (UIView* hit = child->hitTest(local))
            return hit;
    }
    return this;
}

void UIView::layoutIfNeeded() {
    if (needsLayout) {
        needsLayout = false;
        layoutSubviews();
    }
    // A layout pass may change the children; walk a copy.
    std::vector<std::shared_ptr<UIView>> walk = children;
    for (auto& child : walk)
        child->layoutIfNeeded();
}

// ---- Overlay drawing -----------------------------------------------------------------------------

namespace {

bool drawTree(UIView& view, CGPoint origin, UIGraphicsPictureRenderer& renderer) {
    if (view.isHidden())
        return false;
    bool drew = false;
    CGSize size = view.frame().size;
    if (view.hasOverlayContent() && size.width > 0 && size.height > 0) {
        std::unique_ptr<UIGraphicsContext> context = renderer.makeContext(CGRect{origin, size});
        view.drawRect(*context, view.bounds());
        drew = true;
    }
    // A view may change its subviews while drawing: walk a copy.
    std::vector<std::shared_ptr<UIView>> children = view.subviews();
    for (auto& child : children) {
        CGPoint at{origin.x + child->frame().origin.x, origin.y + child->frame().origin.y};
        drew |= drawTree(*child, at, renderer);
    }
    return drew;
}

}  // namespace

bool drawOverlayViews(UIView& root, UIScreenPicture& picture) {
    if (!hasOverlayViews(root))
        return false;
    std::unique_ptr<UIGraphicsPictureRenderer> renderer = UIGraphicsPictureRenderer::open(picture, root.bounds().size);
    return renderer && drawTree(root, CGPoint{0, 0}, *renderer);
}

bool hasOverlayViews(const UIView& root) {
    if (root.isHidden())
        return false;
    if (root.hasOverlayContent())
        return true;
    return std::any_of(root.subviews().begin(), root.subviews().end(),
                       [](const std::shared_ptr<UIView>& child) { return hasOverlayViews(*child); });
}

// ---- UIWindow -----------------------------------------------------------------------------------

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (root && root->view())
        root->view()->removeFromSuperview();
    root = std::move(controller);
    if (root && root->view()) {
        root->view()->setFrame(bounds());
        addSubview(root->view());
    }
}

void UIWindow::makeKeyAndVisible() {
    UIApplication::shared().setKeyWindow(this);
    setHidden(false);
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
            if (found != live.end())
                continue;
            UITouch touch = incoming;
            touch.view = hitTest(incoming.windowLocation);
            if (!touch.view)
                continue;
            live.push_back(touch);
            continue;
        }
        if (found == live.end())
            continue;
        found->windowLocation = incoming.windowLocation;
        found->timestamp = incoming.timestamp;
    }
    // Deliver per view.
    std::vector<UIView*> views;
    for (const UITouch& incoming : touches) {
        auto found = std::find_if(live.begin(), live.end(), [&](const UITouch& t) {
            return t.identity == incoming.identity;
        });
        if (found != live.end() && std::find(views.begin(), views.end(), found->view) == views.end())
            views.push_back(found->view);
    }
    for (UIView* view : views) {
        batch.clear();
        for (const UITouch& incoming : touches) {
            for (UITouch& t : live) {
                if (t.identity == incoming.identity && t.view == view)
                    batch.push_back(&t);
            }
        }
        switch (phase) {
        case UITouchPhase::Began: view->touchesBegan(batch); break;
        case UITouchPhase::Moved: view->touchesMoved(batch); break;
        case UITouchPhase::Ended: view->touchesEnded(batch); break;
        case UITouchPhase::Cancelled: view->touchesCancelled(batch); break;
        }
    }
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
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

void UIWindow::cancelAllTouches(double timestamp) {
    if (live.empty())
        return;
    std::vector<UITouch> all = live;
    for (UITouch& t : all)
        t.timestamp = timestamp;
    sendTouches(UITouchPhase::Cancelled, all);
}

// ---- UIControl ----------------------------------------------------------------------------------

void UIControl::addTarget(Action action, uint32_t events) {
    if (action)
        targets.emplace_back(events, std::move(action));
}

void UIControl::sendActionsForControlEvents(uint32_t events) {
    // An action may add targets: walk a copy.
    auto walk = targets;
    for (auto& [mask, action] : walk) {
        if (mask & events)
            action(*this);
    }
}

void UIControl::touchesBegan(const UITouchSet& touches) {
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesEnded(const UITouchSet& touches) {
    for (UITouch* touch : touches) {
        if (bounds().contains(touch->locationInView(this))) {
            sendActionsForControlEvents(UIControlEventTouchUpInside);
            return;
        }
    }
}

}  // namespace velmo::platform
