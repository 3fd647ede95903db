#pragma once
// A small web page inside the SDK's panels: a title, the page, a close action, and an optional
// button that opens the page outside the SDK. Only http(s) pages are loaded; another address is
// refused with a log line and the page stays as it was. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWebView.h"

namespace velmo::sdk {

class QxLoginWebView : public platform::UIView, public platform::UIWebViewDelegate {
public:
    std::weak_ptr<platform::UIWebView> webView;
    std::weak_ptr<platform::UILabel> titleL;
    std::weak_ptr<platform::UIButton> moreBtn;

    void awakeFromNib();
    const std::string& name() const { return title; }
    void setName(const std::string& value);
    const std::string& url() const { return address; }
    void setUrl(const std::string& value);
    bool isShowMore() const { return showMore; }
    void setIsShowMore(bool value);
    void goBack();
    void doMoreBtnClick();

    bool shouldStartLoadWithRequest(platform::UIWebView& view, const platform::NSURLRequest& request,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::UIWebView& view) override;
    void didFailLoadWithError(platform::UIWebView& view, const std::string& error) override;

    static void registerLayoutClass();

private:
    std::string title;
    std::string address;
    bool showMore = false;
};

}  // namespace velmo::sdk
