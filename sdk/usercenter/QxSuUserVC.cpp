/*
 * Runs the mine page. `loadData` fetches the profile, keeps the reply's `"c"` object in `dic`, and
 * `setUpUI` fills the labels from it. `bound` and `verified`, set while filling, decide which
 * overlay the phone and real-name rows open. Entry buttons, the badge tap and row actions push
 * pages or open web pages. The binding, unbinding, real-name and password views are built once
 * from their layouts and shown centred on one shared translucent cover. Their callbacks write the
 * result back into the labels. The first appearance uses the load from `viewDidLoad`, and every
 * later one fetches the profile again.
 */
#include "sdk/usercenter/QxSuUserVC.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxLoginWebView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/QxSuJieView.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMImageTitleBtn.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/BoxApp.h"
#include "sdk/ui/SharedTexts.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/MinePageTexts.h"
#include "sdk/usercenter/QxSuBangView.h"
#include "sdk/usercenter/QxSuSubNameVC.h"
#include "sdk/usercenter/TabBarTexts.h"
#include "sdk/usercenter/UserCentreClose.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

using namespace platform;
using T = MinePageTexts;

namespace {

// A field as "%@" shows it; a text for anything that is not an object or a list.
std::string shown(const ReplyField& value) { return ReplyValue::description(value); }

// A missing key gives an empty field, which `shown` and the `ReplyValue` readers accept.
ReplyField member(const Value::Dictionary& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? ReplyField() : ReplyField(found->second);
}

// An outlet whose view is gone is skipped.
void setText(const std::weak_ptr<UILabel>& label, const std::string& text) {
    if (auto shownLabel = label.lock())
        shownLabel->setText(text);
}

void setTextColour(const std::weak_ptr<UILabel>& label, UIColor colour) {
    if (auto shownLabel = label.lock())
        shownLabel->setTextColor(colour);
}


}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------------

void QxSuUserVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    _initUI();
    loadData();
}

void QxSuUserVC::_initUI() {
    setText(versionL, SdkApiPathTable::kVersion);
    if (auto banner = onePic.lock())
        banner->setImage(imageWithColor(colorWithHexString(T::kBannerColour)));
    // The switch shows the opposite of the stored "not auto login" flag: selected means auto login
    // is on.
    if (auto button = autoLoginBtn.lock())
        button->setSelected(!ShareVale::sharedInstance()->isNotAutoLogin());
    // Selected means the floating button is shown, the opposite of `isHideSuspend`.
    if (auto button = suspendStatusBtn.lock())
        button->setSelected(!ShareVale::sharedInstance()->isHideSuspend);
    if (auto badge = payPic.lock()) {
        // The anchor is the badge's x with the current offset removed, so `placePayPic` can add
        // either offset to the same base.
        payPicAnchor = badge->frame().origin.x - payPicLeft;
        badge->setUserInteractionEnabled(true);
        // Tapping the badge opens the title levels web page.
        badge->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
            weakly(*this, [](QxSuUserVC& self, UITapGestureRecognizer&) { self.goToWebVc(); })));
    }
    // The one-time layout work: card shadows and the four entry buttons (image over title).
    if (isLayout)
        return;
    isLayout = true;
    if (auto card = userView.lock())
        setShadow(*card, 10, 3, CGSize{0, 2});
    for (const Outlet<UIView>& card : {couponView, btnsView, infoView, setView}) {
        if (auto shownCard = card.lock())
            setShadowWithRadius(*shownCard, 10);
    }
    if (auto buttons = btnsView.lock()) {
        for (const std::shared_ptr<UIView>& button : buttons->subviews()) {
            // Only subviews tagged from `kBoxTag` to `kBookingsTag` are entry buttons. Others in
            // the card are left untouched.
            if (button->tag() < T::kBoxTag || button->tag() > T::kBookingsTag)
                continue;
            auto& entry = static_cast<UIButton&>(*button);
            // Each entry routes to `goToOtherVC`, which tells them apart by tag.
            entry.addTarget(weakly(*this, [](QxSuUserVC& self, UIControl& tapped) { self.goToOtherVC(tapped); }),
                            UIControlEventTouchUpInside);
            // The insets are worked out from the laid-out image (UIKit runs this after layout).
            entry.layoutIfNeeded();
            layoutButtonWithEdgeInsetsStyle(entry, 0, 4);
        }
    }
}

