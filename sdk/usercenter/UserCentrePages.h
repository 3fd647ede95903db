#pragma once
// The user centre's pages that other parts of it build (the lists, the welfare and strategy
// pages, the reviews), made by name from one table of makers. A maker gets the values and blocks
// its opener hands on (the bills' "isPtb", the messages' "refreshBlock") and sets them on the page
// it makes. A name whose maker is not built yet makes nothing and says so in one log line; the
// containers' pages stand as plain placeholder pages meanwhile. Main thread only.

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
    // Replaces the maker of a name (tests; a null maker empties the entry). `reset` brings the
    // table back to its built entries.
    static void setMaker(const std::string& name, PageMaker maker);
    static void reset();
};

// A scene of the user centre's storyboard "QxSuTabBarVC", checked to be a T; null (the storyboard
// says why in the log) when it cannot be made.
template <typename T>
std::shared_ptr<T> tabBarScene(const char* identifier) {
    std::shared_ptr<platform::UIStoryboard> storyboard =
        platform::UIStoryboard::storyboardWithName("QxSuTabBarVC", URLEncode::getBundlePath());
    return storyboard ? storyboard->instantiate<T>(identifier) : nullptr;
}

}  // namespace velmo::sdk
