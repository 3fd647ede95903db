/*
 * Builds the user centre's tab bar. On first load it styles the bar, builds the task and service
 * addresses once, and creates five child controllers. Each child is wrapped in a
 * `QxNavigationController` and given the title and images at the same index of
 * `TabBarTexts::kTabs`. The mine page's logout is chained to `mineLogout`. That sets
 * `isShouldDismiss` so the overridden dismissal, which otherwise lets through only closing
 * something presented on the bar, closes the tab bar.
 */
#include "sdk/usercenter/QxSuTabBarVC.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/foundation/AdSupport.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/SdkSettings.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/QxNavigationController.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/QxSuPagesVC.h"
#include "sdk/usercenter/QxSuUserVC.h"
#include "sdk/usercenter/QxSuWebVC.h"
#include "sdk/usercenter/TabBarTexts.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// The base URL, the path and the query of the keys in their order, each value escaped.
std::string pageUrl(const char* path, const std::vector<std::pair<const char*, std::string>>& query) {
    // The first pair is joined with `'?'` and every later one with `'&'`. Each pair is encoded on
    // its own, so the query keeps the given key order. An empty query leaves the bare address.
    std::string url = SdkApiPathTable::url(path);
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator;
        // Each pair goes through a one-entry dictionary, so the encoder escapes both the key and
        // its value.
        url += BVMTmxNetTool::formEncoded({{key, Value(value)}});
        separator = '&';
    }
    return url;
}

// A missing value becomes an empty string in the address.
std::string text(const OptionalText& value) { return value.value_or(""); }


}  // namespace

std::string QxSuTabBarVC::taskPageUrl() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    std::string userName = text(vale->userName());
    // One timestamp is taken and used both in the signed text and in the `logintime` field, so the
    // server can check one against the other.
    std::string loginTime = URLEncode::getNowTimeTimestamp();
    std::string key = SdkSettings::signAppKey().value_or("");
    // The buffer holds the three inserted strings plus 64 bytes for the format's own characters.
    // `snprintf` cuts the text to the buffer rather than writing past it.
    std::vector<char> signed_(userName.size() + key.size() + loginTime.size() + 64);
    snprintf(signed_.data(), signed_.size(), TabBarTexts::kSignFormat, userName.c_str(), key.c_str(), loginTime.c_str());
    // The sign is the MD5 of the formatted text. The other fields are sent as they are.
    return pageUrl(TabBarTexts::kTaskPath, {{"username", userName},
                                            {"device", "ios"},
                                            {"imel", ASIdentifierManager::advertisingIdentifier()},
                                            {"gameid", text(vale->gameID())},
                                            {"logintime", loginTime},
                                            {"sign", URLEncode::md5String(signed_.data())}});
}

// The service address carries no time or sign, only the account's identifiers.
std::string QxSuTabBarVC::servicePageUrl() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    return pageUrl(TabBarTexts::kServicePath, {{"username", text(vale->userName())},
                                               {"type", "ios"},
                                               {"cpsId", text(vale->chanelid())},
                                               {"appid", text(vale->appID())}});
}

void QxSuTabBarVC::viewDidLoad() {
    // The bar is styled before the tabs are added.
    UITabBarController::viewDidLoad();
    setUpLook();
    addChildVcs();
}

void QxSuTabBarVC::setUpLook() {
    tabBar().layer().setBackgroundColor(UIColor::whiteColor());
    // The shadow image is a flat colour at 250/255 white, which draws the bar's top edge as a
    // light grey line.
    setShadowImage(imageWithColor(UIColor::colorWithWhite(250.0f / 255)));
    tintColor = colorWithHexString(TabBarTexts::kSelectedColour);
    view()->layer().setBackgroundColor(UIColor::whiteColor());
}

void QxSuTabBarVC::addChildVcs() {
    // A second call adds nothing, so there are five tabs at most. `taskUrl()` and `serviceUrl()`
    // stay empty until this first runs.
    if (!viewControllers().empty())
        return;
    task = taskPageUrl();
    service = servicePageUrl();
    auto webPage = [](const char* name, const std::string& url) -> std::shared_ptr<UIViewController> {
        // If the web page's scene cannot be made, an empty controller takes its place. There are
        // still five tabs, and each keeps its index in `kTabs`.
        std::shared_ptr<QxSuWebVC> page = tabBarScene<QxSuWebVC>("QxSuWebVC");
        if (!page)
            return std::make_shared<UIViewController>();
        page->name = name;
        page->url = url;
        return page;
    };
    std::shared_ptr<QxSuUserVC> mine = tabBarScene<QxSuUserVC>("QxSuUserVC");
    // Mine's logout goes to `mineLogout`, the one path that lets this tab bar dismiss itself.
    if (mine)
        mine->logoutBlock = weakly(*this, [](QxSuTabBarVC& self) { self.mineLogout(); });
    // The array order must match `kTabs`: index 0 is mine, 2 is tasks, 4 is service.
    std::shared_ptr<UIViewController> pages[] = {
        mine ? std::shared_ptr<UIViewController>(mine) : std::make_shared<UIViewController>(),
        std::make_shared<QxSuWelfareVC>(),
        webPage("任务", task),
        std::make_shared<QxSuStrategyVC>(),
        webPage("客服", service),
    };
    for (size_t i = 0; i < std::size(pages); ++i) {
        const TabBarTexts::Tab& tab = TabBarTexts::kTabs[i];
        addChildViewController(pages[i], tab.title, tab.image, tab.selectedImage);
    }
}

// The item is set on the page, then copied to its navigation controller, because the tab bar shows
// the item of the controller it holds.
void QxSuTabBarVC::addChildViewController(const std::shared_ptr<UIViewController>& controller, const char* title,
                                          const char* image, const char* selectedImage) {
    controller->tabBarItem().title = title;
    controller->tabBarItem().image = sdkImageNamed(image);
    controller->tabBarItem().selectedImage = sdkImageNamed(selectedImage);
    auto navigation = std::make_shared<QxNavigationController>(controller);
    navigation->tabBarItem() = controller->tabBarItem();
    // The list is copied, extended and set back, so each call appends one tab after the existing
    // ones.
    std::vector<std::shared_ptr<UIViewController>> tabs = viewControllers();
    tabs.push_back(navigation);
    setViewControllers(std::move(tabs));
}

void QxSuTabBarVC::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // A dismissal with nothing presented and no logout under way does nothing, so stray calls from
    // pages never close the user centre.
    if (presentedViewController() || isShouldDismiss)
        UITabBarController::dismissViewControllerAnimated(animated, std::move(completion));
}

void QxSuTabBarVC::mineLogout() {
    // The flag is set before the dismissal runs so the override lets it through. It is not cleared
    // afterwards.
    isShouldDismiss = true;
    if (logoutBlock)
        logoutBlock();
    dismissViewControllerAnimated(true);
}

}  // namespace velmo::sdk