// The navigation bar is hidden while this page shows and restored in `viewWillDisappear`, so pages
// pushed from here get their bar back.
void QxSuUserVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // The first appearance follows `viewDidLoad`, which has already loaded the profile. Only
    // returns to this page, for example back from a pushed page, fetch it again.
    if (!isFirst) {
        isFirst = true;
        return;
    }
    loadData();
}

void QxSuUserVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

// ---- The profile --------------------------------------------------------------------------------

void QxSuUserVC::loadData() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "appid", vale->appID());
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    NetWorkManager::sharedInstance().PostCouponURL(
        T::kIndexPath, parameters,
        weakly(*this,
               [](QxSuUserVC& self, const ReplyField& reply) {
                   // A reply that is not an object shows the server error and leaves `dic` and the
                   // labels as they were.
                   if (!reply || !reply->dictionary()) {
                       self.toast(SdkRequest::kServerError);
                       return;
                   }
                   // A refused request shows the server's `"b"` text when there is one, and
                   // otherwise passes silently.
                   if (ReplyValue::intValue(ReplyValue::field(reply, "a")) != 1) {
                       if (std::optional<std::string> message = ReplyValue::text(ReplyValue::field(reply, "b")))
                           self.toast(*message);
                       return;
                   }
                   ReplyField data = ReplyValue::field(reply, "c");
                   // Both `"c"` and its `"uinfo"` must be objects, or the data is refused before
                   // `dic` changes.
                   if (!data || !data->dictionary() || !ReplyValue::field(data, "uinfo") ||
                       !ReplyValue::field(data, "uinfo")->dictionary()) {
                       self.toast(SharedTexts::kBadData);
                       return;
                   }
                   // `dic` keeps the whole `"c"` object, because `setIsBang` and `goToSubNameVC`
                   // read `"uinfo"` from it later.
                   self.dic = *data->dictionary();
                   self.setUpUI();
               }),
        weakly(*this, [](QxSuUserVC& self, const URLError&) { self.toast(SdkRequest::kServerError); }));
}

void QxSuUserVC::setUpUI() {
    auto found = dic.find("uinfo");
    if (found == dic.end() || !found->second.dictionary())
        return;
    const Value::Dictionary& uinfo = *found->second.dictionary();
    std::string avatar = shown(member(uinfo, "avatar"));
    if (auto icon = iconView.lock())
        setGameIconWithUrlStr(icon, avatar, SharedTexts::kNoPicture);
    ReplyField vip = member(uinfo, "vippic");
    // Only a string counts as a VIP picture. Any other value hides the badge, just as an empty
    // address does.
    std::string vipUrl = vip && vip->string() ? *vip->string() : std::string();
    if (auto badge = vipPic.lock()) {
        badge->setHidden(vipUrl.empty());
        if (!vipUrl.empty())
            setGameIconWithUrlStr(badge, vipUrl, "");
    }
    // The pay badge's offset depends on whether the VIP badge shows, and it is moved right away.
    payPicLeft = vipUrl.empty() ? T::kNoVipBadgeLeft : T::kVipBadgeLeft;
    placePayPic();
    if (auto badge = payPic.lock())
        setGameIconWithUrlStr(badge, shown(member(uinfo, "paypic")), "");
    ReplyField nick = member(uinfo, "nicename");
    // A missing nickname and an empty one both show the no-nickname text.
    std::string nickname = nick ? shown(nick) : std::string();
    setText(nickL, nickname.empty() ? std::string(T::kNoNickname) : nickname);
    setText(nameL, T::kAccount + shown(member(uinfo, "user_login")));
    setText(ptbL, shown(member(uinfo, "money")));
    setText(djqL, shown(member(uinfo, "djq")));
    setText(xinL, shown(member(uinfo, "starcoin")));
    // The bound and verified flags come from this reply, so a reload resets any change made by an
    // overlay's callback.
    setIsBang(ReplyValue::boolValue(member(uinfo, "ismobile")));
    setIsRz(ReplyValue::boolValue(member(uinfo, "id_card")));
    if (auto badge = msgNumL.lock()) {
        ReplyField unread = member(uinfo, "weidu");
        // The badge shows only for a count of 1 or more: `"0"` or a missing field hides it.
        badge->setHidden(ReplyValue::intValue(unread) < 1);
        // The count as the server wrote it ("03" stays "03"); only the test reads its number.
        if (ReplyValue::intValue(unread) >= 1)
            badge->setText(shown(unread));
    }
    auto coupon = dic.find("coupon");
    if (coupon != dic.end() && coupon->second.dictionary()) {
        const Value::Dictionary& summary = *coupon->second.dictionary();
        if (auto money = couponMoneyL.lock())
            money->setAttributedText(getPriceAttribute("￥" + shown(member(summary, "money")),
                                                       UIFont::systemFontOfSize(14, UIFontWeight::Medium)));
        // The formatted count is cut to the 256-byte buffer if it is longer.
        char count[256];
        snprintf(count, sizeof count, T::kCouponCount, shown(member(summary, "count")).c_str());
        setText(couponNumL, count);
    }
    // The sub-account's name comes from the shared state, not from the reply.
    setText(xiaohao_nickL, T::kSubAccount + ShareVale::sharedInstance()->xiaohao_nickName.value_or(""));
}

