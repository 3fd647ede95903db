/*
 * Runs a view controller's life: the view is made on first request, and appearance moves through
 * Hidden, Appearing, Shown and Disappearing. beginAppearanceTransition sends each will call and
 * endAppearanceTransition sends each did call, and both pass down to the container's shownChild.
 * Children are owned by the parent's list and point back through a raw parent pointer; a presented
 * controller is owned by its presenter and points back to it the same way. Swapping child views,
 * presenting and dismissing all follow one order: begin the appearance changes, move the views,
 * then end them, so the did calls see the final view tree. Presentations take effect at once; only
 * a cross-dissolve fades, and its appearance calls do not wait for the fade.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::platform {

namespace {
// How long a cross-dissolving presentation takes to fade in.
constexpr double kCrossDissolveSeconds = 0.3;
}  // namespace

// The raw back pointers of children and of the presented controller are cleared, so they do not
// keep pointing at this controller once it is gone.
UIViewController::~UIViewController() {
    for (auto& child : children)
        child->parent = nullptr;
    if (presented)
        presented->presenter = nullptr;
}

// viewDidLoad runs once, because rootView is set after the first load; an overridden loadView that
// leaves it null still gets a screen-sized view.
const std::shared_ptr<UIView>& UIViewController::loadViewIfNeeded() {
    if (!rootView) {
        loadView();
        if (!rootView)
            rootView = std::make_shared<UIView>(UIScreen::mainBounds());
        viewDidLoad();
    }
    return rootView;
}

void UIViewController::loadView() {
    if (viewLoader)
        rootView = viewLoader(*this);
    if (!rootView)
        rootView = std::make_shared<UIView>(UIScreen::mainBounds());
}

void UIViewController::setTitle(std::string value) {
    controllerTitle = std::move(value);
    titleDidChange();
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    // Adding itself or a controller that is already its child does nothing. A child with another
    // parent leaves that parent first, so it sits in one list only.
    if (!child || child.get() == this || child->parent == this)
        return;
    child->removeFromParentViewController();
    child->parent = this;
    children.push_back(child);
}

void UIViewController::removeFromParentViewController() {
    if (!parent)
        return;
    auto& siblings = parent->children;
    UIViewController* self = this;
    // Holds a strong reference because erasing from the parent's list may release the last owner,
    // which would destroy this controller while the method still runs.
    std::shared_ptr<UIViewController> keep = shared_from_this();
    parent = nullptr;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [self](const std::shared_ptr<UIViewController>& c) { return c.get() == self; }),
                   siblings.end());
}

UINavigationController* UIViewController::navigationController() {
    // Starts at this controller itself, unlike tabBarController, which starts at the parent.
    for (UIViewController* c = this; c; c = c->parent) {
        if (UINavigationController* navigation = c->asNavigationController())
            return navigation;
    }
    return nullptr;
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Appearing and Shown both count as appearing, so a repeated begin in the same direction is
    // ignored and each will call goes out once per change.
    if (appearing == isAppearing())
        return;
    appearanceAnimated = animated;
    appearance = appearing ? Appearance::Appearing : Appearance::Disappearing;
    appearing ? viewWillAppear(animated) : viewWillDisappear(animated);
    if (UIViewController* child = shownChild())
        child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
    if (appearance == Appearance::Appearing) {
        appearance = Appearance::Shown;
        // The did call reports the animated flag stored by the matching begin.
        viewDidAppear(appearanceAnimated);
    } else if (appearance == Appearance::Disappearing) {
        appearance = Appearance::Hidden;
        viewDidDisappear(appearanceAnimated);
    } else {
        // With no transition under way there is nothing to finish, and the child is left alone.
        return;
    }
    if (UIViewController* child = shownChild())
        child->endAppearanceTransition();
}

void UIViewController::swapChildView(const std::shared_ptr<UIViewController>& from,
                                     const std::shared_ptr<UIViewController>& to, CGRect frame, const UIView* below,
                                     bool animated) {
    // The new child's view loads first (its viewDidLoad), then the appearance calls go out while
    // this controller is shown.
    if (to)
        to->loadViewIfNeeded();
    // Appearance calls go out only while this controller is appearing or shown; a hidden container
    // swaps the views silently.
    bool shown = isAppearing();
    if (shown) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    if (from && from->view())
        from->view()->removeFromSuperview();
    if (to && rootView) {
        to->view()->setFrame(frame);
        to->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        rootView->insertSubviewBelow(to->view(), below);
    }
    if (shown) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
}

UITabBarController* UIViewController::tabBarController() {
    for (UIViewController* c = parent; c; c = c->parent)
        if (UITabBarController* tabs = c->asTabBarController())
            return tabs;
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
    UIWindow* window = rootView ? rootView->window() : nullptr;
    // Refused when there is no controller, when it is this controller, when this view is in no
    // window, when this controller already presents one, or when the controller is already
    // presented elsewhere.
    if (!controller || controller.get() == this || !window || presented || controller->presenter) {
        systemLog("UIViewController: cannot present a controller %s",
                  !window ? "from one whose view is in no window" : "while one is presented or over itself");
        return;
    }
    presented = controller;
    controller->presenter = this;
    // Only a full-screen presentation sends the presenter its disappearance and hides its view;
    // the other styles leave it shown underneath.
    bool hides = controller->modalPresentationStyle == UIModalPresentationStyle::FullScreen;
    const std::shared_ptr<UIView>& view = controller->loadViewIfNeeded();
    controller->beginAppearanceTransition(true, animated);
    if (hides)
        beginAppearanceTransition(false, animated);
    view->setFrame(window->bounds());
    window->addSubview(view);
    // The alpha of 0 is set outside any animation block, so it takes effect at once; the block
    // then records 0 as its start and fades to 1 over kCrossDissolveSeconds.
    if (animated && controller->modalTransitionStyle == UIModalTransitionStyle::CrossDissolve) {
        std::shared_ptr<UIView> fading = view;
        fading->setAlpha(0);
        UIView::animate(kCrossDissolveSeconds, [fading] { fading->setAlpha(1); });
    }
    // The ends run right away, before any fade finishes, and only after them is the presenter's
    // view hidden.
    controller->endAppearanceTransition();
    if (hides) {
        endAppearanceTransition();
        rootView->setHidden(true);
    }
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // With nothing presented, the request goes to the presenter, which then dismisses this
    // controller, or else up to the parent. At the top of the chain nothing happens and the
    // completion is dropped.
    if (!presented) {
        if (presenter)
            presenter->dismissViewControllerAnimated(animated, std::move(completion));
        else if (parent)
            parent->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    // This local strong reference keeps the presented controller alive through presented.reset()
    // until the method ends.
    std::shared_ptr<UIViewController> going = presented;
    // Whatever the presented controller presents goes with it.
    if (going->presented)
        going->dismissViewControllerAnimated(false);
    // The presenter is unhidden and sent its appearance only when the presentation hid it,
    // matching presentViewController.
    bool hid = going->modalPresentationStyle == UIModalPresentationStyle::FullScreen;
    going->beginAppearanceTransition(false, animated);
    if (hid) {
        // The presenter's view is shown before its will-appear call, so that call sees it visible.
        rootView->setHidden(false);
        beginAppearanceTransition(true, animated);
    }
    if (going->rootView)
        going->rootView->removeFromSuperview();
    going->endAppearanceTransition();
    if (hid)
        endAppearanceTransition();
    // The links are cut last, after the did calls, so those calls still see the presentation in
    // place.
    presented.reset();
    going->presenter = nullptr;
    if (completion)
        completion();
}

}  // namespace velmo::platform
