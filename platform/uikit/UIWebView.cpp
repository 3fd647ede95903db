#include "platform/uikit/UIWebView.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/PremultipliedPixels.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UrlPolicy.h"
#include "platform/uikit/WebPages.h"

namespace velmo::platform {
namespace {

// The views showing pages, for the frame's time-out checks.
std::vector<UIWebView*>& pageViews() {
    static std::vector<UIWebView*> views;
    return views;
}

int64_t nowMicros() { return Clock::current().steadyNanos() / 1000; }

}  // namespace

// The page's events, each arriving on the main thread from the pump. The delegate may close the
// view from any of them: nothing of the view is touched after a call into the delegate or the URL
// opener unless the view is still there (alive).
struct UIWebView::PageCallbacks {
    static bool shouldStart(void* owner, const char* url, int kind, bool redirect, bool tapped, bool newWindow) {
        UIWebView& view = *static_cast<UIWebView*>(owner);
        NSURLRequest request;
        // The page asking about the owner's own load carries the owner's request (headers too).
        if (view.pending && view.pending->url == url && kind == int(UIWebViewNavigationType::Other) && !redirect)
            request = *view.pending;
        else
            request.url = url;
        view.pending.reset();
        view.asked = request;
        UIWebViewNavigationType type = UIWebViewNavigationType(std::clamp(kind, 0, 5));
        std::weak_ptr<void> alive = view.lifetime;
        if (UIWebViewDelegate* d = view.delegate; d && !d->shouldStartLoadWithRequest(view, request, type))
            return false;
        if (alive.expired())
            return false;
        if (!UrlPolicy::mayLoad(request.url)) {
            handOn(request.url, tapped);
            return false;
        }
        if (newWindow) {
            systemLog("web view: a page's new window was refused: %s", UrlPolicy::shownInLog(request.url).c_str());
            return false;
        }
        view.started = request;
        return true;
    }
    static void started(void* owner) {
        UIWebView& view = *static_cast<UIWebView*>(owner);
        view.loading = true;
        view.stopped = false;
        view.loadStartMicros = nowMicros();
        if (view.delegate)
            view.delegate->webViewDidStartLoad(view);
    }
    static void finished(void* owner) {
        UIWebView& view = *static_cast<UIWebView*>(owner);
        bool wasLoading = view.loading;
        view.loading = false;
        // A load stopped for its time-out has failed already.
        if (wasLoading && !view.stopped && view.delegate)
            view.delegate->webViewDidFinishLoad(view);
    }
    static void failed(void* owner, const char* error) {
        UIWebView& view = *static_cast<UIWebView*>(owner);
        view.loading = false;
        if (view.stopped)
            return;
        if (view.delegate)
            view.delegate->didFailLoadWithError(view, error);
    }
    static void redrawn(void* owner) {
        UIWebView& view = *static_cast<UIWebView*>(owner);
        const webpages::Module* module = openedWebPageModule();
        int width = 0, height = 0, stride = 0;
        const uint32_t* words = module ? module->picture(view.page, &width, &height, &stride) : nullptr;
        // Without a picture the page's web process has ended.
        view.pageEnded = !words;
        if (!words || width <= 0 || height <= 0) {
            view.picture.reset();
        } else {
            std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
            for (int row = 0; row < height; ++row) {
                const auto* line = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(words) + size_t(row) * size_t(stride));
                unpremultiplyToRGBA(line, rgba.data() + size_t(row) * size_t(width) * 4, size_t(width));
            }
            float scale = view.bounds().size.width > 0 ? float(width) / view.bounds().size.width : 1;
            view.picture = UIImage::imageWithRGBA(width, height, std::move(rgba), scale);
        }
        view.setNeedsDisplay();
    }
    static void downloadRefused(void*, const char* url) {
        systemLog("web view: a download was refused: %s", UrlPolicy::shownInLog(url).c_str());
    }
    // A URL that is not loaded here (another application's scheme) goes to the URL opener only
    // from a link the user tapped: a frame, a timer or a page's script could otherwise start
    // other programs without the user, as often as it liked.
    static void handOn(const std::string& url, bool tapped) {
        if (tapped) {
            UrlPolicy::shared().open(url);
            return;
        }
        systemLog("web view: a page's navigation to scheme \"%s\" was refused: only a tapped link opens another "
                  "application",
                  UrlPolicy::schemeOf(url).c_str());
    }
};

