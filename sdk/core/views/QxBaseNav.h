#pragma once
// The navigation controller the pay centre is presented in: a white bar, and the top controller
// decides rotation, the orientations and the one to present in, so the pay centre and the pages
// it pushes keep their own rules. Main thread only.

#include "platform/uikit/UINavigationController.h"

namespace velmo::sdk {

class QxBaseNav : public platform::UINavigationController {
public:
    using UINavigationController::UINavigationController;

    void viewDidLoad() override;
    // The bar's button items black for the normal state, the bar white.
    void initView();
    platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
};

}  // namespace velmo::sdk
