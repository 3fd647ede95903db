#pragma once
// The shell's host on platform/uikit, as the shell used UIKit: the application's status bar and
// idle timer switches, the loading image as an image view over the root view controller's view,
// alerts (UIAlertView), the general pasteboard and opening a URL in another program
// (UIApplication's openURL). Each thing the user would notice is also posted as a host event
// (ShellHost::kEventNotification). Main thread.

#include <functional>
#include <memory>

#include "app/ShellHost.h"
#include "platform/uikit/UIImageView.h"

namespace velmo {

class UIKitShellHost final : public ShellHost {
public:
    // `rootView` answers the root view controller's view; null before the launch made it.
    explicit UIKitShellHost(std::function<std::shared_ptr<platform::UIView>()> rootView);

    void setStatusBarHidden(bool hidden) override;
    void setIdleTimerDisabled(bool disabled) override;
    // An image view with the root view's frame, showing the image file, in front of everything
    // in the root view. A file that is no picture leaves an empty view (logged).
    void showLoadingImage(const std::string& imagePath) override;
    // Takes the image view out of its superview; the view itself is kept.
    void removeLoadingImage() override;
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void setPasteboardString(const std::string& text) override;
    void openUrl(const std::string& url) override;

    const std::shared_ptr<platform::UIImageView>& loadingImageView() const { return imageView; }

private:
    std::function<std::shared_ptr<platform::UIView>()> rootView;
    std::shared_ptr<platform::UIImageView> imageView;
};

}  // namespace velmo
