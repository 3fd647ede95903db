#pragma once
// The user centre's pages that other parts of it build (the web page, the lists, the welfare and
// strategy pages, the reviews), made by name from one table of makers. The table knows none of its
// pages: the user centre's start hands it every maker (UserCentreScreens), and a process reset
// empties it. A maker gets the values and blocks its opener hands on (the bills' "isPtb", the
// messages' "refreshBlock", the web page's "name" and "url") and sets them on the page it makes. A
// name without a maker (none before the start; a test may empty one) makes nothing and says so in
// one log line; in the containers a plain placeholder page stands for it. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UILayoutFile.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/core/URLEncode.h"

namespace velmo::sdk {

struct PageArguments {
    platform::Value::Dictionary values;
    std::map<std::string, std::function<void()>> blocks;
};

using PageMaker = std::function<std::shared_ptr<platform::UIViewController>(const PageArguments& arguments)>;

class UserCentrePages {
public:
    // The page of that name, or null (with a log line naming the opener and the page) when no
    // maker is built for it.
    static std::shared_ptr<platform::UIViewController> make(const std::string& name, const PageArguments& arguments,
                                                            const char* opener);
    // The same, but a plain page (with its log line) in place of a missing one.
    static std::shared_ptr<platform::UIViewController> makeOrPlaceholder(const std::string& name,
                                                                         const PageArguments& arguments,
                                                                         const char* opener);
    static bool isPlaceholder(const platform::UIViewController& page);
    // The start's entry for a name: what `make` builds and what `reset` brings back.
    static void registerPage(const std::string& name, PageMaker maker);
    // Replaces the maker of a name (tests; a null maker empties the entry). `reset` brings the
    // table back to the start's entries.
    static void setMaker(const std::string& name, PageMaker maker);
    static void reset();
};

// Pushes the user centre's web page (QxSuWebVC, made by name) with that title and address onto
// `from`'s navigation, back popping it. Only web addresses open: any other scheme ("javascript:",
// "file:", an app's) opens nothing and says so in one log line naming the opener and the scheme.
void openUserCentreWebPage(platform::UIViewController* from, const std::string& name, const std::string& url,
                           const char* opener);
// The same page whatever the address: one that is no web address shows the page empty (the page
// itself loads web addresses only and says so in its log line).
void pushUserCentreWebPage(platform::UIViewController* from, const std::string& name, const std::string& url,
                           const char* opener);

// A scene of the user centre's storyboard "QxSuTabBarVC", checked to be a T; null (the storyboard
// says why in the log) when it cannot be made.
template <typename T>
std::shared_ptr<T> tabBarScene(const char* identifier) {
    std::shared_ptr<platform::UIStoryboard> storyboard =
        platform::UIStoryboard::storyboardWithName("QxSuTabBarVC", URLEncode::getBundlePath());
    return storyboard ? storyboard->instantiate<T>(identifier) : nullptr;
}

}  // namespace velmo::sdk
