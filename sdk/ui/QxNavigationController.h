#pragma once
// The navigation of the login window and of each user-centre tab: a white bar with black titles
// and a light grey line under it, a back button on every screen pushed after the root (which also
// hides the tab bar while it is shown), and pushes that always animate. Main thread only.

#include <memory>

#include "platform/uikit/UINavigationController.h"

namespace velmo::sdk {

class QxNavigationController : public platform::UINavigationController {
public:
    using platform::UINavigationController::UINavigationController;

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<platform::UIViewController>& controller, bool animated) override;
    void addbackBtn(platform::UIViewController& controller);
    void backBtnClick();

private:
    void _initUI();
};

}  // namespace velmo::sdk
