/*
 * Sets up the navigation controller the pay centre is shown in. After the standard load it styles
 * the bar, and the orientation to present in is taken from whichever controller is on top of the
 * stack.
 */
#include "sdk/core/views/QxBaseNav.h"

namespace velmo::sdk {

using namespace platform;

void QxBaseNav::viewDidLoad() {
    UINavigationController::viewDidLoad();
    initView();
}

void QxBaseNav::initView() {
    setBarButtonTitleColor(UIColor::blackColor());
    navigationBar().layer().setBackgroundColor(UIColor::whiteColor());
}

// With an empty stack this falls back to the base controller's own choice.
UIInterfaceOrientation QxBaseNav::preferredInterfaceOrientationForPresentation() const {
    // shouldAutorotate and the orientation mask already follow the top controller.
    return viewControllers().empty() ? UINavigationController::preferredInterfaceOrientationForPresentation()
                                     : viewControllers().back()->preferredInterfaceOrientationForPresentation();
}

}  // namespace velmo::sdk
