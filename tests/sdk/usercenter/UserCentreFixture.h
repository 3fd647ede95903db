#pragma once
// The user centre's screens over their own loopback SDK server, with the account screens' fixture
// (the real bundle, the driver on the stepped clock that waits for loopback replies), a signed-in
// session, and a window of the screen's size to host a page in a navigation controller.

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"
#include "sdk/account/LoginScreenFixture.h"
#include "sdk/account/QxNavigationController.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::test {

class UserCentreFixture : public LoginScreenFixture {
protected:
    void SetUp() override {
        LoginScreenFixture::SetUp();
        std::shared_ptr<sdk::ShareVale> vale = sdk::ShareVale::sharedInstance();
        vale->setUserName(std::string("player01"));
        sdk::UserCentrePages::reset();
    }
    void TearDown() override {
        if (host)
            host->setRootViewController(nullptr);
        host.reset();
        presenter.reset();
        sdk::UserCentrePages::reset();
        LoginScreenFixture::TearDown();
    }
    // The page as the root of a navigation controller presented in a window of its own.
    void showInNavigation(const std::shared_ptr<platform::UIViewController>& page) {
        host = std::make_shared<platform::UIWindow>(platform::UIScreen::mainBounds());
        presenter = std::make_shared<platform::UIViewController>();
        presenter->loadViewIfNeeded();
        host->setRootViewController(presenter);
        host->makeKeyAndVisible();
        presenter->presentViewController(std::make_shared<sdk::QxNavigationController>(page), false);
        driver.runDue();
    }
    // A field of a journal entry as text ("1" for the number 1 and the text "1").
    static std::string textOf(const platform::Value& value) {
        if (value.type() == platform::Value::Type::Integer)
            return std::to_string(value.asInteger());
        return value.asString();
    }

    std::shared_ptr<platform::UIWindow> host;
    std::shared_ptr<platform::UIViewController> presenter;
};

}  // namespace velmo::test
