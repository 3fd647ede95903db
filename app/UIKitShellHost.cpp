/*
 * Implements ShellHost on the platform's UIKit layer. The alert, loading image, pasteboard and URL
 * methods call the platform service and then post a host event naming the outcome, which
 * ShellTranscript records; the status bar and idle timer switches post nothing. The loading image
 * view is kept by the host and added to whatever view rootView returns at the time of the call.
 */
#include "app/UIKitShellHost.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

namespace velmo {

using namespace platform;

namespace {

void postEvent(const char* name, const std::string& value) {
    // "name" and "value" are the keys the transcript's host observer reads.
    NotificationCenter::defaultCenter().post(ShellHost::kEventNotification,
                                             Value::Dictionary{{"name", name}, {"value", value}});
}

}  // namespace

UIKitShellHost::UIKitShellHost(std::function<std::shared_ptr<UIView>()> rootView) : rootView(std::move(rootView)) {}

void UIKitShellHost::setStatusBarHidden(bool hidden) {
    UIApplication::shared().setStatusBarHidden(hidden);
}

void UIKitShellHost::setIdleTimerDisabled(bool disabled) {
    UIApplication::shared().setIdleTimerDisabled(disabled);
}

void UIKitShellHost::showLoadingImage(const std::string& imagePath) {
    // The root view is asked for at each call, since it does not exist before the launch; with no
    // callback or no view, no image view is made.
    std::shared_ptr<UIView> root = rootView ? rootView() : nullptr;
    if (!root) {
        systemLog("UIKitShellHost: no root view to show the loading image in");
        return;
    }
    // Sized to the root view's frame as it is at this moment.
    imageView = std::make_shared<UIImageView>(root->frame());
    std::shared_ptr<UIImage> image = UIImage::imageWithContentsOfFile(imagePath);
    imageView->setImage(image);
    root->addSubview(imageView);  // the last subview is the front one
    // A missing or unreadable file still adds the view; the event says whether a picture came with
    // it.
    postEvent("loadingImage", image ? "shown" : "shown without a picture");
}

void UIKitShellHost::removeLoadingImage() {
    // Not shown yet, or already removed: nothing happens and no second "removed" event is posted.
    if (!imageView || !imageView->superview())
        return;
    imageView->removeFromSuperview();
    postEvent("loadingImage", "removed");
}

void UIKitShellHost::showAlert(const std::string& title, const std::string& message, const std::string& button) {
    UIAlertView::show(title, message, button);
    postEvent("alert", title + ": " + message);
}

void UIKitShellHost::setPasteboardString(const std::string& text) {
    bool stored = Pasteboard::general().setString(text);
    // The event records whether the pasteboard took the text.
    postEvent("pasteboard", stored ? "set" : "refused");
}

void UIKitShellHost::openUrl(const std::string& url) {
    bool opened = UIApplication::shared().openURL(url);
    // The event records whether the application opened the URL, followed by the URL itself.
    postEvent("openUrl", (opened ? "opened " : "refused ") + url);
}

}  // namespace velmo
