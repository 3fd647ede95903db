/*
 * Runs a stack of child controllers under a bar view that holds a centred title label, a back
 * button and the top controller's optional left, right and title views. A push or pop changes the
 * stack first and then calls show, which swaps the child's view into the area below the bar and
 * refreshes the bar through showTop. Before the view loads, pushes and bar settings are only
 * recorded, and loadView applies them. Rotation questions go to the top controller.
 */
#include "platform/uikit/UINavigationController.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

// A null root leaves the stack empty, so the first push becomes the bottom of the stack.
UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
    if (root) {
        addChildViewController(root);
        stack.push_back(std::move(root));
    }
}

void UINavigationController::loadView() {
    auto container = std::make_shared<UIView>(UIScreen::mainBounds());
    setView(container);
    bar = std::make_shared<UIView>(CGRectMake(0, 0, container->bounds().size.width, kBarHeight));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->layer().setBackgroundColor(UIColor::whiteColor());
    // The title is inset 60 points on each side so it clears the 60-point back button; on a
    // 375-wide bar it spans x 60 to 315.
    barTitle = std::make_shared<UILabel>(CGRectMake(60, 0, bar->bounds().size.width - 120, kBarHeight));
    barTitle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    barTitle->setFont(UIFont::boldSystemFontOfSize(17));
    barTitle->setTextAlignment(NSTextAlignment::Center);
    bar->addSubview(barTitle);
    back = UIButton::buttonWithType(UIButtonType::System);
    back->setFrame(CGRectMake(0, 0, 60, kBarHeight));
    back->setTitle("\u2039", UIControlStateNormal);
    back->titleLabel().setFont(UIFont::systemFontOfSize(28));
    // A tap pops the top page; at the root the pop returns early and nothing happens.
    back->addTarget([this](UIControl&) { popViewControllerAnimated(true); }, UIControlEventTouchUpInside);
    bar->addSubview(back);
    container->addSubview(bar);
    // Applies a setNavigationBarHidden call made before the view existed.
    bar->setHidden(barHidden);
    // Pushes made before loading skipped show, so the top page is shown here with no outgoing
    // page.
    if (!stack.empty())
        show(nullptr, stack.back(), false);
}

UIView& UINavigationController::navigationBar() {
    loadViewIfNeeded();
    return *bar;
}

void UINavigationController::setNavigationBarHidden(bool value) {
    barHidden = value;
    // Before loading, only barHidden is stored, and loadView applies it.
    if (bar) {
        bar->setHidden(value);
        if (shadow)
            shadow->setHidden(value);
        // The top page is refitted because contentFrame depends on barHidden.
        if (UIViewController* top = topViewController(); top && top->view())
            top->view()->setFrame(contentFrame());
    }
}

void UINavigationController::setBarButtonTitleColor(UIColor color) {
    loadViewIfNeeded();
    // Only the back button takes the colour; custom left and right views keep their own.
    back->setTitleColor(color, UIControlStateNormal);
}

UIColor UINavigationController::barButtonTitleColor() const {
    // Before the view loads there is no button, so the default blue is reported.
    return back ? back->titleColorForState(UIControlStateNormal) : UIColor::systemBlueColor();
}

UIButton& UINavigationController::backButton() {
    loadViewIfNeeded();
    return *back;
}

CGRect UINavigationController::contentFrame() const {
    CGRect b = view()->bounds();
    float top = barHidden ? 0 : kBarHeight;
    // With 375x667 bounds and the bar shown, this gives (0, 44, 375, 623); bounds shorter than the
    // bar give a height of 0.
    return CGRectMake(0, top, b.size.width, std::max(0.0f, b.size.height - top));
}

