/*
 * Two makers that ignore their arguments and build a new strategy page or review page, cast up to
 * the base controller the page table holds.
 */
#include "sdk/usercenter/comments/CommentPages.h"

#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/comments/QxStrategyVC.h"

namespace velmo::sdk {

PageMaker strategyPageMaker() {
    return [](const PageArguments&) { return std::static_pointer_cast<platform::UIViewController>(std::make_shared<QxStrategyVC>()); };
}

PageMaker pingPageMaker() {
    return [](const PageArguments&) { return std::static_pointer_cast<platform::UIViewController>(std::make_shared<QxPingVC>()); };
}

}  // namespace velmo::sdk
