#pragma once
// The mine page, the user centre's first tab: the profile from "sdkhomexiao/index" (loaded when
// the view loads and again each time the page shows again), the balances and the coupon
// summary, the bound phone and the real-name state, the auto-login and floating-button switches,
// and the ways to every other account page: pages pushed (by name from the page makers, or the
// web and sub-account pages), and the account forms shown on a dimming cover. A reply whose "c"
// or "uinfo" is no object changes nothing and says "数据格式错误"; values of another kind show as
// their text. Turning the floating button back on clears the switch-off of this run. Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

class QxLoginRzView;
class QxSuForgetView;
class QxSuBangView;
class QxSuJieView;
class QxLoginWebView;

class QxSuUserVC : public platform::UIViewController {
public:
    template <typename T>
    using Outlet = std::weak_ptr<T>;
    Outlet<platform::UIScrollView> scrollView;
    Outlet<platform::UIImageView> onePic, iconView, vipPic, payPic;
    Outlet<platform::UIView> userView, couponView, btnsView, infoView, setView;
    Outlet<platform::UILabel> nickL, nameL, ptbL, djqL, xinL, couponMoneyL, couponNumL, msgNumL, mobileTitleL, mobileL,
        rzL, xiaohao_nickL, versionL;
    Outlet<platform::UIButton> suspendStatusBtn, autoLoginBtn;
    // The title badge's distance from its anchor: 60 beside a VIP badge, 5 without one.
    float payPicLeft = 5;

    platform::Value::Dictionary dic;
    bool isBang() const { return bound; }
    void setIsBang(bool value);
    bool isRz() const { return verified; }
    void setIsRz(bool value);
    bool isLayout = false;
    bool isFirst = false;
    std::function<void()> logoutBlock;

    // The overlays, made on first use.
    std::shared_ptr<platform::UIView> coverView;
    std::shared_ptr<QxLoginRzView> rzView;
    std::shared_ptr<QxSuForgetView> forgetView;
    std::shared_ptr<QxSuBangView> bangView;
    std::shared_ptr<QxSuJieView> jieView;
    std::shared_ptr<QxLoginWebView> webView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadData();
    void setUpUI();

    void goBack();
    void doLogout();
    void doCopy();
    void doAutoLoginBtnClick(platform::UIControl& button);
    void doShowOrHideSuspenBtn(platform::UIControl& button);
    void goToOtherVC(platform::UIControl& button);
    void goToCouponVc();
    void goToPtbVc();
    void goToBillVc();
    void goToStarsVc();
    void goToSubNameVC();
    void goToWebVc();
    void showBangView();
    void goToRz();
    void showForgetView();
    // The message page's badge rule: one less, hidden from 1.
    void messageRead();

    static void registerLayoutClass();

private:
    void _initUI();
    void placePayPic();
    void push(const std::shared_ptr<platform::UIViewController>& page);
    platform::UIView& cover();
    // On the cover, centred; the cover over the page.
    void showOverlay(const std::shared_ptr<platform::UIView>& overlay);
    void showWebOverlay(const char* name, const std::string& url, bool showMore);
    void toast(const std::string& text);

    bool bound = false;
    bool verified = false;
    // The anchor the title badge stands from (its left edge as the layout placed it, less 5).
    float payPicAnchor = -1;
};

}  // namespace velmo::sdk
