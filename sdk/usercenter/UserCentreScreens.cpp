#include "sdk/usercenter/UserCentreScreens.h"

#include <memory>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/account/AccountScreens.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/usercenter/QxShowLabel.h"
#include "sdk/usercenter/QxSuBangView.h"
#include "sdk/usercenter/QxSuSubNameVC.h"
#include "sdk/usercenter/QxSuTabBarVC.h"
#include "sdk/usercenter/QxSuUserVC.h"
#include "sdk/usercenter/QxSuWebVC.h"
#include "sdk/usercenter/comments/CommentPages.h"
#include "sdk/usercenter/lists/ListScreens.h"

namespace velmo::sdk {

void registerUserCentreClasses() {
    // The account forms the mine page shows, and the kit's classes they name.
    registerAccountClasses();
    QxSuUserVC::registerLayoutClass();
    QxSuWebVC::registerLayoutClass();
    QxSuSubNameVC::registerLayoutClass();
    QxSuBangView::registerLayoutClass();
    QxShowLabel::registerLayoutClass();
    // The lists and comment pages the mine page and the containers make by name.
    registerListClasses();
    registerCommentClasses();
}

void installUserCentre() {
    registerUserCentreClasses();
    SdkUserCentre::install(std::make_unique<UserCentreScreen>());
}

void UserCentreScreen::presentUserCenter(std::function<void()> logoutBlock) {
    platform::UIWindow* top = BVMWindowManager::topWindow();
    std::shared_ptr<platform::UIViewController> root = top ? top->rootViewController() : nullptr;
    if (!root) {
        platform::systemLog("QxSuTabBarVC: no window to present the user centre from");
        return;
    }
    auto tabBar = std::make_shared<QxSuTabBarVC>();
    tabBar->modalPresentationStyle = platform::UIModalPresentationStyle::FullScreen;
    tabBar->logoutBlock = std::move(logoutBlock);
    root->presentViewController(tabBar, true);
}

}  // namespace velmo::sdk
