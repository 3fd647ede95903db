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
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/comments/CommentPages.h"
#include "sdk/usercenter/comments/QxPingViews.h"
#include "sdk/usercenter/comments/QxStickerDataManager.h"
#include "sdk/usercenter/comments/QxStrategyVC.h"
#include "sdk/usercenter/lists/ListScreens.h"
#include "sdk/usercenter/lists/QxActivityCell.h"
#include "sdk/usercenter/lists/QxGiftCell.h"
#include "sdk/usercenter/lists/QxGiftVC.h"
#include "sdk/usercenter/lists/QxServerCell.h"
#include "sdk/usercenter/lists/QxServerVC.h"
#include "sdk/usercenter/lists/QxSuBillCell.h"
#include "sdk/usercenter/lists/QxSuBillVC.h"
#include "sdk/usercenter/lists/QxSuCouponCell.h"
#include "sdk/usercenter/lists/QxSuCouponSubView.h"
#include "sdk/usercenter/lists/QxSuCouponVC.h"
#include "sdk/usercenter/lists/QxSuMyCouponCell.h"
#include "sdk/usercenter/lists/QxSuOrderCell.h"
#include "sdk/usercenter/lists/QxUserMsgCell.h"
#include "sdk/usercenter/lists/QxWelfareVC.h"
#include "sdk/usercenter/lists/QxWelfareVipCell.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// The classes the user centre's storyboard and layout files name.
constexpr void (*kLayoutClasses[])() = {
    // The tab bar's pages and the kit's classes they name.
    &QxSuUserVC::registerLayoutClass,
    &QxSuWebVC::registerLayoutClass,
    &QxSuSubNameVC::registerLayoutClass,
    &QxSuBangView::registerLayoutClass,
    &QxShowLabel::registerLayoutClass,
    // The lists, their cells and the coupon centre's picker.
    &QxSuMyCouponCell::registerLayoutClass,
    &QxSuCouponCell::registerLayoutClass,
    &QxSuCouponSubViewCol::registerLayoutClass,
    &QxSuCouponSubView::registerLayoutClass,
    &QxSuCouponVC::registerLayoutClass,
    &QxSuBillCell::registerLayoutClass,
    &QxSuBillVC::registerLayoutClass,
    &QxUserMsgCell::registerLayoutClass,
    &QxWelfareVipCell::registerLayoutClass,
    &QxWelfareVC::registerLayoutClass,
    &QxActivityCell::registerLayoutClass,
    &QxGiftCell::registerLayoutClass,
    &QxGiftVC::registerLayoutClass,
    &QxServerCell::registerLayoutClass,
    &QxServerVC::registerLayoutClass,
    &QxSuOrderCell::registerLayoutClass,
    // The comment pages' views.
    &QxPingCell::registerLayoutClass,
    &QxPingTwoHead::registerLayoutClass,
    &QxPingTwoCell::registerLayoutClass,
    &QxStrategyCell::registerLayoutClass,
};

// The web page from its scene, given "name", "url", "isShowSuperVc" and "isShowMore".
PageMaker webPageMaker() {
    return [](const PageArguments& arguments) -> std::shared_ptr<UIViewController> {
        std::shared_ptr<QxSuWebVC> page = tabBarScene<QxSuWebVC>("QxSuWebVC");
        if (!page)
            return nullptr;
        auto value = [&arguments](const char* key) {
            auto found = arguments.values.find(key);
            return found == arguments.values.end() ? Value() : found->second;
        };
        page->name = value("name").asString();
        page->url = value("url").asString();
        page->isShowSuperVc = value("isShowSuperVc").asBool();
        page->isShowMore = value("isShowMore").asBool();
        return page;
    };
}

struct PageRow {
    const char* name;
    PageMaker (*maker)();
};

// The pages other parts of the user centre make by name.
constexpr PageRow kPageRows[] = {
    // The web page the mine page, the lists and the comment pages push.
    {"QxSuWebVC", &webPageMaker},
    // Opened from the mine page.
    {"QxUserMsgVC", &messagesPageMaker},
    {"QxSuOrderVC", &bookingsPageMaker},
    {"QxSuCouponVC", &couponCentrePageMaker},
    {"QxSuBillVC", &billsPageMaker},
    // The welfare tab's pages.
    {"QxWelfareVC", &welfarePageMaker},
    {"QxActivityVC", &activitiesPageMaker},
    {"QxGiftVC", &giftsPageMaker},
    {"QxServerVC", &serversPageMaker},
    // The strategy tab's pages.
    {"QxStrategyVC", &strategyPageMaker},
    {"QxPingVC", &pingPageMaker},
};

}  // namespace

void registerUserCentreClasses() {
    // The account forms the mine page shows, and the kit's classes they name.
    registerAccountClasses();
    for (void (*registerClass)() : kLayoutClasses)
        registerClass();
    // The comment bar's emoji, for the kit's emoji keyboard.
    registerStickerDataManager();
    for (const PageRow& row : kPageRows)
        UserCentrePages::registerPage(row.name, row.maker());
}

void installUserCentre() {
    registerUserCentreClasses();
    SdkUserCentre::install(std::make_unique<UserCentreScreen>());
}

void UserCentreScreen::presentUserCenter(std::function<void()> logoutBlock) {
    UIWindow* top = BVMWindowManager::topWindow();
    std::shared_ptr<UIViewController> root = top ? top->rootViewController() : nullptr;
    if (!root) {
        systemLog("QxSuTabBarVC: no window to present the user centre from");
        return;
    }
    auto tabBar = std::make_shared<QxSuTabBarVC>();
    tabBar->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    tabBar->logoutBlock = std::move(logoutBlock);
    root->presentViewController(tabBar, true);
}

}  // namespace velmo::sdk