void QxSuUserVC::placePayPic() {
    if (auto badge = payPic.lock()) {
        // With no anchor recorded (a negative value), the anchor is derived on the assumption that
        // the badge is at its no-VIP place.
        if (payPicAnchor < 0)
            payPicAnchor = badge->frame().origin.x - T::kNoVipBadgeLeft;
        // The badge's x is the anchor plus the chosen offset, so switching between VIP and no VIP
        // never accumulates shifts.
        setX(*badge, payPicAnchor + payPicLeft);
    }
}

void QxSuUserVC::setIsBang(bool value) {
    // `bound` decides whether `showBangView` opens the unbinding or the binding view.
    bound = value;
    setText(mobileTitleL, value ? T::kChangePhone : T::kBindPhone);
    if (value) {
        // The number shown is the one in the last stored reply; without one, an empty field is
        // shown.
        setText(mobileL, shown(dic.count("uinfo") && dic.at("uinfo").dictionary()
                                   ? member(*dic.at("uinfo").dictionary(), "mobile")
                                   : ReplyField()));
        setTextColour(mobileL, UIColor::darkGrayColor());
    } else {
        // This exact text also marks "no phone" for `showForgetView`, which compares the label
        // against it.
        setText(mobileL, T::kGoBind);
        setTextColour(mobileL, colorWithHexString(T::kGrey));
    }
}

void QxSuUserVC::setIsRz(bool value) {
    // Once verified, `goToRz` does nothing.
    verified = value;
    setText(rzL, value ? T::kVerified : T::kNotVerified);
    setTextColour(rzL, value ? UIColor::darkGrayColor() : colorWithHexString(T::kGrey));
}

// Called back by the message page when a message is read. `"3"` becomes `"2"`, and `"1"` hides the
// badge instead of showing `"0"`.
void QxSuUserVC::messageRead() {
    auto badge = msgNumL.lock();
    if (!badge)
        return;
    int32_t before = ReplyValue::intValue(ReplyField(Value(badge->text())));
    if (before <= 1) {
        badge->setHidden(true);
        return;
    }
    badge->setText(std::to_string(before - 1));
}

// ---- Actions ------------------------------------------------------------------------------------

void QxSuUserVC::goBack() { closeUserCentre(*this); }

void QxSuUserVC::doLogout() {
    // The tab bar sets this to its `mineLogout`; the sub-account page's logout also comes here.
    if (logoutBlock)
        logoutBlock();
}

