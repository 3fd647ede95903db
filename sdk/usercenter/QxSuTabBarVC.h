#pragma once
// The user centre: five tabs, each in its own navigation (mine, welfare, tasks, strategy,
// customer service), presented full screen by the floating button. The task and service tabs are
// web pages on addresses built at creation (the task page's carries the login time and a sign).
// A dismissal sent to the tab bar goes through only when it closes something presented on it or
// a logout is under way, so nothing but a logout or a page's own back closes the user centre.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UITabBarController.h"

namespace velmo::sdk {

class QxSuTabBarVC : public platform::UITabBarController {
public:
    std::function<void()> logoutBlock;
    bool isShouldDismiss = false;

    void viewDidLoad() override;
    void addChildVcs();
    void addChildViewController(const std::shared_ptr<platform::UIViewController>& controller, const char* title,
                                const char* image, const char* selectedImage);
    bool shouldAutorotate() const override { return false; }
    platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return platform::UIInterfaceOrientation::Portrait;
    }
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr) override;

    // The addresses as built at creation.
    const std::string& taskUrl() const { return task; }
    const std::string& serviceUrl() const { return service; }
    static std::string taskPageUrl();
    static std::string servicePageUrl();

private:
    void setUpLook();
    // The mine page's and the sub-account page's logout.
    void mineLogout();

    std::string task, service;
};

}  // namespace velmo::sdk
