/*
 * Implements the web page panel. Once loaded from its layout, the page is made transparent and
 * reports to this view. The setters store their value, then update the label, button or page
 * through weak outlets, skipping any outlet already gone. Only addresses that UrlPolicy allows are
 * loaded.
 */
#include "sdk/account/QxLoginWebView.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/URLEncode.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxLoginWebView::awakeFromNib() {
    if (auto page = webView.lock()) {
        page->setOpaque(false);
        page->setDelegate(this);
    }
}

void QxLoginWebView::setName(const std::string& value) {
    title = value;
    if (auto label = titleL.lock())
        label->setText(value);
}

void QxLoginWebView::setUrl(const std::string& value) {
    address = value;
    // The address is stored before this check, so url() and the more button still see a refused
    // address.
    if (!UrlPolicy::mayLoad(value)) {
        systemLog("QxLoginWebView: not loading a page whose address is not http(s) (scheme \"%s\")",
                  UrlPolicy::schemeOf(value).c_str());
        return;
    }
    if (auto page = webView.lock()) {
        NSURLRequest request;
        request.url = value;
        page->loadRequest(request);
    }
}

void QxLoginWebView::setIsShowMore(bool value) {
    showMore = value;
    if (auto button = moreBtn.lock())
        button->setHidden(!value);
}

void QxLoginWebView::goBack() { removeFromSuperview(); }

void QxLoginWebView::doMoreBtnClick() {
    // The page opens outside the SDK only when URLEncode::isURL accepts the stored address;
    // otherwise the tap does nothing.
    if (URLEncode::isURL(address))
        UrlPolicy::shared().open(address);
}

// Every navigation inside the page is allowed; the http(s) check applies only to addresses given
// through setUrl.
bool QxLoginWebView::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest&, UIWebViewNavigationType) {
    return true;
}

void QxLoginWebView::webViewDidStartLoad(UIWebView&) { systemLog("%s", SharedTexts::kStartedLoading); }

void QxLoginWebView::didFailLoadWithError(UIWebView&, const std::string&) {
    systemLog("%s", SharedTexts::kFailedLoading);
}

void QxLoginWebView::registerLayoutClass() {
    UILayoutRegistry& registry = UILayoutRegistry::shared();
    // The platform's web view as layout files name it.
    registry.registerView<UIWebView>("UIWebView", "UIView");
    // The outlet and action names here must match the names in the layout files, or those bindings
    // are not made.
    registry.registerView<QxLoginWebView>("QxLoginWebView", "UIView")
        .outlet("webView", &QxLoginWebView::webView)
        .outlet("titleL", &QxLoginWebView::titleL)
        .outlet("moreBtn", &QxLoginWebView::moreBtn)
        .action("goBack", &QxLoginWebView::goBack)
        .action("doMoreBtnClick", &QxLoginWebView::doMoreBtnClick)
        .awakeFromNib(&QxLoginWebView::awakeFromNib);
}

}  // namespace velmo::sdk