UIWebView::UIWebView(CGRect frame) : UIView(frame) {}

UIWebView::~UIWebView() {
    if (page) {
        if (const webpages::Module* module = openedWebPageModule())
            module->destroyPage(page);
        auto& views = pageViews();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }
}

bool UIWebView::openPage() {
    const webpages::Module* module = webPageModule();
    if (!module)
        return false;
    float scale = UIScreen::mainScale();
    int width = std::max(1, int(std::lround(bounds().size.width)));
    int height = std::max(1, int(std::lround(bounds().size.height)));
    if (page) {
        module->resizePage(page, width, height, scale);
        return true;
    }
    static const webpages::PageEvents events{nullptr,
                                             PageCallbacks::shouldStart,
                                             PageCallbacks::started,
                                             PageCallbacks::finished,
                                             PageCallbacks::failed,
                                             PageCallbacks::redrawn,
                                             PageCallbacks::downloadRefused};
    webpages::PageEvents mine = events;
    mine.owner = this;
    page = module->createPage(&mine, width, height, scale);
    if (!page) {
        systemLog("web view: a page could not be made: the stand-in panel stays");
        return false;
    }
    pageViews().push_back(this);
    return true;
}

void UIWebView::loadRequest(const NSURLRequest& request) {
    // Only what the policy loads reaches the engine; the rest goes the stand-in's way, which asks
    // the hook and hands the URL on where the policy allows.
    if (!UrlPolicy::mayLoad(request.url) || !openPage()) {
        navigate(request, UIWebViewNavigationType::Other);
        return;
    }
    // WebKit's requests carry no method of their own: another method would go out as a GET.
    if (!request.method.empty() && strcasecmp(request.method.c_str(), "GET") != 0) {
        asked = request;
        NSURLRequest kept = request;
        std::weak_ptr<void> alive = lifetime;
        if (UIWebViewDelegate* d = delegate; d && !d->shouldStartLoadWithRequest(*this, kept, UIWebViewNavigationType::Other))
            return;
        systemLog("web view: a %s request is not loaded here (GET only): %s", kept.method.c_str(),
                  UrlPolicy::shownInLog(kept.url).c_str());
        if (!alive.expired() && delegate)
            delegate->didFailLoadWithError(*this, kWebViewGetOnly);
        return;
    }
    pending = request;
    loadTimeout = request.timeoutInterval > 0 ? request.timeoutInterval : 60;
    std::vector<const char*> headers;
    for (const auto& [name, value] : request.headers) {
        headers.push_back(name.c_str());
        headers.push_back(value.c_str());
    }
    headers.push_back(nullptr);
    openedWebPageModule()->load(page, request.url.c_str(), headers.data());
}

void UIWebView::simulateNavigation(const std::string& url, UIWebViewNavigationType type) {
    NSURLRequest request;
    request.url = url;
    navigate(request, type);
}

bool UIWebView::canGoBack() const { return page && openedWebPageModule()->canGoBack(page); }

void UIWebView::goBack() {
    if (canGoBack())
        openedWebPageModule()->goBack(page);
}

void UIWebView::stopLoading() {
    if (page)
        openedWebPageModule()->stopLoading(page);
}

void UIWebView::typeIntoPage(const std::string& text) {
    if (page)
        openedWebPageModule()->typeText(page, text.c_str());
}

void UIWebView::endWebProcessForTesting() {
    if (page)
        openedWebPageModule()->endWebProcess(page);
}