void UINavigationController::showTop() {
    // Before loadView there is no bar or label, and loadView calls show later.
    if (!bar)
        return;
    UIViewController* top = topViewController();
    // The navigation item's title wins over the controller's title; an empty stack shows no text.
    std::string title = top ? (top->navigationItem().title.empty() ? top->title() : top->navigationItem().title) : "";
    barTitle->setText(title);
    // A left item stands where the back button would, as in UIKit, at the bar's margin.
    std::shared_ptr<UIView> left = top ? top->navigationItem().leftView : nullptr;
    // Views are only swapped when the item changes, so repeated title updates do not re-add or
    // reposition the same view.
    if (shownLeftView != left) {
        if (shownLeftView)
            shownLeftView->removeFromSuperview();
        shownLeftView = left;
        if (left) {
            CGRect f = left->frame();
            // The item is centred vertically: a 30-point-tall item gets y = 7.
            left->setFrame(CGRectMake(kBarMargin, (kBarHeight - f.size.height) / 2, f.size.width, f.size.height));
            bar->addSubview(left);
        }
    }
    // The back button is hidden at the root and whenever the top page has a left item.
    back->setHidden(stack.size() < 2 || left);
    // A right item stands at the bar's other margin and keeps to it as the bar widens.
    std::shared_ptr<UIView> right = top ? top->navigationItem().rightView : nullptr;
    if (shownRightView != right) {
        if (shownRightView)
            shownRightView->removeFromSuperview();
        shownRightView = right;
        if (right) {
            CGRect f = right->frame();
            // On a 375-wide bar, a 40-wide item gets x = 319, and the flexible left margin keeps
            // it at the right edge.
            right->setFrame(CGRectMake(bar->bounds().size.width - kBarMargin - f.size.width, (kBarHeight - f.size.height) / 2,
                                       f.size.width, f.size.height));
            right->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
            bar->addSubview(right);
        }
    }
    std::shared_ptr<UIView> titleView = top ? top->navigationItem().titleView : nullptr;
    if (shownTitleView != titleView) {
        if (shownTitleView)
            shownTitleView->removeFromSuperview();
        shownTitleView = titleView;
        if (titleView) {
            CGRect b = bar->bounds();
            titleView->setCenter(CGPoint{b.midX(), b.midY()});
            // Flexible margins on both sides keep the title view centred as the bar widens.
            titleView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
            bar->addSubview(titleView);
        }
    }
    barTitle->setHidden(titleView != nullptr);
    // A controller in the stack that hides the bottom bar hides its tab bar while it is there.
    if (UITabBarController* tabs = tabBarController()) {
        // The search starts after the root, so the root's own flag is ignored, and a flagged page
        // anywhere above the root hides the tab bar.
        bool hide = std::any_of(stack.begin() + 1, stack.end(),
                                [](const auto& c) { return c->hidesBottomBarWhenPushed; });
        tabs->setTabBarHidden(stack.size() > 1 && hide);
    }
}

void UINavigationController::setShadowImage(std::shared_ptr<UIImage> image) {
    loadViewIfNeeded();
    if (!image) {
        if (shadow)
            shadow->removeFromSuperview();
        shadow.reset();
        return;
    }
    // The line lies under the bar, over the top of the page, and takes no touches, as UIKit's.
    if (!shadow) {
        shadow = std::make_shared<UIImageView>();
        shadow->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        shadow->setUserInteractionEnabled(false);
        shadow->setHidden(barHidden);
        // The line is placed above the bar in the container at y = kBarHeight, so it sits over the
        // page's top edge.
        view()->insertSubviewAbove(shadow, bar.get());
    }
    shadow->setImage(image);
    // The frame is recomputed on each call so the line takes the new image's height; its width
    // follows the bar through autoresizing.
    shadow->setFrame(CGRectMake(0, kBarHeight, bar->bounds().size.width, image->size().height));
}

void UINavigationController::show(const std::shared_ptr<UIViewController>& from,
                                  const std::shared_ptr<UIViewController>& to, bool animated) {
    // The incoming page gets contentFrame only when both it and this view exist; otherwise it gets
    // an empty rect.
    swapChildView(from, to, to && view() ? contentFrame() : CGRect{}, bar.get(), animated);
    // The appearance calls may have shown or hidden the bar (a page that hides it while it is
    // shown brings it back as it goes): the new top page takes the room the bar leaves now.
    if (to && view() && to->isViewLoaded())
        to->view()->setFrame(contentFrame());
    showTop();
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    // A null controller, or one already in the stack, is ignored, so a controller appears at most
    // once.
    if (!controller || std::find(stack.begin(), stack.end(), controller) != stack.end())
        return;
    std::shared_ptr<UIViewController> from = stack.empty() ? nullptr : stack.back();
    // The controller is added and pushed before show, so topViewController already names it when
    // showTop runs.
    addChildViewController(controller);
    stack.push_back(controller);
    if (isViewLoaded())
        show(from, controller, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped.
    if (stack.size() < 2)
        return nullptr;
    std::shared_ptr<UIViewController> from = stack.back();
    stack.pop_back();
    if (isViewLoaded())
        show(from, stack.back(), animated);
    // The popped controller leaves its parent only after its view has been swapped out.
    from->removeFromParentViewController();
    return from;
}

void UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack.size() < 2)
        return;
    std::shared_ptr<UIViewController> from = stack.back();
    // Only the old top is passed to show, since its view is the one in place; the others just
    // leave as children afterwards.
    std::vector<std::shared_ptr<UIViewController>> gone(stack.begin() + 1, stack.end());
    stack.resize(1);
    if (isViewLoaded())
        show(from, stack.back(), animated);
    for (auto& controller : gone)
        controller->removeFromParentViewController();
}

bool UINavigationController::shouldAutorotate() const {
    // With an empty stack, the base controller decides.
    return stack.empty() ? UIViewController::shouldAutorotate() : stack.back()->shouldAutorotate();
}

uint32_t UINavigationController::supportedInterfaceOrientations() const {
    return stack.empty() ? UIViewController::supportedInterfaceOrientations()
                         : stack.back()->supportedInterfaceOrientations();
}

}  // namespace velmo::platform
