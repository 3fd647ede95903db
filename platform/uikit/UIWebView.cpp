#include "platform/uikit/UIWebView.h"

#include <algorithm>

#include "platform/uikit/UrlPolicy.h"

namespace velmo::platform {

void UIWebView::loadRequest(const NSURLRequest& request) {
    navigate(request, UIWebViewNavigationType::Other);
}

void UIWebView::simulateNavigation(const std::string& url, UIWebViewNavigationType type) {
    NSURLRequest request;
    request.url = url;
    navigate(request, type);
}

void UIWebView::navigate(const NSURLRequest& request, UIWebViewNavigationType type) {
    asked = request;
    // The delegate may go away or load again from its hook: ask through a copy of the pointer
    // and keep our own copy of the request.
    NSURLRequest kept = request;
    if (UIWebViewDelegate* d = delegate; d && !d->shouldStartLoadWithRequest(*this, kept, type))
        return;
    if (!UrlPolicy::mayLoad(kept.url)) {
        // Never loaded; an application's scheme goes on only where the policy allows it.
        UrlPolicy::shared().open(kept.url);
        return;
    }
    started = kept;
    if (delegate)
        delegate->webViewDidStartLoad(*this);
    UrlPolicy::shared().open(kept.url);
    if (delegate)
        delegate->didFailLoadWithError(*this, kWebViewPageNotShown);
}

void UIWebView::drawRect(UIGraphicsContext& context, CGRect rect) {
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
