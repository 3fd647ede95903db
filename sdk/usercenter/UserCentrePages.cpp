#include "sdk/usercenter/UserCentrePages.h"

#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UrlPolicy.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// The start's entries and the entries as they stand (a test may replace some).
struct PageTable {
    std::map<std::string, PageMaker> registered;
    std::map<std::string, PageMaker> current;
};

PageTable& pages() {
    static PageTable table;
    static const bool registered = ProcessReset::add([] { table = PageTable(); });
    (void)registered;
    return table;
}

// The maker of that name; empty when it has none.
PageMaker makerOf(const std::string& name) {
    auto found = pages().current.find(name);
    return found == pages().current.end() ? PageMaker() : found->second;
}

// A page that is not built yet: an empty white page.
class PlaceholderPage : public UIViewController {
public:
    // Touches pass on to what holds the page (a swipe over it pages its container).
    void loadView() override { setView(std::make_shared<UIView>(UIScreen::mainBounds())); }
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
    PageMaker maker = makerOf(name);
    if (!maker) {
        systemLog("%s: the page %s is not built yet; nothing is opened", opener, name.c_str());
        return nullptr;
    }
    return maker(arguments);
}

std::shared_ptr<UIViewController> UserCentrePages::makeOrPlaceholder(const std::string& name,
                                                                     const PageArguments& arguments,
                                                                     const char* opener) {
    PageMaker maker = makerOf(name);
    std::shared_ptr<UIViewController> made = maker ? maker(arguments) : nullptr;
    if (made)
        return made;
    // A place kept all the same: the pages after it stay under their own strip buttons.
    if (!maker)
        systemLog("%s: the page %s is not built yet; a placeholder stands for it", opener, name.c_str());
    else
        systemLog("%s: the page %s cannot be made (its scene is missing); a placeholder stands for it", opener,
                  name.c_str());
    auto page = std::make_shared<PlaceholderPage>();
    placeholders().push_back(page);
    return page;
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

void UserCentrePages::registerPage(const std::string& name, PageMaker maker) {
    pages().registered[name] = maker;
    pages().current[name] = std::move(maker);
}

void UserCentrePages::setMaker(const std::string& name, PageMaker maker) { pages().current[name] = std::move(maker); }

void UserCentrePages::reset() { pages().current = pages().registered; }

void openUserCentreWebPage(UIViewController* from, const std::string& name, const std::string& url,
                           const char* opener) {
    // The address is the server's (or a setting's): the scheme alone is logged, never the
    // address, which may carry the player's keys.
    if (!UrlPolicy::mayLoad(url)) {
        systemLog("%s: an address of the scheme \"%s\" is no web address; nothing is opened", opener,
                  UrlPolicy::schemeOf(url).c_str());
        return;
    }
    pushUserCentreWebPage(from, name, url, opener);
}

void pushUserCentreWebPage(UIViewController* from, const std::string& name, const std::string& url,
                           const char* opener) {
    if (!from || !from->navigationController()) {
        systemLog("%s: no navigation controller to push the web page on; nothing is opened", opener);
        return;
    }
    PageArguments arguments;
    arguments.values = {{"name", Value(name)}, {"url", Value(url)}, {"isShowSuperVc", Value(true)}};
    if (std::shared_ptr<UIViewController> page = UserCentrePages::make("QxSuWebVC", arguments, opener))
        from->navigationController()->pushViewController(page, true);
}

}  // namespace velmo::sdk
