#pragma once
// UIWebView. With a display, pages are drawn by WebKitGTK (WebPages.h) in an offscreen window the
// size of the view; the view shows the page's latest picture, and its touches reach the page as
// pointer presses. Every navigation (the first load, links, scripts, redirects, new windows) asks
// the delegate's should-start hook before any request is made, and NO ignores it. The URL policy
// stands in front of the engine: only http(s) URLs are loaded; another scheme the hook lets
// through is never loaded ("file:", "data:"): from a link the user tapped it goes to
// UrlPolicy::open (a companion scheme), from anything else (a frame, a timer, a page's script,
// the owner's own load) it is refused with a line naming the scheme. Pages' new windows,
// downloads and permission requests are refused and logged; pages get no bridge to the program.
// A load that has not finished when the request's time-out has passed on the process clock is
// stopped and fails; a web process that ends fails the load and the view shows the stand-in
// panel. Log lines name URLs without their query and fragment (UrlPolicy::shownInLog). The
// delegate may close the view from any of its calls.
//
// Without a display (or when WebKit cannot start) the view is the recorded stand-in: the hook is
// still asked and the request recorded; an http(s) URL it lets through goes to the user's browser
// through UrlPolicy (xdg-open on the desktop) and the load is reported failed, never finished;
// other schemes are handed on from a simulated link tap only, where UrlPolicy allows it. The
// stand-in panel shows the URL and "page not shown here" on white. Main thread.

#include <map>
#include <memory>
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
// What a request of another method than GET reports where pages are drawn: it is not sent.
inline constexpr const char* kWebViewGetOnly = "only GET requests are loaded here";

namespace webpages {
struct Page;
}
class UIImage;

class UIWebView : public UIView {
public:
    explicit UIWebView(CGRect frame = {});
    ~UIWebView() override;

    // Not kept: the delegate outlives the view or clears itself.
    void setDelegate(UIWebViewDelegate* value) { delegate = value; }
    UIWebViewDelegate* webViewDelegate() const { return delegate; }

    // A load the page's owner asks for (navigation type Other). Its headers are sent with it;
    // where pages are drawn only GET is sent (WebKit's requests carry no method): another method
    // asks the hook, then fails with kWebViewGetOnly and a log line, sending nothing.
    void loadRequest(const NSURLRequest& request);
    // The stand-in's way of doing what a page would do: a link tapped, a script's navigation.
    void simulateNavigation(const std::string& url, UIWebViewNavigationType type);
    bool canGoBack() const;
    void goBack();
    void stopLoading();

    // The last request the hook was asked about, and the last one it let through.
    const std::optional<NSURLRequest>& lastRequest() const { return asked; }
    const std::optional<NSURLRequest>& lastStartedRequest() const { return started; }
    bool isLoading() const { return loading; }
    // Whether WebKit draws this view's pages (false: the stand-in).
    bool showsPages() const { return page != nullptr; }
    // The page's latest picture; null before the first, and after its web process ended.
    const std::shared_ptr<UIImage>& pagePicture() const { return picture; }
    // Text typed into the page's focused field ("\n" is the return key, "\b" the backspace).
    void typeIntoPage(const std::string& text);
    // Ends the page's web process, as a crash would (tests).
    void endWebProcessForTesting();

    // The host's frame: runs the pages' events and stops loads past their time-out. Does nothing
    // (and maps nothing) before a page was shown.
    static void tickPages();
    // tickPages after waiting up to `millis` of real time for a page's event (tests waiting for
    // WebKit, which works in real time).
    static void waitForPages(int millis);

    bool hasOverlayContent() const override { return true; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;
    // The page takes the touches.
    bool passesTouchesUp() const override { return false; }
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet&) override {}
    // A page takes the keyboard once tapped: typed text and the backspace reach its focused field.
    bool canBecomeFirstResponder() const override { return page != nullptr; }
    void insertText(std::string_view text) override { typeIntoPage(std::string(text)); }
    void deleteBackward() override { typeIntoPage("\b"); }

private:
    struct PageCallbacks;
    void navigate(const NSURLRequest& request, UIWebViewNavigationType type);
    bool openPage();
    void forward(const UITouchSet& touches, int phase);
    void stopForTimeOut(int64_t nowMicros);

    UIWebViewDelegate* delegate = nullptr;
    std::optional<NSURLRequest> asked;
    std::optional<NSURLRequest> started;
    // The request loadRequest handed to the page, until the page asks about it.
    std::optional<NSURLRequest> pending;
    webpages::Page* page = nullptr;
    std::shared_ptr<UIImage> picture;
    bool loading = false;
    bool pageEnded = false;
    // A load stopped for its time-out: the engine's own report of the stop is not passed on.
    bool stopped = false;
    int64_t loadStartMicros = 0;
    double loadTimeout = 60;
    // Lives as long as the view: what calls out (the delegate, the URL opener) watches it, as
    // the callee may have closed the view.
    std::shared_ptr<void> lifetime = std::make_shared<char>(0);
};

}  // namespace velmo::platform
