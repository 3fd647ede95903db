#pragma once
// The user centre's screens over their own loopback SDK server, with the account screens' fixture
// (the real bundle, the driver on the stepped clock that waits for loopback replies), a signed-in
// session, and the user centre installed: it opens over the game window's root controller as the
// floating button opens it, or a single page is shown in a navigation of its own.

#include <memory>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/account/LoginScreenFixture.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/ui/QxNavigationController.h"
#include "sdk/usercenter/QxSuTabBarVC.h"
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/UserCentreScreens.h"

namespace velmo::test {

class UserCentreFixture : public LoginScreenFixture {
protected:
    void SetUp() override {
        LoginScreenFixture::SetUp();
        std::shared_ptr<sdk::ShareVale> vale = sdk::ShareVale::sharedInstance();
        vale->setUserName(std::string("player01"));
        sdk::UserCentrePages::reset();
        sdk::installUserCentre();
        gameRoot = std::make_shared<platform::UIViewController>();
        gameRoot->loadViewIfNeeded();
        game->setRootViewController(gameRoot);
    }
    void TearDown() override {
        if (host)
            host->setRootViewController(nullptr);
        host.reset();
        presenter.reset();
        if (game)
            game->setRootViewController(nullptr);
        gameRoot.reset();
        sdk::UserCentrePages::reset();
        sdk::SdkUserCentre::install(nullptr);
        LoginScreenFixture::TearDown();
    }
    // The user centre as the floating button opens it; its logout block records "logout".
    std::shared_ptr<sdk::QxSuTabBarVC> openUserCentre(bool withLogoutBlock = true) {
        std::function<void()> block;
        if (withLogoutBlock)
            block = [this] { driver.blocks().push_back("logout"); };
        sdk::SdkUserCentre::shared().presentUserCenter(block);
        driver.advance(0.1);
        platform::UIWindow* top = sdk::BVMWindowManager::topWindow();
        std::shared_ptr<platform::UIViewController> root = top ? top->rootViewController() : nullptr;
        return root ? std::static_pointer_cast<sdk::QxSuTabBarVC>(root->presentedViewController()) : nullptr;
    }
    // The user centre opened by a tap on the floating button, its first replies in.
    std::shared_ptr<sdk::QxSuTabBarVC> openFromTheFloatingButton() {
        sdk::BVMHelperBtn::show();
        sdk::BVMHelperBtn::shared().setCenter(platform::CGPoint{187, 300});
        EXPECT_TRUE(driver.tap(sdk::BVMHelperBtn::shared())) << driver.lastFailure();
        driver.advance(1);
        platform::UIWindow* top = sdk::BVMWindowManager::topWindow();
        std::shared_ptr<platform::UIViewController> root = top ? top->rootViewController() : nullptr;
        return root ? std::static_pointer_cast<sdk::QxSuTabBarVC>(root->presentedViewController()) : nullptr;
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

    std::shared_ptr<platform::UIViewController> gameRoot;
    std::shared_ptr<platform::UIWindow> host;
    std::shared_ptr<platform::UIViewController> presenter;
};

}  // namespace velmo::test