void UIWebView::stopForTimeOut(int64_t now) {
    if (!loading || now - loadStartMicros < int64_t(loadTimeout * 1e6))
        return;
    loading = false;
    stopped = true;
    openedWebPageModule()->stopLoading(page);
    systemLog("web view: the page did not finish within %.0f s: %s", loadTimeout,
              started ? UrlPolicy::shownInLog(started->url).c_str() : "");
    if (delegate)
        delegate->didFailLoadWithError(*this, "The request timed out.");
}

void UIWebView::tickPages() {
    const webpages::Module* module = openedWebPageModule();
    if (!module)
        return;
    module->pump(0);
    int64_t now = nowMicros();
    // A delegate told of a time-out may close views: go through a copy, checking each is still here.
    std::vector<UIWebView*> views = pageViews();
    for (UIWebView* view : views) {
        auto& live = pageViews();
        if (std::find(live.begin(), live.end(), view) != live.end())
            view->stopForTimeOut(now);
    }
}

void UIWebView::waitForPages(int millis) {
    if (const webpages::Module* module = openedWebPageModule())
        module->pump(millis);
    tickPages();
}

void UIWebView::forward(const UITouchSet& touches, int phase) {
    if (!page || touches.empty())
        return;
    CGPoint point = touches.front()->locationInView(this);
    openedWebPageModule()->pointer(page, phase, point.x, point.y);
}

void UIWebView::touchesBegan(const UITouchSet& touches) { forward(touches, webpages::kPointerDown); }
void UIWebView::touchesMoved(const UITouchSet& touches) { forward(touches, webpages::kPointerMove); }
void UIWebView::touchesEnded(const UITouchSet& touches) {
    forward(touches, webpages::kPointerUp);
    if (page && !isFirstResponder())
        becomeFirstResponder();
}

void UIWebView::navigate(const NSURLRequest& request, UIWebViewNavigationType type) {
    asked = request;
    // The delegate may close the view or load again from its hook: keep our own copy of the
    // request, and touch nothing of the view once it is gone.
    NSURLRequest kept = request;
    std::weak_ptr<void> alive = lifetime;
    if (UIWebViewDelegate* d = delegate; d && !d->shouldStartLoadWithRequest(*this, kept, type))
        return;
    if (alive.expired())
        return;
    if (!UrlPolicy::mayLoad(kept.url)) {
        // Never loaded; an application's scheme goes on from a tapped link only, and only where
        // the policy allows it.
        PageCallbacks::handOn(kept.url, type == UIWebViewNavigationType::LinkClicked);
        return;
    }
    started = kept;
    if (delegate)
        delegate->webViewDidStartLoad(*this);
    UrlPolicy::shared().open(kept.url);
    if (!alive.expired() && delegate)
        delegate->didFailLoadWithError(*this, kWebViewPageNotShown);
}

void UIWebView::drawRect(UIGraphicsContext& context, CGRect rect) {
    if (picture) {
        context.drawImage(*picture, rect);
        return;
    }
    // A page on its way: white until its first picture. The panel below is for no page at all,
    // or one whose web process ended.
    if (page && !pageEnded) {
        context.fillRect(rect, UIColor{1, 1, 1, 1});
        return;
    }
    context.fillRect(rect, UIColor{1, 1, 1, 1});
    UITextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(13);
    attributes.color = UIColor{0.2f, 0.2f, 0.2f, 1};
    attributes.alignment = NSTextAlignment::Center;
    std::string text = (started ? started->url + "\n" : std::string()) + kWebViewPageNotShown;
    CGRect box = CGRectInset(rect, 8, 8);
    CGSize size = boundingSizeOfText(text, box.size.width, attributes);
    box.origin.y += std::max(0.0f, (box.size.height - size.height) / 2);
    context.drawText(text, box, attributes);
}

}  // namespace velmo::platform
