#pragma once
// The payment web page: shows the page the server gave for a WeChat (or other web) payment and
// tells its presenter when the player is back, each time the application becomes active again
// and on the back button; the presenter confirms the payment and pops the page. In WeChat mode
// the address is percent-escaped, asked with GET, a 60 s time-out and the operator's "Referer".
// Only http(s) pages load; the page's hand-over to the WeChat app goes to the URL policy, which
// refuses what it does not know (logged). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIWebView.h"
#include "sdk/ui/QxBaseVC.h"

namespace velmo::sdk {

class QxWebPayVC : public QxBaseVC, public platform::UIWebViewDelegate {
public:
    ~QxWebPayVC() override;

    // Pushes a WeChat-mode page ("微信支付") for the server's address onto the presenter's
    // navigation; false, with a log line, when the address is no http(s) page or there is no
    // navigation (the presenter takes it as a refused order).
    static bool pushWeChatPage(platform::UINavigationController* navigation, const std::string& address,
                               std::function<void(QxWebPayVC&)> callback);

    std::string url;
    bool isGFWXH5 = false;
    std::function<void(QxWebPayVC&)> webViewCallBack;

    // Made on first use.
    const std::shared_ptr<platform::UIWebView>& webView();
    const std::shared_ptr<platform::UIActivityIndicatorView>& avi();

    // The request loadUrl makes of `url`; none when it is no http(s) page.
    std::optional<platform::NSURLRequest> request() const;

    void viewDidLoad() override;
    void loadUrl();
    void cancelBtnClick();
    // Pops the page when it is still the top of its navigation (a later return finds it gone).
    void leave();
    // The back button asks the presenter, which pops the page.
    void popAction() override;
    bool shouldAutorotate() const override { return false; }
    platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return platform::UIInterfaceOrientation::Portrait;
    }

    bool shouldStartLoadWithRequest(platform::UIWebView& view, const platform::NSURLRequest& request,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::UIWebView& view) override;
    void webViewDidFinishLoad(platform::UIWebView& view) override;
    void didFailLoadWithError(platform::UIWebView& view, const std::string& error) override;

private:
    std::shared_ptr<platform::UIWebView> page;
    std::shared_ptr<platform::UIActivityIndicatorView> spinner;
    platform::NotificationCenter::ObserverId becameActive = 0;
};

}  // namespace velmo::sdk
