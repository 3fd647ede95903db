/*
 * Builds the list screens' page makers. Each maker returns a function that makes a new controller
 * on every call, either from a scene of the user centre's storyboard by identifier or constructed
 * in code. For bills and messages it then copies the flags or the block the caller passed in
 * PageArguments onto the new page.
 */
#include "sdk/usercenter/lists/ListScreens.h"

#include "platform/uikit/UILayoutFile.h"
#include "sdk/core/URLEncode.h"
#include "sdk/usercenter/lists/QxActivityVC.h"
#include "sdk/usercenter/lists/QxGiftVC.h"
#include "sdk/usercenter/lists/QxServerVC.h"
#include "sdk/usercenter/lists/QxSuBillVC.h"
#include "sdk/usercenter/lists/QxSuCouponVC.h"
#include "sdk/usercenter/lists/QxSuOrderVC.h"
#include "sdk/usercenter/lists/QxUserMsgVC.h"
#include "sdk/usercenter/lists/QxWelfareVC.h"

namespace velmo::sdk {

using namespace platform;

namespace {

constexpr const char* kStoryboard = "QxSuTabBarVC";

// A scene of the user centre's storyboard.
PageMaker sceneMaker(const char* identifier) {
    // The identifier is always a string literal, so the captured pointer stays valid for every
    // later call; the page arguments are not read.
    return [identifier](const PageArguments&) -> std::shared_ptr<UIViewController> {
        std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(kStoryboard, URLEncode::getBundlePath());
        // A storyboard missing from the bundle gives a null page.
        return storyboard ? storyboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
    };
}

bool flagOf(const PageArguments& arguments, const char* key) {
    auto found = arguments.values.find(key);
    // An absent key reads as false; a present one goes through ReplyValue::boolValue.
    return found != arguments.values.end() && ReplyValue::boolValue(found->second);
}

}  // namespace

PageMaker messagesPageMaker() {
    return [](const PageArguments& arguments) -> std::shared_ptr<UIViewController> {
        auto page = std::make_shared<QxUserMsgVC>();
        // The block is copied only when the caller passed one under that name.
        if (auto block = arguments.blocks.find("refreshBlock"); block != arguments.blocks.end())
            page->refreshBlock = block->second;
        return page;
    };
}

PageMaker bookingsPageMaker() {
    // Built in code, not from the storyboard.
    return [](const PageArguments&) -> std::shared_ptr<UIViewController> { return std::make_shared<QxSuOrderVC>(); };
}

PageMaker couponCentrePageMaker() { return sceneMaker("QxSuCouponVC"); }

PageMaker billsPageMaker() {
    return [](const PageArguments& arguments) -> std::shared_ptr<UIViewController> {
        std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(kStoryboard, URLEncode::getBundlePath());
        // Instantiated as QxSuBillVC so its flags can be set; a missing storyboard or scene leaves
        // the page null and the flags unset.
        std::shared_ptr<QxSuBillVC> page = storyboard ? storyboard->instantiate<QxSuBillVC>("QxSuBillVC") : nullptr;
        if (page) {
            page->isPtb = flagOf(arguments, "isPtb");
            page->isStars = flagOf(arguments, "isStars");
        }
        return page;
    };
}

PageMaker welfarePageMaker() { return sceneMaker("QxWelfareVC"); }

PageMaker activitiesPageMaker() {
    return [](const PageArguments&) -> std::shared_ptr<UIViewController> { return std::make_shared<QxActivityVC>(); };
}

PageMaker giftsPageMaker() { return sceneMaker("QxGiftVC"); }
PageMaker serversPageMaker() { return sceneMaker("QxServerVC"); }

}  // namespace velmo::sdk
