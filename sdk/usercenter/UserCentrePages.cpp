#include "sdk/usercenter/UserCentrePages.h"

#include <vector>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/usercenter/QxSuWebVC.h"
#include "sdk/usercenter/comments/CommentPages.h"
#include "sdk/usercenter/lists/ListScreens.h"

namespace velmo::sdk {

using namespace platform;

namespace {

struct PageRow {
    const char* name;
    PageMaker (*maker)();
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

// The pages by name; an entry without a maker is a page not built yet.
const PageRow kPageRows[] = {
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
    {"QxStrategyVC", strategyPageMaker},
    {"QxPingVC", pingPageMaker},
};

std::map<std::string, PageMaker>& table() {
    static std::map<std::string, PageMaker> makers = [] {
        std::map<std::string, PageMaker> built;
        for (const PageRow& row : kPageRows)
            built[row.name] = row.maker ? row.maker() : PageMaker();
        return built;
    }();
    return makers;
}

// A page that is not built yet: an empty white page.
class PlaceholderPage : public UIViewController {
public:
    // Touches pass on to what holds the page (a swipe over it pages its container).
    void loadView() override { setView(std::make_shared<UITouchForwarding<UIView>>(UIScreen::mainBounds())); }
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->layer().setBackgroundColor(UIColor::clearColor());
    }
};

// The placeholders alive (the runtime carries no type information to ask a page).
std::vector<std::weak_ptr<UIViewController>>& placeholders() {
    static std::vector<std::weak_ptr<UIViewController>> made;
    return made;
}

}  // namespace

std::shared_ptr<UIViewController> UserCentrePages::make(const std::string& name, const PageArguments& arguments,
                                                        const char* opener) {
    auto found = table().find(name);
    if (found == table().end() || !found->second) {
        systemLog("%s: the page %s is not built yet; nothing is opened", opener, name.c_str());
        return nullptr;
    }
    return found->second(arguments);
}

std::shared_ptr<UIViewController> UserCentrePages::makeOrPlaceholder(const std::string& name,
                                                                     const PageArguments& arguments,
                                                                     const char* opener) {
    auto found = table().find(name);
    if (found == table().end() || !found->second) {
        systemLog("%s: the page %s is not built yet; a placeholder stands for it", opener, name.c_str());
        auto page = std::make_shared<PlaceholderPage>();
        placeholders().push_back(page);
        return page;
    }
    return found->second(arguments);
}

bool UserCentrePages::isPlaceholder(const UIViewController& page) {
    std::vector<std::weak_ptr<UIViewController>>& made = placeholders();
    std::erase_if(made, [](const std::weak_ptr<UIViewController>& p) { return p.expired(); });
    for (const std::weak_ptr<UIViewController>& p : made) {
        if (p.lock().get() == &page)
            return true;
    }
    return false;
}

void UserCentrePages::setMaker(const std::string& name, PageMaker maker) { table()[name] = std::move(maker); }

void UserCentrePages::reset() {
    table().clear();
    for (const PageRow& row : kPageRows)
        table()[row.name] = row.maker ? row.maker() : PageMaker();
}

void openUserCentreWebPage(UIViewController* from, const std::string& name, const std::string& url,
                           const char* opener) {
    if (!from || !from->navigationController())
        return;
    // The address is the server's (or a setting's): the scheme alone is logged, never the
    // address, which may carry the player's keys.
    if (!UrlPolicy::mayLoad(url)) {
        systemLog("%s: an address of the scheme \"%s\" is no web address; nothing is opened", opener,
                  UrlPolicy::schemeOf(url).c_str());
        return;
    }
    PageArguments arguments;
    arguments.values = {{"name", Value(name)}, {"url", Value(url)}, {"isShowSuperVc", Value(true)}};
    if (std::shared_ptr<UIViewController> page = UserCentrePages::make("QxSuWebVC", arguments, opener))
        from->navigationController()->pushViewController(page, true);
}

}  // namespace velmo::sdk
