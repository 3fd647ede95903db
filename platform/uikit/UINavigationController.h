#pragma once
// Stands for UINavigationController: a stack of controllers whose top one's view fills the area
// under a 44-point bar (the bar shows the top's title or title view, its left item, and a back
// button that pops when the stack is deeper than one and the top has no left item). Pushing and popping run the
// appearance calls in UIKit's order while the navigation controller is shown (the new top's
// viewDidLoad when first needed, the old top's viewWillDisappear, the new top's viewWillAppear,
// the old top's viewDidDisappear, the new top's viewDidAppear). Transitions are not animated.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

class UINavigationController : public UIViewController {
public:
    static constexpr float kBarHeight = 44;
    // Where a controller's left item stands from the bar's left edge.
    static constexpr float kBarMargin = 16;

    explicit UINavigationController(std::shared_ptr<UIViewController> root = nullptr);

    // Subclasses may change what a push does (the SDK's navigation adds its back button).
    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The popped controller, or null at the root.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack; }
    UIViewController* topViewController() const { return stack.empty() ? nullptr : stack.back().get(); }

    // The bar: its background is the bar tint (white by default).
    UIView& navigationBar();
    bool isNavigationBarHidden() const { return barHidden; }
    void setNavigationBarHidden(bool value);
    // The line under the bar: the image stretched across the bar's width at its own height (null:
    // none).
    void setShadowImage(std::shared_ptr<UIImage> image);
    UIImageView* shadowImageView() const { return shadow.get(); }
    // The title colour of the bar's own button items for the normal state (UIBarButtonItem's
    // appearance): the back button's here; a controller's custom item keeps its own looks.
    void setBarButtonTitleColor(UIColor color);
    UIColor barButtonTitleColor() const;
    UIButton& backButton();

    UINavigationController* asNavigationController() override { return this; }
    void loadView() override;
    // The top controller decides (the SDK's pay navigation relies on it).
    bool shouldAutorotate() const override;
    uint32_t supportedInterfaceOrientations() const override;

protected:
    void titleDidChange() override { showTop(); }
    UIViewController* shownChild() const override { return topViewController(); }

private:
    // Swaps the top's view in and shows its title and items.
    void show(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
              bool animated);
    void showTop();
    CGRect contentFrame() const;

    std::vector<std::shared_ptr<UIViewController>> stack;
    std::shared_ptr<UIView> bar;
    std::shared_ptr<UILabel> barTitle;
    std::shared_ptr<UIView> shownTitleView;
    std::shared_ptr<UIView> shownLeftView;
    std::shared_ptr<UIView> shownRightView;
    std::shared_ptr<UIImageView> shadow;
    std::shared_ptr<UIButton> back;
    bool barHidden = false;
};

}  // namespace velmo::platform
