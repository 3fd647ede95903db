#pragma once
// Stands for UIViewController (UIViewController.cpp): a view loaded on demand, the appearance
// calls in UIKit's order, children, and presenting and dismissing other controllers; with the
// orientation and presentation values and the items its bars show. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

// The interface orientations a view controller allows, UIKit's mask bits.
enum UIInterfaceOrientationMask : uint32_t {
    UIInterfaceOrientationMaskPortrait = 1u << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    UIInterfaceOrientationMaskAll = 0x1eu,
};

// One orientation of the interface (UIKit's values).
enum class UIInterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

class UINavigationController;
class UITabBarController;

// UIModalPresentationStyle: full screen hides the presenter (it disappears); over full screen
// leaves it showing under the presented view.
// A custom presentation leaves the presenter showing too (the presented view draws what it wants
// over it).
enum class UIModalPresentationStyle { FullScreen = 0, Custom = 4, OverFullScreen = 5 };
// How a presented view comes in: at once here, or fading in over 0.3 s when animated.
enum class UIModalTransitionStyle { CoverVertical = 0, CrossDissolve = 2 };

// The parts of a UINavigationItem the bars show: the title and custom views for the bar's sides.
struct UINavigationItem {
    std::string title;
    // Shown in the bar's middle in place of the title when set.
    std::shared_ptr<UIView> titleView;
    std::shared_ptr<UIView> leftView;
    std::shared_ptr<UIView> rightView;
};

class UIImage;

// What a tab bar shows for a controller: its title and its images, plain and selected.
struct UITabBarItem {
    std::string title;
    std::shared_ptr<UIImage> image;
    std::shared_ptr<UIImage> selectedImage;
};

// A view loaded on demand, the appearance
// calls in UIKit's order (viewWillAppear, viewDidAppear, viewWillDisappear, viewDidDisappear,
// each once per change, only while the controller's view is in a window), children, and
// presenting and dismissing other controllers over the presenter's window with completions.
// Transitions are not animated here: an animated one takes effect at once, as with animations
// off; its completion runs after it.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    virtual ~UIViewController();
    // The view, null until it is loaded or set (the shell sets its own).
    const std::shared_ptr<UIView>& view() const { return rootView; }
    void setView(std::shared_ptr<UIView> view) { rootView = std::move(view); }
    bool isViewLoaded() const { return rootView != nullptr; }
    // Loads the view when there is none: loadView, then viewDidLoad.
    const std::shared_ptr<UIView>& loadViewIfNeeded();
    // Makes the view: the view loader's when one is set (a storyboard scene's), else a plain view
    // the size of the screen.
    virtual void loadView();
    void setViewLoader(std::function<std::shared_ptr<UIView>(UIViewController&)> loader) {
        viewLoader = std::move(loader);
    }
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    const std::string& title() const { return controllerTitle; }
    void setTitle(std::string value);
    UINavigationItem& navigationItem() { return item; }
    UITabBarItem& tabBarItem() { return tabItem; }

    // Children: the parent keeps them; their views are the parent's to place.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children; }
    UIViewController* parentViewController() const { return parent; }
    // The navigation controller this controller is in (itself for one), or null.
    UINavigationController* navigationController();
    virtual UINavigationController* asNavigationController() { return nullptr; }
    // The tab bar controller this controller is in, or null.
    UITabBarController* tabBarController();
    virtual UITabBarController* asTabBarController() { return nullptr; }

    // Shows `controller`'s view over this controller's window, filling it; the presented
    // controller appears, the presenter disappears when the style is full screen, then the
    // completion runs. Refused with a log line (no completion) when this controller's view is in
    // no window or it already presents one.
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    // Pushed onto a navigation controller inside a tab bar controller, the tab bar hides while
    // this controller is in the stack.
    bool hidesBottomBarWhenPushed = false;
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Sent to the presenter or the presented controller: the presented one disappears and goes,
    // then the completion runs. Sent to a child (a tab's navigation controller, the controller in
    // it), it is the nearest ancestor that presents or is presented that answers. Subclasses may
    // change what it does (the SDK's user centre does); with nothing to dismiss, nothing happens
    // and the completion does not run.
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return presented; }
    UIViewController* presentingViewController() const { return presenter; }

    // The appearance calls, each only when the state changes (containers forward them).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppearing() const { return appearance == Appearance::Appearing || appearance == Appearance::Shown; }

    // What the controller asks of the screen. Nothing here rotates or draws a status bar; the
    // answers are kept for the host to honour where it can.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual bool shouldAutorotate() const { return true; }
    virtual uint32_t supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAll; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientation::Portrait;
    }

protected:
    // The child whose view a container shows now: it appears and disappears with the container.
    virtual UIViewController* shownChild() const { return nullptr; }
    // Swaps a child's view for another's inside this controller's view (at `frame`, below
    // `below`), with the appearance calls in UIKit's order while this controller is shown.
    void swapChildView(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
                       CGRect frame, const UIView* below, bool animated);
    // The title changed (a navigation controller shows its top one's).
    virtual void titleDidChange() {
        if (parent)
            parent->titleDidChange();
    }

private:
    enum class Appearance { Hidden, Appearing, Shown, Disappearing };

    std::shared_ptr<UIView> rootView;
    std::function<std::shared_ptr<UIView>(UIViewController&)> viewLoader;
    std::string controllerTitle;
    UINavigationItem item;
    UITabBarItem tabItem;
    UIViewController* parent = nullptr;
    std::vector<std::shared_ptr<UIViewController>> children;
    std::shared_ptr<UIViewController> presented;
    UIViewController* presenter = nullptr;
    Appearance appearance = Appearance::Hidden;
    bool appearanceAnimated = false;
};

}  // namespace velmo::platform
