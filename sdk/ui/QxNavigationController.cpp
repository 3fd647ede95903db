/*
 * Sets the bar's grey shadow line once the view loads. On every push after the first, it gives the
 * new screen a back button that pops one level and hides the tab bar.
 */
#include "sdk/ui/QxNavigationController.h"

#include "platform/uikit/UIButton.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

void QxNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    _initUI();
}

void QxNavigationController::_initUI() {
    // The bar is white with black titles already; the line under it is the light grey one.
    setShadowImage(imageWithColor(colorWithHexString("#f0f0f0")));
}

void QxNavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool) {
    // The root push finds no children yet, so it gets no back button; a null controller is passed
    // on unchanged.
    if (controller && !childViewControllers().empty()) {
        addbackBtn(*controller);
        controller->hidesBottomBarWhenPushed = true;
    }
    // The caller's animated flag is ignored: every push animates.
    UINavigationController::pushViewController(controller, true);
}

void QxNavigationController::addbackBtn(UIViewController& controller) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 25));
    button->setImage(sdkImageNamed("Qx_nav_back.png"), UIControlStateNormal);
    button->setAccessibilityIdentifier("Qx_nav_back");
    onTap(*button, *this, &QxNavigationController::backBtnClick);
    controller.navigationItem().leftView = button;
}

void QxNavigationController::backBtnClick() { popViewControllerAnimated(true); }

}  // namespace velmo::sdk
