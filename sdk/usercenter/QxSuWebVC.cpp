/*
 * Builds the page from properties set through the layout registry: once the view loads, the
 * navigation bar gets a back button, the title and, when isShowMore is set, a more button, and the
 * address is loaded into the web view bound to the outlet. The page is that web view's delegate
 * and keeps it only weakly. Back, the more button and the hook test all go by the url and flags as
 * they stood when set.
 */
#include "sdk/usercenter/QxSuWebVC.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/BoxApp.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/UserCentreClose.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

// The web view is only weakly held here and can outlive the page, so its delegate pointer is
// cleared before this object goes away.
QxSuWebVC::~QxSuWebVC() {
    if (auto shown = webView.lock())
        shown->setDelegate(nullptr);
}

// Built once and cached, so the returned reference stays valid for the page's life.
const std::shared_ptr<UIButton>& QxSuWebVC::backBtn() {
    if (!back) {
        back = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 25));
        back->setImage(sdkImageNamed("Qx_nav_back.png"), UIControlStateNormal);
        back->setAccessibilityIdentifier("Qx_nav_back");
        onTap(*back, *this, &QxSuWebVC::goBack);
    }
    return back;
}

const std::shared_ptr<UIButton>& QxSuWebVC::moreBtn() {
    if (!more) {
        more = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 25));
        more->setImage(sdkImageNamed("qx_tab_webMore.png"), UIControlStateNormal);
        more->setAccessibilityIdentifier("qx_tab_webMore");
        onTap(*more, *this, &QxSuWebVC::goToSafari);
    }
    return more;
}

void QxSuWebVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    _initUI();
}

void QxSuWebVC::_initUI() {
    navigationItem().leftView = backBtn();
    navigationItem().title = name;
    // isShowMore is read only here, so it must be set before the view loads.
    if (isShowMore)
        navigationItem().rightView = moreBtn();
    std::shared_ptr<UIWebView> shown = webView.lock();
    // With no web view bound, the bar is set up but nothing is loaded.
    if (!shown)
        return;
    // Becoming the delegate before the first request lets the hook check see that request too.
    shown->setDelegate(this);
    // A page address comes from the server or a setting: only web addresses are loaded.
    if (!UrlPolicy::mayLoad(url)) {
        systemLog("QxSuWebVC: not a web address (scheme \"%s\"); nothing is loaded", UrlPolicy::schemeOf(url).c_str());
        return;
    }
    NSURLRequest request;
    request.url = url;
    shown->loadRequest(request);
}

// Order matters: web history first, then a pop only if the page was pushed with isShowSuperVc and
// sits in a navigation controller, otherwise the whole user centre closes.
void QxSuWebVC::goBack() {
    std::shared_ptr<UIWebView> shown = webView.lock();
    if (shown && shown->canGoBack()) {
        shown->goBack();
        return;
    }
    UINavigationController* navigation = navigationController();
    if (isShowSuperVc && navigation) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    closeUserCentre(*this);
}

// Opens the address the page was given, not wherever the web view has moved since.
void QxSuWebVC::goToSafari() { UrlPolicy::shared().open(url); }

bool QxSuWebVC::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType) {
    // A plain substring test, so the hook matches anywhere in the address, a query value included.
    if (request.url.find(kBoxHook) == std::string::npos)
        return true;
    openBoxApp("QxSuWebVC");
    // Returning false stops the web view from loading this request.
    return false;
}

void QxSuWebVC::webViewDidStartLoad(UIWebView&) { systemLog("%s", SharedTexts::kStartedLoading); }

void QxSuWebVC::didFailLoadWithError(UIWebView&, const std::string&) { systemLog("%s", SharedTexts::kFailedLoading); }

void QxSuWebVC::registerLayoutClass() {
    // The name and url setters accept only string values and leave the field unchanged otherwise;
    // the two flags take any value through asBool.
    UILayoutRegistry::shared()
        .registerController<QxSuWebVC>("QxSuWebVC", "UIViewController")
        .outlet("webView", &QxSuWebVC::webView)
        .property("name", [](QxSuWebVC& page, const Value& v) { return v.string() ? (page.name = *v.string(), true) : false; })
        .property("url", [](QxSuWebVC& page, const Value& v) { return v.string() ? (page.url = *v.string(), true) : false; })
        .property("isShowSuperVc", [](QxSuWebVC& page, const Value& v) { return page.isShowSuperVc = v.asBool(), true; })
        .property("isShowMore", [](QxSuWebVC& page, const Value& v) { return page.isShowMore = v.asBool(), true; });
}

}  // namespace velmo::sdk