void QxSuUserVC::doCopy() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // The copied text is the account line, a line break, then the sub-account's name (empty if
    // none).
    std::string text = T::kAccount + vale->userName().value_or("") + "\n" + vale->xiaohao_nickName.value_or("");
    Pasteboard::general().setString(text);
    // The confirmation comes after `kCopyToastDelay` seconds, posted on the main queue.
    Dispatch::after(int64_t(T::kCopyToastDelay * double(kNanosPerSecond)), DispatchQueue::Main,
                    weakly(*this, [](QxSuUserVC& self) { self.toast(T::kCopied); }));
}

void QxSuUserVC::doAutoLoginBtnClick(UIControl& button) {
    // The new state is stored inverted, because the shared flag records "not auto login".
    button.setSelected(!button.isSelected());
    ShareVale::sharedInstance()->setIsNotAutoLogin(!button.isSelected());
}

void QxSuUserVC::doShowOrHideSuspenBtn(UIControl& button) {
    if (!button.isSelected()) {
        // Shown again: the switch-off of this run no longer holds, or the switch would say
        // "shown" while the button stays away.
        button.setSelected(true);
        ShareVale::sharedInstance()->isHideSuspend = false;
        return;
    }
    // Hiding needs confirmation. OK clears the switch and hides the button; Cancel leaves both as
    // they were.
    std::shared_ptr<UIAlertController> alert = UIAlertController::alertControllerWithTitle(T::kAlertTitle, T::kAlertMessage);
    // The alert's action holds the button only weakly, so the alert keeps no view of this page
    // alive.
    std::weak_ptr<UIView> weakButton = button.weak_from_this();
    alert->addAction(UIAlertAction{SharedTexts::kOK, UIAlertActionStyle::Default, [weakButton](const UIAlertAction&) {
                                       if (auto shownButton = weakButton.lock())
                                           static_cast<UIControl&>(*shownButton).setSelected(false);
                                       ShareVale::sharedInstance()->isHideSuspend = true;
                                   }});
    alert->addAction(UIAlertAction{SharedTexts::kCancel, UIAlertActionStyle::Cancel, nullptr});
    presentViewController(alert, true);
}

void QxSuUserVC::push(const std::shared_ptr<UIViewController>& page) {
    UINavigationController* navigation = navigationController();
    // A page that could not be made, or a missing navigation controller, leaves the user where
    // they are.
    if (page && navigation)
        navigation->pushViewController(page, true);
}

void QxSuUserVC::goToOtherVC(UIControl& button) {
    switch (button.tag()) {
    // The box entry hands off to the box app and pushes nothing.
    case T::kBoxTag: {
        openBoxApp("QxSuUserVC");
        return;
    }
    case T::kMessagesTag: {
        PageArguments arguments;
        // The message page's `refreshBlock` lowers this page's unread badge through `messageRead`.
        arguments.blocks["refreshBlock"] = weakly(*this, [](QxSuUserVC& self) { self.messageRead(); });
        push(UserCentrePages::make("QxUserMsgVC", arguments, "QxSuUserVC"));
        return;
    }
    case T::kChatTag:
        // The chat page opens whatever its setting holds; without one it stands empty.
        pushUserCentreWebPage(this, T::kChatTitle, Settings::getString(TabBarTexts::kKefuChatUrlSetting), "QxSuUserVC");
        return;
    default:
        // Any other entry tag in the range, including `kBookingsTag`, opens the order page.
        push(UserCentrePages::make("QxSuOrderVC", {}, "QxSuUserVC"));
    }
}

void QxSuUserVC::goToCouponVc() { push(UserCentrePages::make("QxSuCouponVC", {}, "QxSuUserVC")); }

// The same bill page with `isPtb` set.
void QxSuUserVC::goToPtbVc() { push(UserCentrePages::make("QxSuBillVC", {{{"isPtb", Value(true)}}, {}}, "QxSuUserVC")); }

void QxSuUserVC::goToBillVc() { push(UserCentrePages::make("QxSuBillVC", {}, "QxSuUserVC")); }

void QxSuUserVC::goToStarsVc() {
    // The same bill page with `isStars` set.
    push(UserCentrePages::make("QxSuBillVC", {{{"isStars", Value(true)}}, {}}, "QxSuUserVC"));
}

