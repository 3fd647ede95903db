#include "sdk/pay/QxWebPayVC.h"

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/pay/PayTexts.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// What a URL may hold as it is: ASCII letters, digits and the marks URLs use (the escapes kept
// as escapes); blanks, quotes, brackets and every non-ASCII byte are escaped.
bool keptInURL(unsigned char c) {
    if (c <= ' ' || c >= 0x7f)
        return false;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return false;
    default:
        return true;
    }
}

}  // namespace

bool QxWebPayVC::pushWeChatPage(UINavigationController* navigation, const std::string& address,
                                std::function<void(QxWebPayVC&)> callback) {
    if (!UrlPolicy::mayLoad(address) || !navigation) {
        systemLog("QxWebPayVC: the payment page's address is not http(s) (scheme \"%s\")",
                  UrlPolicy::schemeOf(address).c_str());
        return false;
    }
    auto page = std::make_shared<QxWebPayVC>();
    page->url = address;
    page->isGFWXH5 = true;
    page->navigationItem().title = PayTexts::kWeChatTitle;
    page->webViewCallBack = std::move(callback);
    navigation->pushViewController(page, true);
    return true;
}

QxWebPayVC::~QxWebPayVC() {
    if (becameActive)
        NotificationCenter::defaultCenter().removeObserver(becameActive);
    if (page)
        page->setDelegate(nullptr);
    systemLog("%s", PayTexts::kWebGone);
}

const std::shared_ptr<UIWebView>& QxWebPayVC::webView() {
    if (!page) {
        page = std::make_shared<UIWebView>(view() ? view()->bounds() : CGRect{});
        // Made before the navigation bar takes its height from the view: the page follows the
        // view's size, so its foot is not hidden below the screen.
        page->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        page->layer().setBackgroundColor(UIColor::whiteColor());
        page->setDelegate(this);
    }
    return page;
}

const std::shared_ptr<UIActivityIndicatorView>& QxWebPayVC::avi() {
    if (!spinner) {
        CGRect screen = UIScreen::mainBounds();
        spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Large);
        spinner->setFrame(CGRectMake(screen.size.width / 2 - 50, screen.size.height / 2 - 80, 100, 100));
        spinner->color = UIColor::redColor();
    }
    return spinner;
}

void QxWebPayVC::viewDidLoad() {
    QxBaseVC::viewDidLoad();
    becameActive = NotificationCenter::defaultCenter().addObserver(
        UIApplicationDidBecomeActiveNotification,
        weakly(*this, [](QxWebPayVC& self, const Notification&) { self.cancelBtnClick(); }));
    view()->layer().setBackgroundColor(UIColor::whiteColor());
    // Named for the screens' layout check: the page covers the view, whose end-editing
    // recogniser hears taps without taking them.
    view()->setAccessibilityIdentifier("QxWebPayVC");
    view()->addSubview(webView());
    loadUrl();
}

std::optional<NSURLRequest> QxWebPayVC::request() const {
    NSURLRequest r;
    r.url = isGFWXH5 ? URLComponents::percentEncoding(url, keptInURL) : url;
    // Unescaped, an address with blanks or other characters outside URLs is no URL at all.
    if (!UrlPolicy::mayLoad(r.url) || !URLComponents::fromString(r.url))
        return std::nullopt;
    if (isGFWXH5) {
        r.method = "GET";
        r.timeoutInterval = PayTexts::kPayPageTimeout;
        std::string referer = SdkApiPathTable::referer();
        if (!referer.empty())
            r.headers["Referer"] = referer;
    }
    return r;
}

void QxWebPayVC::loadUrl() {
    view()->addSubview(avi());
    avi()->startAnimating();
    std::optional<NSURLRequest> asked = request();
    if (!asked) {
        systemLog("QxWebPayVC: not loading a page whose address is not http(s) (scheme \"%s\")",
                  UrlPolicy::schemeOf(url).c_str());
        return;
    }
    webView()->loadRequest(*asked);
}

void QxWebPayVC::cancelBtnClick() {
    if (!webViewCallBack)
        return;
    std::shared_ptr<UIViewController> keep = shared_from_this();
    std::function<void(QxWebPayVC&)> callback = webViewCallBack;
    callback(*this);
}

void QxWebPayVC::popAction() { cancelBtnClick(); }

void QxWebPayVC::leave() {
    UINavigationController* navigation = navigationController();
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().back().get() == this)
        navigation->popViewControllerAnimated(true);
}

bool QxWebPayVC::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest&, UIWebViewNavigationType) {
    // The web view loads http(s) only and hands any other scheme to the URL policy.
    return true;
}

void QxWebPayVC::webViewDidStartLoad(UIWebView&) { systemLog("%s", SharedTexts::kStartedLoading); }

void QxWebPayVC::webViewDidFinishLoad(UIWebView&) {
    if (spinner)
        spinner->stopAnimating();
}

void QxWebPayVC::didFailLoadWithError(UIWebView&, const std::string&) { systemLog("%s", SharedTexts::kFailedLoading); }

}  // namespace velmo::sdk
