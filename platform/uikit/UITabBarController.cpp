/*
 * Builds the tab controller's views and keeps them in step with its children. loadView makes a
 * full-screen container, pins a bar to its bottom, fills the bar with one button per child, and
 * shows the selected child's view above it. tabs, selected and buttons are shared by
 * setViewControllers, setSelectedIndex and showItems. Before the view loads those calls only
 * change the model, and loadView later builds from it. The buttons are rebuilt from scratch on
 * each change of children or selection, so their colours and images follow the selected index.
 */
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

void UITabBarController::loadView() {
    auto container = std::make_shared<UIView>(UIScreen::mainBounds());
    setView(container);
    // The bar must exist before layoutBar and contentFrame run, because contentFrame reads the
    // bar's frame.
    bar = std::make_shared<UIView>();
    bar->layer().setBackgroundColor(UIColor::whiteColor());
    container->addSubview(bar);
    bar->setHidden(barHidden);
    layoutBar();
    showItems();
    // With no children, no child view is shown.
    if (selected < tabs.size())
        swapChildView(nullptr, tabs[selected], contentFrame(), bar.get(), false);
}

UIView& UITabBarController::tabBar() {
    loadViewIfNeeded();
    return *bar;
}

CGRect UITabBarController::contentFrame() const {
    CGRect b = view()->bounds();
    // The child's height stops at the bar's top. On an 844-high screen with a 34-point bottom
    // inset, the bar is 83 high at y 761, so the child gets 761 points.
    return CGRectMake(0, 0, b.size.width, barHidden ? b.size.height : std::max(0.0f, bar->frame().origin.y));
}

void UITabBarController::setTabBarHidden(bool hidden) {
    if (hidden == barHidden)
        return;
    barHidden = hidden;
    // Before the view loads, only the flag changes; loadView applies it to the new bar.
    if (!bar)
        return;
    bar->setHidden(hidden);
    if (UIViewController* shown = selectedViewController(); shown && shown->view())
        shown->view()->setFrame(contentFrame());
}

void UITabBarController::setShadowImage(std::shared_ptr<UIImage> image) {
    loadViewIfNeeded();
    if (!shadow) {
        shadow = std::make_shared<UIImageView>();
        shadow->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        bar->addSubview(shadow);
    }
    shadow->setImage(image);
    shadow->setHidden(!image);
    // The line spans the bar's width and takes the image's height, or 0 when there is no image.
    shadow->setFrame(CGRectMake(0, 0, bar->bounds().size.width, image ? image->size().height : 0));
}

void UITabBarController::layoutBar() {
    CGRect b = view()->bounds();
    float height = kBarHeight + UIScreen::safeAreaInsets().bottom;
    // The flexible top margin keeps the bar on the bottom edge when the container's height
    // changes.
    bar->setFrame(CGRectMake(0, std::max(0.0f, b.size.height - height), b.size.width, height));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers) {
    // The old child is captured before the children are removed, so swapChildView can take its
    // view out.
    std::shared_ptr<UIViewController> old = selected < tabs.size() ? tabs[selected] : nullptr;
    for (auto& tab : tabs)
        tab->removeFromParentViewController();
    tabs.clear();
    for (auto& controller : controllers) {
        // Null and duplicate children are dropped: [a, a, null, b] gives two tabs.
        if (controller && std::find(tabs.begin(), tabs.end(), controller) == tabs.end()) {
            addChildViewController(controller);
            tabs.push_back(controller);
        }
    }
    selected = 0;
    if (!bar)
        return;
    showItems();
    swapChildView(old, tabs.empty() ? nullptr : tabs[0], contentFrame(), bar.get(), false);
}

void UITabBarController::setSelectedIndex(size_t index) {
    // Reselecting the current tab changes nothing here. A tap on it still reaches
    // didSelectViewController through the button's target.
    if (index >= tabs.size() || index == selected)
        return;
    std::shared_ptr<UIViewController> from = selected < tabs.size() ? tabs[selected] : nullptr;
    selected = index;
    if (bar) {
        swapChildView(from, tabs[index], contentFrame(), bar.get(), false);
        showItems();
    }
}

void UITabBarController::showItems() {
    for (auto& button : buttons)
        button->removeFromSuperview();
    buttons.clear();
    if (tabs.empty())
        return;
    // The bar is split evenly: 375 points across 3 tabs gives buttons 125 wide.
    float width = bar->bounds().size.width / float(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) {
        const UITabBarItem& item = tabs[i]->tabBarItem();
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(width * float(i), 0, width, kBarHeight));
        button->setTitle(item.title, UIControlStateNormal);
        button->titleLabel().setFont(UIFont::systemFontOfSize(10));
        bool isSelected = i == selected;
        button->setTitleColor(isSelected ? tintColor : unselectedItemTintColor, UIControlStateNormal);
        std::shared_ptr<UIImage> image = isSelected && item.selectedImage ? item.selectedImage : item.image;
        if (image) {
            button->setImage(image, UIControlStateNormal);
            // Stacked, as a portrait tab bar shows its items: the image over the title.
            CGSize picture = image->size();
            CGSize text = button->titleLabel().intrinsicContentSize();
            float gap = kStackGap / 2;
            // Negative insets move the title below the image and the image above the title,
            // instead of side by side, with half the gap on each.
            button->setTitleEdgeInsets(UIEdgeInsets{0, -picture.width, -picture.height - gap, 0});
            button->setImageEdgeInsets(UIEdgeInsets{-text.height - gap, 0, 0, -text.width});
        }
        button->setSelected(isSelected);
        // The closure holds `this` raw and uses it only after the weak pointer locks.
        std::weak_ptr<UIViewController> weak = weak_from_this();
        button->addTarget(
            [weak, this, i](UIControl&) {
                // The bar's buttons may outlive the controller in a window's tree.
                if (!weak.lock())
                    return;
                setSelectedIndex(i);
                // The index is checked again, because setSelectedIndex ignores an index that is
                // out of range.
                if (didSelectViewController && i < tabs.size())
                    didSelectViewController(*tabs[i]);
            },
            UIControlEventTouchUpInside);
        bar->addSubview(button);
        buttons.push_back(button);
    }
}

}  // namespace velmo::platform
