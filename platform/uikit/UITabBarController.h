#pragma once
// Stands for UITabBarController as the SDK's user centre uses it: one child controller per tab, a
// bar of buttons at the bottom (49 points above the screen's safe-area inset) showing each
// child's tab bar item, its image over its title, the selected one in the tint colour with its
// selected image, a line along the bar's top edge (the shadow image), and the selected child's
// view filling the rest. Selecting another tab swaps the views with the
// appearance calls in UIKit's order; selecting the selected tab again changes nothing but tells
// the delegate. More-tabs overflow, badges and customising are left out. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

class UITabBarController : public UIViewController {
public:
    static constexpr float kBarHeight = 49;
    // Points between an item's image and its title.
    static constexpr float kStackGap = 2;

    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return tabs; }
    size_t selectedIndex() const { return selected; }
    // Out of range is ignored.
    void setSelectedIndex(size_t index);
    UIViewController* selectedViewController() const { return selected < tabs.size() ? tabs[selected].get() : nullptr; }

    // The bar: its background, and the title colours of the selected and other tabs.
    UIView& tabBar();
    UIColor tintColor = UIColor::systemBlueColor();
    UIColor unselectedItemTintColor = UIColor::colorWithWhite(0.57f);
    // The line along the bar's top, at the image's own height (null: none).
    void setShadowImage(std::shared_ptr<UIImage> image);
    // Told after a tab is chosen by a tap (not by code), as tabBarController:didSelectViewController:.
    std::function<void(UIViewController&)> didSelectViewController;

    void loadView() override;
    UITabBarController* asTabBarController() override { return this; }
    // Hides the bar, the selected child's view taking its place (hidesBottomBarWhenPushed).
    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const { return barHidden; }

protected:
    UIViewController* shownChild() const override { return selectedViewController(); }

private:
    void layoutBar();
    CGRect contentFrame() const;
    void showItems();

    std::vector<std::shared_ptr<UIViewController>> tabs;
    std::vector<std::shared_ptr<UIButton>> buttons;
    std::shared_ptr<UIView> bar;
    std::shared_ptr<UIImageView> shadow;
    size_t selected = 0;
    bool barHidden = false;
};

}  // namespace velmo::platform