void QxSuUserVC::goToSubNameVC() {
    std::shared_ptr<QxSuSubNameVC> page = tabBarScene<QxSuSubNameVC>("QxSuSubNameVC");
    // If the page's scene cannot be made, the tap does nothing.
    if (!page)
        return;
    QxSuSubNameVC& subNames = *page;
    auto uinfo = dic.find("uinfo");
    // The avatar is handed over before the push, because the page reads `iconUrl` in its
    // `viewDidLoad`.
    subNames.iconUrl = uinfo != dic.end() && uinfo->second.dictionary()
                           ? shown(member(*uinfo->second.dictionary(), "avatar"))
                           : std::string();
    // The sub-account page's logout is chained to this page's, and so to the tab bar's.
    subNames.logoutBlock = weakly(*this, [](QxSuUserVC& self) { self.doLogout(); });
    push(page);
}

void QxSuUserVC::goToWebVc() {
    openUserCentreWebPage(this, T::kTitleLevels, SdkApiPathTable::url(T::kTitleLevelsPath), "QxSuUserVC");
}

// ---- Overlays -----------------------------------------------------------------------------------

UIView& QxSuUserVC::cover() {
    // One cover, the size of the page at its first use, is shared by every overlay and reused
    // after that.
    if (!coverView) {
        coverView = std::make_shared<UIView>(view()->frame());
        coverView->layer().setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.2f));
    }
    return *coverView;
}

