#pragma once
// Stands for UIWebView without a web engine: nothing here renders pages or runs their scripts.
// What the callers rely on is kept: every navigation (the first load too) asks the delegate's
// should-start hook, and NO stops it; the request is recorded for the callers and tests to see.
// A navigation the hook lets through is never loaded here: an http(s) URL goes to the user's
// browser through UrlPolicy (xdg-open on the desktop) and the load is reported failed, never
// finished; any other scheme ("file:", "data:", an application's scheme) is never loaded and is
// handed on only when UrlPolicy allows it to be opened. The view shows the URL and "page not
// shown here" on a white panel. Main thread.

#include <map>
#include <optional>
#include <string>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

struct NSURLRequest {
    std::string url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    double timeoutInterval = 60;  // seconds
};

enum class UIWebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class UIWebView;

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                            UIWebViewNavigationType type) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView& webView) {}
    virtual void webViewDidFinishLoad(UIWebView& webView) {}
    virtual void didFailLoadWithError(UIWebView& webView, const std::string& error) {}
};

// What a failed load reports: the page was not shown.
inline constexpr const char* kWebViewPageNotShown = "page not shown here";

class UIWebView : public UIView {
public:
    using UIView::UIView;

    // Not kept: the delegate outlives the view or clears itself.
    void setDelegate(UIWebViewDelegate* value) { delegate = value; }
    UIWebViewDelegate* webViewDelegate() const { return delegate; }

    // A load the page's owner asks for (navigation type Other).
    void loadRequest(const NSURLRequest& request);
    // What a page would do: a link tapped, a script's navigation, a redirect.
    void simulateNavigation(const std::string& url, UIWebViewNavigationType type);

    // The last request the hook was asked about, and the last one it let through.
    const std::optional<NSURLRequest>& lastRequest() const { return asked; }
    const std::optional<NSURLRequest>& lastStartedRequest() const { return started; }
    bool isLoading() const { return false; }

    bool hasOverlayContent() const override { return true; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    void navigate(const NSURLRequest& request, UIWebViewNavigationType type);

    UIWebViewDelegate* delegate = nullptr;
    std::optional<NSURLRequest> asked;
    std::optional<NSURLRequest> started;
};

}  // namespace velmo::platform
