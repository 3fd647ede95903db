/*
 * Registers the user centre's list cells and screens with the layout registry and hands out page
 * makers, which are closures that build a screen from PageArguments. Some makers construct their
 * controller directly. Others instantiate a scene of the one shared storyboard by its identifier.
 * The bills maker instantiates its scene and then copies two flags from the arguments, and the
 * messages maker passes on a refresh block. The storyboard makers return null when the storyboard
 * or scene cannot be made.
 */
#include "sdk/usercenter/ListScreens.h"

#include "platform/uikit/UILayoutFile.h"
#include "sdk/core/URLEncode.h"
#include "sdk/usercenter/QxActivityCell.h"
#include "sdk/usercenter/QxActivityVC.h"
#include "sdk/usercenter/QxGiftCell.h"
#include "sdk/usercenter/QxGiftVC.h"
#include "sdk/usercenter/QxServerCell.h"
#include "sdk/usercenter/QxServerVC.h"
#include "sdk/usercenter/QxSuBillCell.h"
#include "sdk/usercenter/QxSuBillVC.h"
#include "sdk/usercenter/QxSuCouponCell.h"
#include "sdk/usercenter/QxSuCouponSubView.h"
#include "sdk/usercenter/QxSuCouponVC.h"
#include "sdk/usercenter/QxSuMyCouponCell.h"
#include "sdk/usercenter/QxSuOrderCell.h"
#include "sdk/usercenter/QxSuOrderVC.h"
#include "sdk/usercenter/QxUserMsgCell.h"
#include "sdk/usercenter/QxUserMsgVC.h"
#include "sdk/usercenter/QxWelfareVC.h"
#include "sdk/usercenter/QxWelfareVipCell.h"

namespace velmo::sdk {

using namespace platform;

namespace {

constexpr const char* kStoryboard = "QxSuTabBarVC";

// A scene of the user centre's storyboard.
PageMaker sceneMaker(const char* identifier) {
    // The identifier pointer is captured, not the text, so it must outlive the maker; every caller
    // here passes a string literal. The storyboard is loaded again each time a page is made.
    return [identifier](const PageArguments&) -> std::shared_ptr<UIViewController> {
        std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(kStoryboard, URLEncode::getBundlePath());
        return storyboard ? storyboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
    };
}

// An absent key reads as false; a present one is read by ReplyValue::boolValue.
bool flagOf(const PageArguments& arguments, const char* key) {
    auto found = arguments.values.find(key);
    return found != arguments.values.end() && ReplyValue::boolValue(found->second);
}

}  // namespace

// The layout files name these classes, so this has to run before any of those files is
// instantiated.
void registerListClasses() {
    QxSuMyCouponCell::registerLayoutClass();
    QxSuCouponCell::registerLayoutClass();
    QxSuCouponSubViewCol::registerLayoutClass();
    QxSuCouponSubView::registerLayoutClass();
    QxSuCouponVC::registerLayoutClass();
    QxSuBillCell::registerLayoutClass();
    QxSuBillVC::registerLayoutClass();
    QxUserMsgCell::registerLayoutClass();
    QxWelfareVipCell::registerLayoutClass();
    QxWelfareVC::registerLayoutClass();
    QxActivityCell::registerLayoutClass();
    QxGiftCell::registerLayoutClass();
    QxGiftVC::registerLayoutClass();
    QxServerCell::registerLayoutClass();
    QxServerVC::registerLayoutClass();
    QxSuOrderCell::registerLayoutClass();
}

PageMaker messagesPageMaker() {
    return [](const PageArguments& arguments) -> std::shared_ptr<UIViewController> {
        auto page = std::make_shared<QxUserMsgVC>();
        // Without a refreshBlock argument the page keeps the block it was constructed with.
        if (auto block = arguments.blocks.find("refreshBlock"); block != arguments.blocks.end())
            page->refreshBlock = block->second;
        return page;
    };
}

PageMaker bookingsPageMaker() {
    return [](const PageArguments&) -> std::shared_ptr<UIViewController> { return std::make_shared<QxSuOrderVC>(); };
}

PageMaker couponCentrePageMaker() { return sceneMaker("QxSuCouponVC"); }

PageMaker billsPageMaker() {
    return [](const PageArguments& arguments) -> std::shared_ptr<UIViewController> {
        std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(kStoryboard, URLEncode::getBundlePath());
        // A missing storyboard or scene gives a null page, which is returned with no flags set.
        std::shared_ptr<QxSuBillVC> page = storyboard ? storyboard->instantiate<QxSuBillVC>("QxSuBillVC") : nullptr;
        if (page) {
            // Flags missing from the arguments leave both false.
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