void QxSuUserVC::showOverlay(const std::shared_ptr<UIView>& overlay) {
    if (!overlay)
        return;
    // The overlay is centred in the cover. The cover is added to the view again on each call,
    // which also brings it to the front.
    UIView& shownCover = cover();
    CGRect bounds = shownCover.bounds();
    overlay->setCenter(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
    shownCover.addSubview(overlay);
    view()->addSubview(coverView);
}

void QxSuUserVC::showBangView() {
    // A bound phone opens the unbinding view. Each view is built once and its callback set when it
    // is made.
    if (bound) {
        if (!jieView) {
            jieView = ViewFromXib<QxSuJieView>("QxSuJieView");
            if (jieView)
                jieView->backBlock = weakly(*this, [](QxSuUserVC& self) {
                    self.toast(T::kUnbound);
                    self.setIsBang(false);
                });
        }
        showOverlay(jieView);
        return;
    }
    if (!bangView) {
        bangView = ViewFromXib<QxSuBangView>("QxSuBangView");
        if (bangView)
            bangView->backBlock = weakly(*this, [](QxSuUserVC& self, const std::string& masked) {
                self.toast(T::kBound);
                self.setIsBang(true);
                setText(self.mobileL, masked);
            });
    }
    showOverlay(bangView);
}

void QxSuUserVC::goToRz() {
    // Already verified: nothing opens.
    if (verified)
        return;
    if (!rzView) {
        rzView = ViewFromXib<QxLoginRzView>("QxLoginRzView");
        if (!rzView)
            return;
        // The real-name view is set to show its own cover, and its three callbacks are set once
        // when it is built.
        rzView->isShowCover = true;
        rzView->rzBlock = weakly(*this, [](QxSuUserVC& self) {
            self.toast(T::kVerifiedNow);
            self.setIsRz(true);
        });
        rzView->goToDetail = weakly(*this, [](QxSuUserVC& self) {
            self.showWebOverlay(SharedTexts::kAntiAddictionTitle, SdkApiPathTable::url(SharedTexts::kAntiAddictionPath), false);
        });
        // The reward address comes from the real-name view and is opened with the "more" control
        // shown.
        rzView->goToReceive = weakly(*this, [](QxSuUserVC& self, const std::string& url) {
            self.showWebOverlay(SharedTexts::kRealNameRewardTitle, url, true);
        });
    }
    showOverlay(rzView);
}

void QxSuUserVC::showWebOverlay(const char* name, const std::string& url, bool showMore) {
    // The web view is built once. Each call only replaces its name, address and "more" setting.
    if (!webView)
        webView = ViewFromXib<QxLoginWebView>("QxLoginWebView");
    if (!webView)
        return;
    webView->setName(name);
    webView->setUrl(url);
    webView->setIsShowMore(showMore);
    // On top of the real-name form, over the whole of it, as the login window shows it.
    if (!rzView)
        return;
    webView->setFrame(rzView->bounds());
    rzView->addSubview(webView);
}

void QxSuUserVC::showForgetView() {
    // An unbound account, known by the phone label still reading `kGoBind`, gets a prompt to bind
    // first instead of the password form.
    if (auto phone = mobileL.lock(); phone && phone->text() == T::kGoBind) {
        toast(T::kBindFirst);
        return;
    }
    if (!forgetView) {
        forgetView = ViewFromXib<QxSuForgetView>("QxSuForgetView");
        if (!forgetView)
            return;
        // The form is built once, set to show its own cover, then reused.
        forgetView->isShowCover = true;
    }
    showOverlay(forgetView);
}

void QxSuUserVC::toast(const std::string& text) {
    // Messages go onto this page's view; with no view, the text is dropped.
    if (view())
        BVMMessage::showMessage(text, *view());
}

// ---- Layout -------------------------------------------------------------------------------------

void QxSuUserVC::registerLayoutClass() {
    // These names tie the layout file's outlets and actions to the members and methods, so each
    // must match the layout's name exactly.
    UILayoutRegistry::shared()
        .registerController<QxSuUserVC>("QxSuUserVC", "UIViewController")
        .outlet("scrollView", &QxSuUserVC::scrollView)
        .outlet("onePic", &QxSuUserVC::onePic)
        .outlet("userView", &QxSuUserVC::userView)
        .outlet("iconView", &QxSuUserVC::iconView)
        .outlet("nickL", &QxSuUserVC::nickL)
        .outlet("nameL", &QxSuUserVC::nameL)
        .outlet("ptbL", &QxSuUserVC::ptbL)
        .outlet("djqL", &QxSuUserVC::djqL)
        .outlet("xinL", &QxSuUserVC::xinL)
        .outlet("couponView", &QxSuUserVC::couponView)
        .outlet("btnsView", &QxSuUserVC::btnsView)
        .outlet("infoView", &QxSuUserVC::infoView)
        .outlet("setView", &QxSuUserVC::setView)
        .outlet("couponMoneyL", &QxSuUserVC::couponMoneyL)
        .outlet("couponNumL", &QxSuUserVC::couponNumL)
        .outlet("msgNumL", &QxSuUserVC::msgNumL)
        .outlet("mobileTitleL", &QxSuUserVC::mobileTitleL)
        .outlet("mobileL", &QxSuUserVC::mobileL)
        .outlet("rzL", &QxSuUserVC::rzL)
        .outlet("suspendStatusBtn", &QxSuUserVC::suspendStatusBtn)
        .outlet("autoLoginBtn", &QxSuUserVC::autoLoginBtn)
        .outlet("vipPic", &QxSuUserVC::vipPic)
        .outlet("payPic", &QxSuUserVC::payPic)
        .outlet("xiaohao_nickL", &QxSuUserVC::xiaohao_nickL)
        .outlet("versionL", &QxSuUserVC::versionL)
        .action("goBack", &QxSuUserVC::goBack)
        .action("doLogout", &QxSuUserVC::doLogout)
        .action("doCopy", &QxSuUserVC::doCopy)
        .action("doAutoLoginBtnClick", &QxSuUserVC::doAutoLoginBtnClick)
        .action("doShowOrHideSuspenBtn", &QxSuUserVC::doShowOrHideSuspenBtn)
        .action("goToCouponVc", &QxSuUserVC::goToCouponVc)
        .action("goToPtbVc", &QxSuUserVC::goToPtbVc)
        .action("goToBillVc", &QxSuUserVC::goToBillVc)
        .action("goToStarsVc", &QxSuUserVC::goToStarsVc)
        .action("goToSubNameVC", &QxSuUserVC::goToSubNameVC)
        .action("showBangView", &QxSuUserVC::showBangView)
        .action("goToRz", &QxSuUserVC::goToRz)
        .action("showForgetView", &QxSuUserVC::showForgetView);
}

}  // namespace velmo::sdk
