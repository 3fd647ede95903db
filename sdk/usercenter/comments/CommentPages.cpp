#include "sdk/usercenter/comments/CommentPages.h"

#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/comments/QxPingViews.h"
#include "sdk/usercenter/comments/QxStickerDataManager.h"
#include "sdk/usercenter/comments/QxStrategyVC.h"

namespace velmo::sdk {

void registerCommentClasses() {
    QxCardView::registerLayoutClass();
    QxPingCell::registerLayoutClass();
    QxPingTwoHead::registerLayoutClass();
    QxPingTwoCell::registerLayoutClass();
    QxStrategyCell::registerLayoutClass();
    registerStickerDataManager();
}

PageMaker strategyPageMaker() {
    return [](const PageArguments&) { return std::static_pointer_cast<platform::UIViewController>(std::make_shared<QxStrategyVC>()); };
}

PageMaker pingPageMaker() {
    return [](const PageArguments&) { return std::static_pointer_cast<platform::UIViewController>(std::make_shared<QxPingVC>()); };
}

}  // namespace velmo::sdk
