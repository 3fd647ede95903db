#pragma once
// One web page inside the user centre (the task and service tabs, the pages the mine page, the
// lists and the login window's agreement links push): back walks the page's history first, then
// pops the page (isShowSuperVc) or closes the user centre; an optional button opens the page in
// the browser; a navigation whose URL holds "quorix://rw" anywhere opens the box app's address
// (when there is one) and is not loaded. Only web addresses are loaded, and what it opens goes
// through the URL policy. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWebView.h"

namespace velmo::sdk {

class QxSuWebVC : public platform::UIViewController, public platform::UIWebViewDelegate {
public:
    static constexpr const char* kBoxHook = "quorix://rw";

    ~QxSuWebVC() override;

    std::weak_ptr<platform::UIWebView> webView;
    std::string name;
    std::string url;
    bool isShowSuperVc = false;
    bool isShowMore = false;

    // Made on first use.
    const std::shared_ptr<platform::UIButton>& backBtn();
    const std::shared_ptr<platform::UIButton>& moreBtn();

    void viewDidLoad() override;
    void goBack();
    void goToSafari();

    bool shouldStartLoadWithRequest(platform::UIWebView& view, const platform::NSURLRequest& request,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::UIWebView& view) override;
    void didFailLoadWithError(platform::UIWebView& view, const std::string& error) override;

    static void registerLayoutClass();

private:
    void _initUI();

    std::shared_ptr<platform::UIButton> back;
    std::shared_ptr<platform::UIButton> more;
};

}  // namespace velmo::sdk
