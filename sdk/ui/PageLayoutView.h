#pragma once
// A page's root view that lays the page out in its own layout pass, each time its size changes
// (and whenever the page asks): a page inside a pager or above a tab bar is resized after it has
// appeared, when the tab bar comes back or goes, and what it places must follow. Main thread.

#include <functional>
#include <memory>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

class PageLayoutView : public platform::UIView {
public:
    PageLayoutView(platform::CGRect frame, std::function<void()> layout)
        : platform::UIView(frame), layoutPage(std::move(layout)) {}
    void layoutSubviews() override {
        if (layoutPage)
            layoutPage();
    }

    // The controller's view, laying the controller out through `method` while it lives.
    template <typename T>
    static void install(T& controller, void (T::*method)()) {
        controller.setView(std::make_shared<PageLayoutView>(
            platform::UIScreen::mainBounds(), weakly(controller, [method](T& self) { (self.*method)(); })));
    }

private:
    std::function<void()> layoutPage;
};

}  // namespace velmo::sdk
